// TextItem and TextGlyph: a shaped run of glyphs in one font instance and size, as a frame holds it.
//
// A TextItem is a plain value: its font instance, fill and text are shared handles (a copy costs a
// few atomic increments plus the glyph vector), and it is never changed once placed in a frame, so
// any thread may read it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"
#include "runel/library/layout/point.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/lang.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/shared_stroke.h"
#include "runel/library/visualize/stroke.h"
#include "runel/syntax/span.h"
#include "runel/utils/counted_ptr.h"
#include "runel/utils/hash.h"
#include "runel/utils/ref_count.h"
#include "runel/utils/shared_string.h"

namespace runel {

// One glyph of a run. Its advance, offsets, vertical advance, source span and offset into the
// span's text are read through the item (`TextItem::advance_of`, `TextItem::offsets_of`,
// `TextItem::span_of`, `TextItem::span_offset_of`).
struct TextGlyph {
  // The byte range of the glyph's cluster within the item's text.
  struct Range {
    uint16_t start = 0;
    uint16_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  // The advance in the font's units, where the item keeps no exact advances: a shaped advance is
  // a whole number of them, and a double per glyph would make the most numerous record of a
  // document half as large again.
  int16_t advance = 0;
  Range range;
  uint16_t id = 0;

  friend bool operator==(const TextGlyph&, const TextGlyph&) = default;
};

static_assert(sizeof(TextGlyph) == 8);

// The source of the item's glyphs from `start` on, up to the next stretch's start. A run's glyphs
// mostly come from one piece of markup, so a stretch per change costs far less than a span per glyph.
struct GlyphSpan {
  uint32_t start = 0;
  // What a glyph of the stretch adds to its cluster's start for its offset into the span's text:
  // within one piece of markup the two move together, so the stretch holds it for all its glyphs.
  int32_t offset = 0;
  Span span;

  friend bool operator==(const GlyphSpan&, const GlyphSpan&) = default;
};

// The source stretches of a run, by rising start. One stretch, as nearly every run has, lives in
// the value itself; more live in one heap array. A copy copies the stretches; any thread may read.
class GlyphSpans {
 public:
  GlyphSpans() = default;
  GlyphSpans(std::initializer_list<GlyphSpan> list);  // NOLINT: implicit like a vector's
  GlyphSpans(const std::vector<GlyphSpan>& list);     // NOLINT: implicit like a vector's
  GlyphSpans(const GlyphSpans& other);
  GlyphSpans(GlyphSpans&& other) noexcept;
  GlyphSpans& operator=(const GlyphSpans& other);
  GlyphSpans& operator=(GlyphSpans&& other) noexcept;
  ~GlyphSpans() { release(); }

  size_t size() const { return holds_one() ? 1 : m_store.many.size; }
  bool empty() const { return size() == 0; }
  const GlyphSpan* data() const { return holds_one() || m_store.many.data == nullptr ? &m_store.one : m_store.many.data; }
  const GlyphSpan* begin() const { return data(); }
  const GlyphSpan* end() const { return data() + size(); }
  const GlyphSpan& operator[](size_t i) const { return data()[i]; }
  const GlyphSpan& back() const { return data()[size() - 1]; }
  operator std::span<const GlyphSpan>() const { return {data(), size()}; }  // NOLINT: a view

  void clear();
  void push_back(const GlyphSpan& stretch);
  // Starts a stretch at glyph `index` unless the last one has the same span and offset.
  void note(size_t index, Span span, int32_t offset);

  // The bytes `place` takes: none for a stretch kept in the value.
  size_t placed_bytes() const { return holds_one() ? 0 : size() * sizeof(GlyphSpan); }
  // Moves the stretches into `at`, `placed_bytes()` bytes that outlive the list and that it never
  // frees, as `TextGlyphs::place` does.
  void place(void* at);

  friend bool operator==(const GlyphSpans& a, const GlyphSpans& b);

