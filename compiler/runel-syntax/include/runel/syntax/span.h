// Span, SubRange, DiagSpan and OffsetMapper: where things came from in the sources.
//
// A Span is one 64-bit word, never 0, copied and compared as an integer:
//
//   bits 48-63  file id; 0 means detached (the detached span itself is the word 1)
//   bits  0-47  number form (bit 47 clear): a node number from the tree numbering, 2 <= n < 2^47
//               raw-range form (bits 46 and 47 set): start offset in bits 23-45, end in bits 0-22,
//               both saturated at 8,388,607
//
// A DiagSpan is two words: a span word, which may also take the wide range form used only here
// (bit 47 set, bit 46 clear, start offset in bits 0-45), and a second word holding the sub-range
// (number and raw-range forms; 0 means none) or the end offset (wide range form). Spans and
// diagnostic spans own nothing and may be used from any thread.
//
// An OffsetMapper maps byte offsets of a text derived from a source (say, a string evaluated as
// code) back to the source. It shares its table through a SharedVec, so a copy costs one atomic
// increment; it never changes after construction.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "runel/syntax/file_id.h"
#include "runel/utils/fatal.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class StableHasher;

// A byte range relative to the start of a node's text (or of a raw range). Stored in one word,
// start in the high 32 bits and end in the low 32, where an end of 0 means no sub-range.
struct SubRange {
  uint32_t start = 0;
  uint32_t end = 0;

  // Offsets beyond 32 bits are stored as 4,294,967,295.
  static constexpr SubRange saturating(uint64_t start, uint64_t end) {
    constexpr uint64_t kMax = UINT32_MAX;
    return {static_cast<uint32_t>(start < kMax ? start : kMax), static_cast<uint32_t>(end < kMax ? end : kMax)};
  }
  static constexpr std::optional<SubRange> from_word(uint64_t word) {
    auto end = static_cast<uint32_t>(word);
    if (end == 0) return std::nullopt;
    return SubRange{static_cast<uint32_t>(word >> 32), end};
  }
  constexpr uint64_t word() const { return (static_cast<uint64_t>(start) << 32) | end; }

  // Start then end, 4 bytes each.
  void hash(StableHasher& h) const;

  friend constexpr bool operator==(SubRange, SubRange) = default;
};

class Span {
 public:
  static constexpr int kFileShift = 48;
  static constexpr uint64_t kNumberMask = (uint64_t{1} << kFileShift) - 1;
  // Node numbers lie in kNumberStart..kFullRange; source creation numbers a whole tree over it.
  static constexpr uint64_t kNumberStart = 2;
  static constexpr uint64_t kFullRange = uint64_t{1} << 47;
  // The number of a file whose root is a single leaf: the middle of the full range.
  static constexpr uint64_t kSingleLeafNumber = (uint64_t{1} << 46) + 1;
  // Bits 46 and 47: the raw-range form.
  static constexpr uint64_t kRawRangeMarker = 0xC000'0000'0000;
  static constexpr int kRawOffsetBits = 23;
  static constexpr uint64_t kRawOffsetMax = (uint64_t{1} << kRawOffsetBits) - 1;  // 8,388,607
  static constexpr uint64_t kDetachedWord = 1;

  // The detached span.
  constexpr Span() = default;

  static constexpr Span detached() { return Span(); }

  constexpr bool is_detached() const { return (m_raw >> kFileShift) == 0; }
  constexpr std::optional<FileId> id() const {
    auto file = static_cast<uint16_t>(m_raw >> kFileShift);
    if (file == 0) return std::nullopt;
    return FileId::from_raw(file);
  }
  // The low 48 bits.
  constexpr uint64_t number() const { return m_raw & kNumberMask; }

  // A number at or beyond kFullRange would be read as another form: a broken invariant.
  static constexpr Span from_number(FileId id, uint64_t number) {
    if (number >= kFullRange) [[unlikely]]
      fatal("internal error: span number out of range");
    return Span(file_bits(id) | number);
  }
  static constexpr Span from_raw_range(FileId id, uint64_t start, uint64_t end) {
    return Span(file_bits(id) | kRawRangeMarker | (saturate(start) << kRawOffsetBits) | saturate(end));
  }
  // The start and end offsets of the raw-range form; none for the number form.
  constexpr std::optional<std::pair<uint64_t, uint64_t>> raw_range() const {
    if ((m_raw & kRawRangeMarker) != kRawRangeMarker) return std::nullopt;
    return std::pair{(m_raw >> kRawOffsetBits) & kRawOffsetMax, m_raw & kRawOffsetMax};
  }

  // The whole word, for storage and decoding; 0 is never a span.
  static constexpr Span from_raw(uint64_t word) {
    if (word == 0) [[unlikely]]
      fatal("internal error: span word must not be 0");
    return Span(word);
  }
  constexpr uint64_t raw() const { return m_raw; }

  // The word as 8 bytes.
  void hash(StableHasher& h) const;

  friend constexpr bool operator==(Span, Span) = default;
  friend constexpr auto operator<=>(Span, Span) = default;

 private:
  explicit constexpr Span(uint64_t raw) : m_raw(raw) {}
  static constexpr uint64_t file_bits(FileId id) { return static_cast<uint64_t>(id.raw()) << kFileShift; }
  static constexpr uint64_t saturate(uint64_t offset) { return offset < kRawOffsetMax ? offset : kRawOffsetMax; }

  uint64_t m_raw = kDetachedWord;
};

static_assert(sizeof(Span) == 8);

