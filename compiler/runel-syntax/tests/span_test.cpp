/*
 * Pins how source locations pack into 64-bit words and how offsets in derived text map back to
 * source. A span holds its file id in the top 16 bits and either a node number or a clamped byte
 * range in the low 48; a diagnostic span adds a second word, and get() decodes both into a target.
 * The mapper tests push ranges through a table of (derived, source) pairs, first as absolute
 * offsets and then relative to a base. The tests share no state, and the table-driven ones trace
 * each row so that a failure names its case.
 */
#include "runel/syntax/span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "runel/utils/hash.h"

namespace runel {
namespace span_test {

using Kind = DiagSpanTarget::Kind;

// A wide range has 46 bits for its start, so kBit46 - 1 is the largest offset the saturation cases
// expect back.
constexpr uint64_t kBit46 = uint64_t{1} << 46;
// Far past the 46-bit limit: without clamping, this bit would land in the file id field.
constexpr uint64_t kBit50 = uint64_t{1} << 50;

// Raw 0 aborts, since a zero file field is what marks a span as detached.
FileId file(uint16_t raw) { return FileId::from_raw(raw); }

// The whole span API is plain bit work and must stay usable at compile time.
static_assert(Span::detached().raw() == 1);
static_assert(Span::detached().is_detached());
// File 3 sits above bit 48; number() must mask it off and give back only 42.
static_assert(Span::from_raw(uint64_t{3} << 48 | 42).number() == 42);
static_assert(DiagSpan::from(Span::detached()).get() == DiagSpanTarget::detached());

// In number form, raw_range() is empty, which tells the span apart from one holding packed byte
// offsets.
TEST(Span, NumberForm) {
  Span span = Span::from_number(file(3), 42);
  EXPECT_EQ(span.raw(), (uint64_t{3} << 48) + 42);
  EXPECT_FALSE(span.is_detached());
  EXPECT_EQ(span.id(), file(3));
  EXPECT_EQ(span.number(), 42u);
  EXPECT_EQ(span.raw_range(), std::nullopt);
  EXPECT_EQ(Span::from_raw(span.raw()), span);

  // Both fields at their maximum must not carry into each other, and the highest number must not
  // be mistaken for a raw range.
  Span highest = Span::from_number(file(0xFFFF), Span::kFullRange - 1);
  EXPECT_EQ(highest.id(), file(0xFFFF));
  EXPECT_EQ(highest.number(), Span::kFullRange - 1);
  EXPECT_EQ(highest.raw_range(), std::nullopt);
}

// Detached is the word 1 and not 0: the file field is zero, yet the word stays nonzero as from_raw
// requires.
TEST(Span, DetachedMeansFileZero) {
  EXPECT_EQ(Span::detached().raw(), 1u);
  EXPECT_EQ(Span::detached().id(), std::nullopt);
  EXPECT_EQ(Span(), Span::detached());
  // Any word without a file counts as detached, whatever its low bits say.
  Span odd = Span::from_raw(Span::kRawRangeMarker | 77);
  EXPECT_TRUE(odd.is_detached());
  EXPECT_EQ(odd.id(), std::nullopt);
}

// Offsets are clamped one by one instead of being refused, so an oversized end leaves the start
// exact: 3..2^40 becomes 3..0x7FFFFF.
TEST(Span, RawRangeSaturates) {
  struct Case {
    uint64_t start, end, want_start, want_end;
  };
  constexpr uint64_t kMax = Span::kRawOffsetMax;
  const Case cases[] = {
      {0, 0, 0, 0},
      {5, 9, 5, 9},
      {kMax, kMax, kMax, kMax},
      {kMax + 1, kMax + 1, kMax, kMax},
      {3, uint64_t{1} << 40, 3, kMax},
      {UINT64_MAX, UINT64_MAX, kMax, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    Span span = Span::from_raw_range(file(9), c.start, c.end);
    // The constant sets bits 47 and 46, the raw-range marker; the start takes bits 23 to 45 and
    // the end bits 0 to 22. For 5..9 the low 46 bits hold (5 << 23) + 9 = 41943049.
    EXPECT_EQ(span.raw(), (uint64_t{9} << 48) + 0xC000'0000'0000 + (c.want_start << 23) + c.want_end);
    EXPECT_EQ(span.id(), file(9));
    EXPECT_EQ(span.raw_range(), std::make_pair(c.want_start, c.want_end));
  }
}

// The file id is in the top bits, so it sorts first: number 100 in file 1 comes before number 2 in
// file 2.
TEST(Span, OrdersAsIntegers) {
  EXPECT_LT(Span::from_number(file(1), 100), Span::from_number(file(2), 2));
  EXPECT_LT(Span::from_number(file(1), 2), Span::from_number(file(1), 3));
}

// A zero file field wins over marker bits and sub-ranges. A raw range absorbs its sub-range, so
// 5..9 with {1, 3} decodes to 6..8, while a node keeps the sub-range apart because its position is
// known only once the number is looked up in a tree.
TEST(DiagSpan, Decodes) {
  Span node = Span::from_number(file(4), 1000);
  Span raw = Span::from_raw_range(file(5), 5, 9);
  struct Case {
    const char* name;
    DiagSpan span;
    DiagSpanTarget want;
  };
  const Case cases[] = {
      {"detached", DiagSpan::from(Span::detached()), DiagSpanTarget::detached()},
      {"default", DiagSpan(), DiagSpanTarget::detached()},
      {"no file, raw-range bits", DiagSpan::from(Span::from_raw(Span::kRawRangeMarker | 0x1234)),
       DiagSpanTarget::detached()},
      {"no file, wide bits", DiagSpan::from(Span::from_raw(DiagSpan::kWideRangeMarker | 7)),
       DiagSpanTarget::detached()},
      {"no file, with sub-range", DiagSpan::with_sub_range(Span::detached(), {1, 2}), DiagSpanTarget::detached()},
      {"wide range", DiagSpan::from_range(file(7), 10, 20), DiagSpanTarget::range(file(7), 10, 20)},
      {"wide range saturates", DiagSpan::from_range(file(7), kBit50, kBit50),
       DiagSpanTarget::range(file(7), kBit46 - 1, kBit46 - 1)},
      {"wide range at the limit", DiagSpan::from_range(file(7), kBit46 - 1, kBit46 - 1),
       DiagSpanTarget::range(file(7), kBit46 - 1, kBit46 - 1)},
      {"raw range", DiagSpan::from(raw), DiagSpanTarget::range(file(5), 5, 9)},
      {"raw range with sub-range", DiagSpan::with_sub_range(raw, {1, 3}), DiagSpanTarget::range(file(5), 6, 8)},
      {"node", DiagSpan::from(node), DiagSpanTarget::node(file(4), 1000, std::nullopt)},
      {"node with sub-range", DiagSpan::with_sub_range(node, {2, 4}),
       DiagSpanTarget::node(file(4), 1000, SubRange{2, 4})},
      {"sub-range ending at 0 is none", DiagSpan::with_sub_range(node, {0, 0}),
       DiagSpanTarget::node(file(4), 1000, std::nullopt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagSpanTarget got = c.span.get();
    EXPECT_EQ(got, c.want) << "kind " << int(got.kind) << " file " << got.file << " number " << got.number
                           << " range " << got.start << ".." << got.end;
    // Must agree with the decoded kind even for words without a file that carry marker bits.
    EXPECT_EQ(c.span.is_detached(), c.want.kind == Kind::Detached);
  }
}

TEST(DiagSpan, Words) {
  Span node = Span::from_number(file(4), 1000);
  EXPECT_EQ(DiagSpan::from(node).span_word(), node.raw());
  // Zero means no sub-range, which is why {0, 0} on a node cannot be told from none.
  EXPECT_EQ(DiagSpan::from(node).second_word(), 0u);

  DiagSpan sub = DiagSpan::with_sub_range(node, {2, 4});
  EXPECT_EQ(sub.span_word(), node.raw());
  EXPECT_EQ(sub.second_word(), (uint64_t{2} << 32) + 4);

  DiagSpan wide = DiagSpan::from_range(file(7), 10, 20);
  // Bit 47 alone marks a wide range. The end moves to the second word, which leaves far more room
  // than the 23 bits an offset gets in a raw range.
  EXPECT_EQ(wide.span_word(), (uint64_t{7} << 48) + 0x8000'0000'0000 + 10);
  EXPECT_EQ(wide.second_word(), 20u);

  EXPECT_EQ(DiagSpan(), DiagSpan::from(Span::detached()));
  EXPECT_NE(sub, DiagSpan::from(node));
}

// A zero end half decodes to none whatever the start half says. Saturating matters because plain
// truncation to 32 bits would turn 2^40 into 0.
TEST(SubRange, WordAndSaturation) {
  EXPECT_EQ(SubRange::from_word((uint64_t{2} << 32) + 4), (SubRange{2, 4}));
  EXPECT_EQ(SubRange::from_word(uint64_t{5} << 32), std::nullopt);
  EXPECT_EQ(SubRange::from_word(SubRange{7, 9}.word()), (SubRange{7, 9}));
  EXPECT_EQ(SubRange::saturating(uint64_t{1} << 40, uint64_t{1} << 41), (SubRange{UINT32_MAX, UINT32_MAX}));
  EXPECT_EQ(SubRange::saturating(3, UINT32_MAX), (SubRange{3, UINT32_MAX}));
}

TEST(SpanHash, FeedsTheRawWords) {
  // Warning deduplication and memoisation keys rely on these exact streams.
  Span span = Span::from_number(file(4), 1000);
  StableHasher want_span;
  want_span.write_u64(span.raw());
  EXPECT_EQ(hash128(span), want_span.finish128());

  DiagSpan diag = DiagSpan::with_sub_range(span, {2, 4});
  StableHasher want_diag;
  want_diag.write_u64(diag.span_word());
  want_diag.write_u64(diag.second_word());
  EXPECT_EQ(hash128(diag), want_diag.finish128());

  // A sub-range hashed by itself feeds two 32-bit values, not the single packed word that a
  // diagnostic span feeds.
  StableHasher want_sub;
  want_sub.write_u32(2);
  want_sub.write_u32(4);
  EXPECT_EQ(hash128(SubRange{2, 4}), want_sub.finish128());
}

// These abort the process instead of returning an error. The number limit is exclusive: kFullRange
// - 1 is accepted.
TEST(SpanDeathTest, BrokenInvariants) {
  EXPECT_DEATH(Span::from_raw(0), "span word must not be 0");
  EXPECT_DEATH(Span::from_number(file(1), Span::kFullRange), "span number out of range");
  EXPECT_DEATH(FileId::from_raw(0), "file id must not be 0");
}

// Segments at derived 0 (source 10) and derived 5 (source 20).
OffsetMapper two_segments() { return OffsetMapper({{0, 10}, {5, 20}}, 8); }

// Start and end pick their segment by different rules when they fall on a boundary. With the
// boundary at 5, the range 2..7 starts at 10 + 2 = 12 and ends at 20 + (7 - 5) = 22, so a result
// can be longer than its input. An empty range follows the end rule on both sides, except at 0,
// where no earlier segment exists.
TEST(OffsetMapper, MapsRanges) {
  OffsetMapper mapper = two_segments();
  EXPECT_EQ(mapper.len(), 8u);
  struct Case {
    uint64_t start, end, want_start, want_end;
  };
  const Case cases[] = {
      {0, 0, 10, 10},  // the first pair's source offset
      {5, 5, 15, 15},  // an empty range on the boundary ends the first segment
      {5, 7, 20, 22},  // a start on the boundary begins the second
      {2, 5, 12, 15},  // an end on the boundary stays in the first
      {0, 3, 10, 13},
      {3, 3, 13, 13},
      {6, 8, 21, 23},
      {2, 7, 12, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    EXPECT_EQ(mapper.map_range(c.start, c.end), std::make_pair(c.want_start, c.want_end));
  }
}

TEST(OffsetMapper, SingleSegmentAndRepeatedOffsets) {
  OffsetMapper shifted({{0, 100}}, 10);
  EXPECT_EQ(shifted.map_range(3, 9), std::make_pair(uint64_t{103}, uint64_t{109}));
  // Two pairs at one derived offset: the later one starts the segment.
  OffsetMapper repeated({{0, 0}, {4, 40}, {4, 80}}, 10);
  EXPECT_EQ(repeated.map_range(4, 6), std::make_pair(uint64_t{80}, uint64_t{82}));
  // The end at 4 stays in the segment before both pairs, so it maps to 4 and not to 40 or 80.
  EXPECT_EQ(repeated.map_range(1, 4), std::make_pair(uint64_t{1}, uint64_t{4}));
}

// Input is relative to base in derived text, output relative to the base's mapped offset. Base 2
// with {1, 5} covers 3..7, which maps to 13..22; the base itself maps to 12, so the result is {1,
// 10}.
TEST(OffsetMapper, MapsSubRanges) {
  struct Case {
    const char* name;
    OffsetMapper mapper;
    uint64_t base;
    SubRange sub, want;
  };
  const Case cases[] = {
      {"inside one segment", two_segments(), 0, {1, 3}, {1, 3}},
      {"across the boundary", two_segments(), 2, {1, 5}, {1, 10}},
      {"base on the boundary", two_segments(), 5, {0, 2}, {0, 2}},
      {"ending on the boundary", two_segments(), 1, {1, 4}, {1, 4}},
      // The end rule puts the end in the first segment, the start rule the start in the second:
      // the reversed result is clamped to an empty range at the start.
      {"empty on the boundary", two_segments(), 0, {5, 5}, {10, 10}},
      {"empty at 0", two_segments(), 0, {0, 0}, {0, 0}},
      {"saturates", OffsetMapper({{0, 0}, {1, uint64_t{1} << 40}}, 4), 0, {0, 2},
       {0, UINT32_MAX}},
      {"source running backwards", OffsetMapper({{0, 100}, {5, 0}}, 8), 0, {2, 7}, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubRange got = c.mapper.map_sub_range(c.base, c.sub);
    EXPECT_EQ(got, c.want) << got.start << ".." << got.end;
    // Must hold even when source offsets run backwards: there 2..7 maps to 102..2, and the end is
    // raised to the start.
    EXPECT_LE(got.start, got.end);
  }
}

// The first pair must sit at 0 so that each offset has a segment. Derived offsets may repeat but
// not descend; source offsets are free to go down.
TEST(OffsetMapperDeathTest, RequiresATableFromZero) {
  EXPECT_DEATH(OffsetMapper({}, 0), "offset mapper without pairs");
  EXPECT_DEATH(OffsetMapper({{1, 0}}, 3), "offset mapper must start at 0");
  EXPECT_DEATH(OffsetMapper({{0, 0}, {5, 1}, {3, 2}}, 6), "offset mapper pairs are not sorted");
}

}  // namespace span_test
}  // namespace runel