 private:
  // Set in the first word of the array form, over its capacity: a stretch kept in the value has a
  // glyph index there, which stays far below it.
  static constexpr uint32_t kMany = uint32_t{1} << 31;
  // With `kMany`: the array lies in a block the list does not own (`place`).
  static constexpr uint32_t kPlaced = uint32_t{1} << 30;

  // The array form; empty with no array. Its first two words sit where a stretch's start and
  // offset do, so either form reads the mark.
  struct Many {
    uint32_t start_or_cap;
    int32_t size;
    GlyphSpan* data;
  };
  union Store {
    Store() : many{kMany, 0, nullptr} {}
    GlyphSpan one;
    Many many;
  };

  bool holds_one() const { return (m_store.one.start & kMany) == 0; }
  uint32_t cap() const { return holds_one() ? 0 : m_store.many.start_or_cap & ~(kMany | kPlaced); }
  bool placed() const { return !holds_one() && (m_store.many.start_or_cap & kPlaced) != 0; }
  void release();
  void assign(const GlyphSpan* from, size_t count);
  // Moves `other`'s stretches here, into a list that holds none, and leaves `other` empty.
  void take(GlyphSpans& other) noexcept;
  void grow_to(uint32_t cap);
  void hold_one(const GlyphSpan& stretch) { std::construct_at(&m_store.one, stretch); }
  void hold_many(uint32_t cap, size_t size, GlyphSpan* data) {
    std::construct_at(&m_store.many, Many{kMany | cap, static_cast<int32_t>(size), data});
  }

  Store m_store;
};

// A glyph's offsets and vertical advance, font-relative, y pointing up.
struct GlyphOffsets {
  Em x_offset;
  Em y_advance;
  Em y_offset;

  friend bool operator==(const GlyphOffsets&, const GlyphOffsets&) = default;
};

// `offsets` (one per glyph) as `TextItem::offsets` keeps them: none when every one is zero (a
// negative zero counts as set).
std::vector<GlyphOffsets> kept_offsets(std::vector<GlyphOffsets> offsets);

// A run's glyph records, a vector's calls in two words where a vector takes three, since a run is
// the most numerous record but one. The clusters live apart from the advances and ids, and not at
// all while every glyph stands for one byte of the text in order (`i` to `i + 1`), as in nearly
// every run of a Latin script: half of each record is then saved. A finished list may keep each
// distinct advance and id once, with a byte per glyph naming it (`compact`): a line's letters
// repeat. Where each cluster then ends where the next starts, as a ligature's or a multi-byte
// letter's does, only the starts and the last end are kept. Reads give records by value; `set` changes one. A copy copies the records; any thread
// may read.
class TextGlyphs {
 public:
  // What a glyph keeps besides its cluster, without padding (`TextItem::hash` writes it whole).
  struct Packed {
    int16_t advance = 0;
    uint16_t id = 0;
  };

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TextGlyph;
    using difference_type = std::ptrdiff_t;
    using reference = TextGlyph;
    using pointer = void;

    Iterator() = default;
    Iterator(const TextGlyphs* list, size_t index) : m_list(list), m_index(index) {}
    TextGlyph operator*() const { return (*m_list)[m_index]; }
    Iterator& operator++() {
      ++m_index;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++m_index;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }

   private:
    const TextGlyphs* m_list = nullptr;
    size_t m_index = 0;
  };

  // The records for a walk over many glyphs: the list's form is looked up once.
  class Reader {
   public:
    explicit Reader(const TextGlyphs& list)
        : m_records(list.has_palette() ? list.m_data + 1 : list.m_data),
          m_names(list.has_palette() ? list.indices() : nullptr),
          m_ranges(list.has_ranges() && !list.has_starts() ? list.range_data() : nullptr),
          m_starts(list.has_starts() ? list.starts_data() : nullptr) {}
    Packed packed(size_t i) const { return m_names != nullptr ? m_records[m_names[i]] : m_records[i]; }
    TextGlyph::Range range(size_t i) const {
      if (m_ranges != nullptr) return m_ranges[i];
      return m_starts != nullptr ? TextGlyph::Range{m_starts[i], m_starts[i + 1]} : in_order_range(i);
    }
    TextGlyph operator[](size_t i) const {
      const Packed p = packed(i);
      return TextGlyph{.advance = p.advance, .range = range(i), .id = p.id};
    }