// What a DiagSpan points at. One flat record: `file` is the raw file id (0 when detached),
// `number` and `sub_range` are set for Node, `start` and `end` for Range; unused fields stay 0.
struct DiagSpanTarget {
  enum class Kind : uint8_t { Detached = 0, Node = 1, Range = 2 };

  Kind kind = Kind::Detached;
  uint16_t file = 0;
  uint64_t number = 0;
  std::optional<SubRange> sub_range;
  uint64_t start = 0;
  uint64_t end = 0;

  static constexpr DiagSpanTarget detached() { return {}; }
  static constexpr DiagSpanTarget node(FileId id, uint64_t number, std::optional<SubRange> sub_range) {
    return {Kind::Node, id.raw(), number, sub_range, 0, 0};
  }
  static constexpr DiagSpanTarget range(FileId id, uint64_t start, uint64_t end) {
    return {Kind::Range, id.raw(), 0, std::nullopt, start, end};
  }

  constexpr std::optional<FileId> id() const {
    if (file == 0) return std::nullopt;
    return FileId::from_raw(file);
  }

  friend constexpr bool operator==(const DiagSpanTarget&, const DiagSpanTarget&) = default;
};

class DiagSpan {
 public:
  // Bit 47 alone: the wide range form.
  static constexpr uint64_t kWideRangeMarker = 0x8000'0000'0000;
  static constexpr uint64_t kWideOffsetMax = (uint64_t{1} << 46) - 1;  // 70,368,744,177,663

  // The detached span without a sub-range.
  constexpr DiagSpan() = default;

  // The span without a sub-range.
  static constexpr DiagSpan from(Span span) { return DiagSpan(span.raw(), 0); }
  // A byte range of a file without a syntax tree, offsets saturated at kWideOffsetMax.
  static constexpr DiagSpan from_range(FileId id, uint64_t start, uint64_t end) {
    uint64_t file = static_cast<uint64_t>(id.raw()) << Span::kFileShift;
    return DiagSpan(file | kWideRangeMarker | wide(start), wide(end));
  }
  // A part of the spanned node's text (or raw range). A sub-range ending at 0 is stored as none.
  static constexpr DiagSpan with_sub_range(Span span, SubRange sub_range) {
    return DiagSpan(span.raw(), sub_range.word());
  }

  constexpr DiagSpanTarget get() const {
    auto file = static_cast<uint16_t>(m_span >> Span::kFileShift);
    if (file == 0) return DiagSpanTarget::detached();
    FileId id = FileId::from_raw(file);
    if ((m_span & Span::kRawRangeMarker) == Span::kRawRangeMarker) {
      uint64_t start = (m_span >> Span::kRawOffsetBits) & Span::kRawOffsetMax;
      uint64_t end = m_span & Span::kRawOffsetMax;
      if (std::optional<SubRange> sub = SubRange::from_word(m_second))
        return DiagSpanTarget::range(id, start + sub->start, start + sub->end);
      return DiagSpanTarget::range(id, start, end);
    }
    if ((m_span & kWideRangeMarker) != 0) return DiagSpanTarget::range(id, m_span & kWideOffsetMax, m_second);
    return DiagSpanTarget::node(id, m_span & Span::kNumberMask, SubRange::from_word(m_second));
  }

  constexpr uint64_t span_word() const { return m_span; }
  constexpr uint64_t second_word() const { return m_second; }
  constexpr bool is_detached() const { return (m_span >> Span::kFileShift) == 0; }

  // Both words, in order, as 8 bytes each.
  void hash(StableHasher& h) const;

  friend constexpr bool operator==(const DiagSpan&, const DiagSpan&) = default;

 private:
  constexpr DiagSpan(uint64_t span, uint64_t second) : m_span(span), m_second(second) {}
  static constexpr uint64_t wide(uint64_t offset) { return offset < kWideOffsetMax ? offset : kWideOffsetMax; }

  uint64_t m_span = Span::kDetachedWord;
  uint64_t m_second = 0;
};

static_assert(sizeof(DiagSpan) == 16);

class OffsetMapper {
 public:
  // One segment start: from `derived` on, the derived text runs in step with the source from
  // `source` on.
  struct Pair {
    uint64_t derived = 0;
    uint64_t source = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
  };

  // `pairs` sorted by derived offset, the first at 0; `len` is the derived text's length.
  // Anything else is a broken invariant.
  OffsetMapper(SharedVec<Pair> pairs, uint64_t len);

  uint64_t len() const { return m_len; }
  const SharedVec<Pair>& pairs() const { return m_pairs; }

  // The source range of a derived range. An offset on a segment boundary belongs to the new segment
  // when it starts a range and to the previous one when it ends one.
  std::pair<uint64_t, uint64_t> map_range(uint64_t start, uint64_t end) const;
  // `sub_range` of the node at derived offset `base`, re-expressed relative to the mapped base.
  // Never reversed: an end that maps before the start is moved up to it.
  SubRange map_sub_range(uint64_t base, SubRange sub_range) const;

 private:
  uint64_t map_start(uint64_t offset) const;
  uint64_t map_end(uint64_t offset) const;

  SharedVec<Pair> m_pairs;
  uint64_t m_len;
};

}  // namespace runel

// The word itself, as std::hash<uint64_t> gives it; std::hash comes with <string> (through
// file_id.h), so this header needs no <functional>.
template <>
struct std::hash<runel::Span> {
  size_t operator()(runel::Span span) const noexcept { return static_cast<size_t>(span.raw()); }
};