   private:
    const Packed* m_records;
    const uint8_t* m_names;
    const TextGlyph::Range* m_ranges;
    const uint16_t* m_starts;
  };

  TextGlyphs() = default;
  TextGlyphs(std::initializer_list<TextGlyph> list) { append(list.begin(), list.size()); }
  TextGlyphs(const std::vector<TextGlyph>& list) { append(list.data(), list.size()); }  // NOLINT: like a vector
  TextGlyphs(const TextGlyphs& other);
  TextGlyphs(TextGlyphs&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_cap(std::exchange(other.m_cap, 0)) {}
  TextGlyphs& operator=(const TextGlyphs& other) {
    if (this != &other) *this = TextGlyphs(other);
    return *this;
  }
  TextGlyphs& operator=(TextGlyphs&& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_cap, other.m_cap);
    return *this;
  }
  ~TextGlyphs() { release(); }

  size_t size() const { return m_size; }
  size_t capacity() const { return m_cap & kCapMask; }
  bool empty() const { return m_size == 0; }
  TextGlyph operator[](size_t i) const {
    const Packed p = packed_at(i);
    return TextGlyph{.advance = p.advance, .range = range_of(i), .id = p.id};
  }
  TextGlyph front() const { return (*this)[0]; }
  TextGlyph back() const { return (*this)[m_size - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, m_size}; }
  // The advances and ids, one per glyph; none while the list is compact (`packed_at` reads either).
  const Packed* packed() const { return has_palette() ? nullptr : m_data; }
  Packed packed_at(size_t i) const { return has_palette() ? m_data[1 + indices()[i]] : m_data[i]; }
  // Whether the clusters are kept: not while every glyph `i` stands for bytes `i` to `i + 1`.
  bool keeps_ranges() const { return has_ranges(); }
  int16_t advance_of(size_t i) const { return packed_at(i).advance; }
  TextGlyph::Range range_of(size_t i) const {
    if (!has_ranges()) return in_order_range(i);
    if (!has_starts()) return range_data()[i];
    const uint16_t* starts = starts_data();
    return {starts[i], starts[i + 1]};
  }
  // Glyph `i`'s cluster while every glyph stands for one byte in order.
  static TextGlyph::Range in_order_range(size_t i) {
    return {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)};
  }

  void set(size_t i, const TextGlyph& glyph);
  void set_advance(size_t i, int16_t advance) {
    spread();
    m_data[i].advance = advance;
  }
  void reserve(size_t count) {
    if (count > capacity()) regrow(count, has_ranges());
  }
  void push_back(const TextGlyph& glyph);
  void clear() {
    if (has_palette()) release();
    m_size = 0;
  }
  // Keeps each distinct advance and id once where that takes less room, for a list that is done:
  // a later change spreads the records out again.
  void compact();
  bool is_compact() const { return has_palette(); }

  // The form a finished list takes in a block of its owner's (`place`): compact where that takes
  // less room, else its records at their count. Filled by `plan`.
  struct Plan {
    size_t words = 0;
    size_t count = 0;
    bool compact = false;
    bool starts = false;
    std::array<Packed, 255> palette;
    std::array<uint8_t, 4096> names;
  };
  void plan(Plan& plan) const;
  // The bytes the planned form takes, a multiple of 8.
  static size_t placed_bytes(const Plan& plan) { return (plan.words * sizeof(Packed) + 7) & ~size_t{7}; }
  // Moves the records into `at`, `placed_bytes(plan)` bytes that outlive the list and that it never
  // frees: a run in a frame keeps them in its own block. A later change moves them out again.
  void place(const Plan& plan, void* at);
  void assign(size_t count, const TextGlyph& glyph);

  friend bool operator==(const TextGlyphs& a, const TextGlyphs& b);

 private:
  static constexpr uint32_t kRanges = uint32_t{1} << 31;
  static constexpr uint32_t kPalette = uint32_t{1} << 30;
  // With `kPalette` and `kRanges`: the clusters as their starts and the last end.
  static constexpr uint32_t kStarts = uint32_t{1} << 29;
  // The records lie in a block the list does not own (`place`).
  static constexpr uint32_t kPlaced = uint32_t{1} << 28;
  static constexpr uint32_t kCapMask = kPlaced - 1;

  bool has_ranges() const { return (m_cap & kRanges) != 0; }
  bool has_starts() const { return (m_cap & kStarts) != 0; }
  // Where a compact list's clusters begin.
  char* compact_tail() const {
    return reinterpret_cast<char*>(m_data) + (1 + palette_size()) * sizeof(Packed) + m_size + (m_size & 1);
  }
  const uint16_t* starts_data() const { return reinterpret_cast<const uint16_t*>(compact_tail()); }
  // Behind the capacity's records, while kept.
  TextGlyph::Range* range_data() const {
    if (!has_palette()) return reinterpret_cast<TextGlyph::Range*>(m_data + capacity());
    return reinterpret_cast<TextGlyph::Range*>(compact_tail());
  }
  // The compact form: the first record's id counts the distinct records after it, then comes a
  // byte per glyph naming its record, then the clusters if kept. The capacity is the size.
  bool has_palette() const { return (m_cap & kPalette) != 0; }
  size_t palette_size() const { return m_data[0].id; }
  const uint8_t* indices() const { return reinterpret_cast<const uint8_t*>(m_data + 1 + palette_size()); }
  static size_t compact_words(size_t count, size_t palette, bool ranges, bool starts) {
    const size_t tail = starts ? (count + 1) * sizeof(uint16_t) : count * sizeof(TextGlyph::Range);
    const size_t bytes = (1 + palette) * sizeof(Packed) + count + (ranges ? (count & 1) + tail : 0);
    return (bytes + sizeof(Packed) - 1) / sizeof(Packed);
  }
  // The block's size in records.
  size_t block_words() const {
    return has_palette() ? compact_words(m_size, palette_size(), has_ranges(), has_starts())
                         : capacity() * (has_ranges() ? 2 : 1);
  }
  // Back to a record per glyph, before a change.
  void spread() {
    if (has_palette()) regrow(m_size, has_ranges());
  }
  // Writes the planned form into `block`.
  void write_planned(const Plan& plan, Packed* block) const;
  void append(const TextGlyph* from, size_t count);
  // Room for `cap` glyphs, with the clusters kept apart when `ranges` (filled in order so far).
  void regrow(size_t cap, bool ranges);
  void release();

  Packed* m_data = nullptr;
  uint32_t m_size = 0;
  // With `kRanges` set while the clusters are kept.
  uint32_t m_cap = 0;
};

// A run's fill, shared behind one counted pointer: the runs of a document nearly all have the same
// one, and in each run it would take four words. Reads like the paint.
class RunFill {
 public:
  // The record of an equal paint made last on this thread is shared rather than made again.
  RunFill(Paint paint);  // NOLINT: implicit like the paint
  RunFill(Color color) : RunFill(Paint(color)) {}  // NOLINT: implicit like the paint's

  const Paint& get() const { return m_block.get()->paint; }
  operator const Paint&() const { return get(); }  // NOLINT: implicit by design
  const Paint& operator*() const { return get(); }
  const Paint* operator->() const { return &get(); }

  Paint::Kind kind() const { return get().kind(); }
  const Color* solid() const { return get().solid(); }
  const Gradient* gradient() const { return get().gradient(); }
  const Tiling* tiling() const { return get().tiling(); }
  Smart<RelativeTo> relative() const { return get().relative(); }
  Paint as_decoration() const { return get().as_decoration(); }
  Value to_value() const { return get().to_value(); }
  SharedString repr() const { return get().repr(); }
  std::string debug() const { return get().debug(); }
  void hash(StableHasher& h) const { get().hash(h); }

  friend bool operator==(const RunFill& a, const RunFill& b) { return a.m_block == b.m_block || a.get() == b.get(); }
  friend bool operator==(const RunFill& a, const Paint& b) { return a.get() == b; }

 private:
  struct Block {
    RefCount refs;
    Paint paint;
  };
  static void destroy(Block* block);

  CountedPtr<Block, &RunFill::destroy> m_block;
};

// A run's stroke, which nearly every run lacks: behind one counted pointer it keeps the item about
// 90 bytes smaller than an optional would, and the runs of one text share it.
using RunStroke = SharedStroke;

// What nearly every run lacks, behind one pointer: a stroke; shaping offsets, one per glyph (only
// marks, the justification of some scripts and math move glyphs); and exact advances, one per
// glyph (only where an advance is no whole number of the font's units that fits a record). In the
// run itself the three took two more words of the most numerous record but one. A copy copies the
// lists and shares the stroke; any thread may read.
class RunExtras {
 public:
  RunExtras() = default;
  RunExtras(const RunExtras& other) : m_block(other.m_block ? std::make_unique<Block>(*other.m_block) : nullptr) {}
  RunExtras(RunExtras&&) noexcept = default;
  RunExtras& operator=(const RunExtras& other) {
    if (this != &other) *this = RunExtras(other);
    return *this;
  }
  RunExtras& operator=(RunExtras&&) noexcept = default;

  const RunStroke& stroke() const { return m_block ? m_block->stroke : no_stroke(); }
  std::span<const GlyphOffsets> offsets() const {
    return m_block ? std::span<const GlyphOffsets>(m_block->offsets) : std::span<const GlyphOffsets>();
  }
  std::span<const Em> exact_advances() const {
    return m_block ? std::span<const Em>(m_block->exact_advances) : std::span<const Em>();
  }
  // Each frees the block once it holds nothing.
  void set_stroke(RunStroke stroke);
  void set_offsets(std::vector<GlyphOffsets> offsets);
  void set_exact_advances(std::vector<Em> advances);
  // Glyph `i`'s exact advance, which must be kept.
  void set_exact_advance(size_t i, Em advance) { m_block->exact_advances[i] = advance; }

 private:
  struct Block {
    RunStroke stroke;
    std::vector<GlyphOffsets> offsets;
    std::vector<Em> exact_advances;
  };
  static const RunStroke& no_stroke();
  Block& block();
  void drop_if_empty();

  std::unique_ptr<Block> m_block;
};

struct TextItem {
  // A box in the frame's coordinates (y down): `p0` the bottom-left corner, `p1` the top-right one.
  struct Rect {
    Point p0;
    Point p1;
  };

  FontInstance font;
  Abs size;
  RunFill fill;
  Lang lang;
  std::optional<Region> region;
  // The text the glyphs stand for.
  SharedString text;
  TextGlyphs glyphs;
  // The glyphs' sources, by rising start; none for glyphs that come from no source.
  GlyphSpans spans;
  // The stroke, the offsets and the exact advances: read and set them through the calls below.
  RunExtras extras;

  const RunStroke& stroke() const { return extras.stroke(); }
  void set_stroke(RunStroke stroke) { extras.set_stroke(std::move(stroke)); }
  // One per glyph, or none when all are zero, as for nearly every run (see `kept_offsets`). Kept in
  // each glyph, they would make the most numerous record of a document twice as large.
  std::span<const GlyphOffsets> offsets() const { return extras.offsets(); }
  void set_offsets(std::vector<GlyphOffsets> offsets) { extras.set_offsets(std::move(offsets)); }
  // One per glyph, or none when every advance is a whole number of the font's units that fits a
  // record (`TextGlyph::advance`), as nearly every shaped glyph's is. Written by `set_advance`.
  std::span<const Em> exact_advances() const { return extras.exact_advances(); }
  void set_exact_advances(std::vector<Em> advances) { extras.set_exact_advances(std::move(advances)); }

  // Reads advances with the font's units per em looked up once, for a walk over many glyphs.
  class Advances {
   public:
    explicit Advances(const TextItem& item);
    // A glyph added past the exact advances without `set_advance` reads its record's.
    Em operator[](size_t i) const {
      return i < m_exact_count ? m_exact[i] : from_units(m_glyphs.packed(i).advance, m_units_per_em);
    }

   private:
    TextGlyphs::Reader m_glyphs;
    const Em* m_exact;
    size_t m_exact_count;
    double m_units_per_em;
  };

  // `units` of a font with `units_per_em`, as shaping turns them into an advance.
  static Em from_units(int16_t units, double units_per_em) { return units == 0 ? Em(0.0) : Em(units / units_per_em); }

  // `advance` as a record keeps it, if it can: exactly a whole number of units that fits.
  static std::optional<int16_t> whole_units(Em advance, double units_per_em);
  // Appends `glyph` with `advance` to the records and exact advances of a run in `font` being
  // built, as `set_advance` keeps them.
  static void append_glyph(TextGlyphs& glyphs, std::vector<Em>& exact, TextGlyph glyph, Em advance,
                           const FontInstance& font);

  Em advance_of(size_t i) const { return Advances(*this)[i]; }
  Advances advances() const { return Advances(*this); }
  // Sets glyph `i`'s advance: in its record where it is a whole number of the font's units that
  // fits one, else in `exact_advances`, which from then on holds every glyph's (and the records none).
  void set_advance(size_t i, Em advance);
  GlyphOffsets offsets_of(size_t i) const { return offsets().empty() ? GlyphOffsets{} : offsets()[i]; }
  // The span of glyph `i`: its stretch's, detached before the first stretch.
  Span span_of(size_t i) const {
    const GlyphSpan* stretch = stretch_of(i);
    return stretch != nullptr ? stretch->span : Span::detached();
  }
  // Glyph `i`'s offset into its span's text: its cluster's start, moved by its stretch's offset.
  uint16_t span_offset_of(size_t i) const {
    const GlyphSpan* stretch = stretch_of(i);
    return static_cast<uint16_t>(glyphs.range_of(i).start + (stretch != nullptr ? stretch->offset : 0));
  }
  // The stretch glyph `i` is in, none before the first.
  const GlyphSpan* stretch_of(size_t i) const {
    if (spans.size() == 1) return spans[0].start <= i ? &spans[0] : nullptr;
    return stretch_of_searching(i);
  }

  // The sum of the x advances at the item's size.
  Abs width() const;
  // The box around the glyphs' outlines, the pen starting at the baseline's origin. Without any
  // outline (no glyphs, only spaces) it is the empty box (+inf, -inf) to (-inf, +inf).
  Rect bbox() const;

  // Every field: the font file's hash and face index, the instance's coordinates, then size, fill,
  // stroke, language, region, text, then the glyph, offset and stretch records. Keys the memoised
  // box.
  void hash(StableHasher& h) const;

 private:
  const GlyphSpan* stretch_of_searching(size_t i) const;
};

// One per run of a page: a change that grows it is meant, not found. Its list of source stretches
// spares every glyph a span, and holds a run's one stretch without an allocation of its own. In a
// frame a run shares one block with its count, its records and its stretches: every 8 bytes here
// are 8 more per run.
static_assert(sizeof(TextItem) <= 88);
static_assert(sizeof(RunExtras) == sizeof(void*));
static_assert(sizeof(GlyphSpans) == 16);
static_assert(sizeof(TextGlyphs) == 16);
static_assert(sizeof(TextGlyphs::Packed) == 4);
static_assert(sizeof(RunFill) == sizeof(void*));

}  // namespace runel
