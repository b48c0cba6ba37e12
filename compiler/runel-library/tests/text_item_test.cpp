// The advance width and the outline box of a text item.
#include "runel/library/text/text_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "font_fixtures.h"
#include "runel/library/layout/frame.h"
#include "runel/library/gen/text/text.gen.h"

namespace runel {
namespace text_item_test {

// extents.ttf: glyph 1 is A (box 10..490 x 0..500 in 1000 units), glyph 2 the space.
constexpr uint16_t kA = 1;
constexpr uint16_t kSpace = 2;

struct Glyph {
  uint16_t id = 0;
  double advance = 0;
};

Glyph glyph(uint16_t id, double advance) { return Glyph{id, advance}; }

TextItem item(Abs size, const std::vector<Glyph>& glyphs, std::vector<GlyphOffsets> offsets = {}) {
  Font font = test::load_font("extents.ttf");
  TextItem out{.font = font.instantiate(FontVariant{}, size, FontVariations{}),
               .size = size,
               .fill = Color(ProcessColor::luma(0)),
               .lang = Lang::english(),
               .region = std::nullopt,
               .text = SharedString("A"),
               .glyphs = {},
               .spans = {},
               .extras = {}};
  out.set_offsets(kept_offsets(std::move(offsets)));
  for (size_t i = 0; i < glyphs.size(); i++) {
    TextGlyph record;
    record.id = glyphs[i].id;
    out.glyphs.push_back(record);
    out.set_advance(i, Em(glyphs[i].advance));
  }
  return out;
}

std::vector<double> pt(const TextItem::Rect& r) {
  return {r.p0.x.to_pt(), r.p0.y.to_pt(), r.p1.x.to_pt(), r.p1.y.to_pt()};
}

// A run's stroke and font are counted handles: copies share, assignment and moves keep the
// counts right (the sanitizer build sees a miscount), and strokes of their own records compare by
// value.
TEST(TextItem, StrokesAndFontsAreSharedHandles) {
  FixedStroke thin = FixedStroke::default_();
  FixedStroke thick = thin;
  thick.thickness = Abs::pt(2);
  RunStroke none;
  RunStroke a = thin;
  RunStroke b = a;
  // Another stroke made between the two: equal strokes made in turn would share one record.
  RunStroke between = thick;
  RunStroke c = thin;
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(b.has_value());
  EXPECT_EQ(&*a, &*b);
  EXPECT_NE(&*a, &*c);
  EXPECT_EQ(a, c);
  EXPECT_NE(a, RunStroke(thick));
  EXPECT_NE(a, none);
  b = RunStroke(thick);
  EXPECT_EQ(b->thickness, Abs::pt(2));
  EXPECT_EQ(a->thickness, Abs::pt(1));
  RunStroke moved = std::move(a);
  EXPECT_FALSE(a.has_value());  // NOLINT: a moved-from stroke is none
  a = moved;
  a = a;
  EXPECT_EQ(std::optional<FixedStroke>(a), std::optional<FixedStroke>(thin));
  EXPECT_EQ(std::optional<FixedStroke>(none), std::nullopt);

  TextItem one = item(Abs::pt(10), {glyph(kA, 0.5)});
  TextItem two = one;
  EXPECT_EQ(one.font, two.font);
  two.font = one.font;
  FontInstance kept = std::move(two.font);
  EXPECT_EQ(kept, one.font);
  EXPECT_EQ(kept.metrics().units_per_em, one.font.metrics().units_per_em);
}

TEST(TextItem, WidthSumsTheAdvancesAtTheSize) {
  EXPECT_DOUBLE_EQ(item(Abs::pt(20), {glyph(kA, 0.5), glyph(kA, 0.6)}).width().to_pt(), 22.0);
  EXPECT_EQ(item(Abs::pt(20), {}).width(), Abs::zero());
  // An infinite size makes no infinite width.
  EXPECT_EQ(item(Abs::inf(), {glyph(kA, 0.5)}).width(), Abs::zero());
}

// extents.ttf has 1000 units per em: a whole number of them that fits a record stays in it, any
// other advance is kept exactly beside the records, and every one reads back bit for bit.
TEST(TextItem, AdvancesReadBackExactly) {
  struct Case {
    const char* name;
    std::vector<double> advances;
    bool exact_kept;
  };
  const Case cases[] = {
      {"whole units", {0.5, 0.25, 0.0, -0.1, 32.767}, false},
      {"a fraction of a unit", {0.5, 0.5004, 0.25}, true},
      {"a negative zero", {0.5, -0.0}, true},
      {"past a record's units", {0.5, 40.0}, true},
      {"a fraction first, then whole units", {0.1234567, 0.5, 0.25}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Glyph> glyphs;
    for (double advance : c.advances) glyphs.push_back(glyph(kA, advance));
    TextItem text = item(Abs::pt(10), glyphs);
    EXPECT_EQ(!text.exact_advances().empty(), c.exact_kept);
    // Built glyph by glyph: the exact advances grow with the records.
    if (c.exact_kept) {
      EXPECT_EQ(text.exact_advances().size(), text.glyphs.size());
    }
    TextItem::Advances advance = text.advances();
    Em sum;
    for (size_t i = 0; i < c.advances.size(); i++) {
      EXPECT_EQ(std::bit_cast<uint64_t>(advance[i].get()), std::bit_cast<uint64_t>(c.advances[i])) << i;
      sum += Em(c.advances[i]);
    }
    EXPECT_EQ(text.width(), sum.at(Abs::pt(10)));
  }
  // Changing one advance of a run later, as math does, keeps the others.
  TextItem text = item(Abs::pt(10), {glyph(kA, 0.5), glyph(kA, 0.25)});
  text.set_advance(0, Em(0.55));
  EXPECT_EQ(text.advance_of(0), Em(0.55));
  text.set_advance(1, Em(0.0001234));
  EXPECT_EQ(text.advance_of(0), Em(0.55));
  EXPECT_EQ(text.advance_of(1), Em(0.0001234));
  text.set_advance(0, Em(0.5));
  EXPECT_EQ(text.advance_of(0), Em(0.5));
  EXPECT_EQ(text.advance_of(1), Em(0.0001234));
}

TEST(TextItem, BboxOfNoOutlineIsTheEmptyBox) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> empty = {inf, -inf, -inf, inf};
  TextItem none = item(Abs::pt(10), {});
  EXPECT_EQ(pt(none.bbox()), empty);
  TextItem spaces = item(Abs::pt(10), {glyph(kSpace, 0.25), glyph(kSpace, 0.25)});
  EXPECT_EQ(pt(spaces.bbox()), empty);
  EXPECT_GT(spaces.width(), Abs::zero());
}

TEST(TextItem, BboxFoldsEachOutlineAtThePenAndOffsets) {
  struct Case {
    const char* name;
    std::vector<Glyph> glyphs;
    std::vector<GlyphOffsets> offsets;
    std::vector<double> box;  // x0, y0, x1, y1 in pt at 10 pt
  };
  const Case cases[] = {
      {"one glyph", {glyph(kA, 0.5)}, {}, {0.1, 0, 4.9, -5}},
      // A space still moves the pen; the second A starts 0.25 em + 0.5 em later.
      {"after advances", {glyph(kA, 0.5), glyph(kSpace, 0.25), glyph(kA, 0.5)}, {}, {0.1, 0, 12.4, -5}},
      // Offsets move the box, up is negative in the frame.
      {"offsets", {glyph(kA, 0.5)}, {{Em(0.1), Em(0), Em(0.2)}}, {1.1, -2, 5.9, -7}},
      // A vertical advance moves the next glyph's pen up.
      {"stacked", {glyph(kA, 0), glyph(kA, 0)}, {{Em(0), Em(1), Em(0)}, {Em(0), Em(0), Em(0)}}, {0.1, 0, 4.9, -15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> box = pt(item(Abs::pt(10), c.glyphs, c.offsets).bbox());
    ASSERT_EQ(box.size(), 4u);
    for (size_t i = 0; i < 4; i++) EXPECT_NEAR(box[i], c.box[i], 1e-9) << i;
  }
}

TEST(TextItem, HashSeesEveryField) {
  TextItem base = item(Abs::pt(10), {glyph(kA, 0.5)});
  auto hash = [](const TextItem& i) {
    StableHasher h;
    i.hash(h);
    return h.finish128();
  };
  EXPECT_EQ(hash(base), hash(item(Abs::pt(10), {glyph(kA, 0.5)})));
  std::vector<TextItem> changed(11, base);
  changed[0].size = Abs::pt(11);
  changed[1].fill = Color(ProcessColor::luma(1));
  changed[2].text = SharedString("B");
  auto with_range = [](TextItem& i, TextGlyph::Range range) {
    TextGlyph g = i.glyphs[0];
    g.range = range;
    i.glyphs.set(0, g);
  };
  with_range(changed[3], {0, 1});
  with_range(changed[4], {1, 0});
  changed[5].region = Region{{'G', 'B'}};
  changed[6].spans = {{0, 0, Span::from_raw(0x0001'0000'0000'0042)}};
  changed[7].spans = {{1, 0, Span::from_raw(0x0001'0000'0000'0042)}};
  changed[10].spans = {{0, 1, Span::from_raw(0x0001'0000'0000'0042)}};
  changed[8].set_advance(0, Em(0.501));
  changed[9].set_advance(0, Em(0.5001));
  for (size_t i = 0; i < changed.size(); i++) EXPECT_NE(hash(changed[i]), hash(base)) << i;
}

// The clusters are kept apart only once a glyph is out of order; the records read back as written
// through growth, a change, a copy and a move, and equal lists hash alike however they are kept.
TEST(TextItem, GlyphClustersAreKeptOnlyWhenOutOfOrder) {
  struct Case {
    const char* name;
    std::vector<TextGlyph::Range> ranges;
    bool kept;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"one byte each", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, false},
      {"a ligature", {{0, 1}, {1, 3}, {3, 4}}, true},
      {"a mark in its base's cluster", {{0, 2}, {0, 2}}, true},
      {"out of order at the end", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}}, true},
      {"empty clusters", {{0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextGlyphs list;
    std::vector<TextGlyph> expected;
    for (size_t i = 0; i < c.ranges.size(); i++) {
      expected.push_back(TextGlyph{.advance = static_cast<int16_t>(100 + i), .range = c.ranges[i],
                                   .id = static_cast<uint16_t>(7 * i)});
      list.push_back(expected.back());
    }
    EXPECT_EQ(list.keeps_ranges(), c.kept);
    TextGlyphs copy = list;
    TextGlyphs moved = std::move(copy);
    EXPECT_EQ(moved.keeps_ranges(), c.kept);
    ASSERT_EQ(moved.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
      EXPECT_EQ(list[i], expected[i]) << i;
      EXPECT_EQ(moved[i], expected[i]) << i;
    }
    EXPECT_EQ(std::vector<TextGlyph>(list.begin(), list.end()), expected);
  }

  // A change out of order keeps the clusters from then on, the others' included.
  TextGlyphs list = {{.advance = 1, .range = {0, 1}, .id = 5}, {.advance = 2, .range = {1, 2}, .id = 6}};
  EXPECT_FALSE(list.keeps_ranges());
  list.set(1, TextGlyph{.advance = 3, .range = {0, 2}, .id = 8});
  ASSERT_TRUE(list.keeps_ranges());
  EXPECT_EQ(list[0], (TextGlyph{.advance = 1, .range = {0, 1}, .id = 5}));
  EXPECT_EQ(list[1], (TextGlyph{.advance = 3, .range = {0, 2}, .id = 8}));

  TextItem in_order = item(Abs::pt(10), {glyph(kA, 0.5), glyph(kA, 0.5)});
  for (size_t i = 0; i < 2; i++) {
    TextGlyph g = in_order.glyphs[i];
    g.range = {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)};
    in_order.glyphs.set(i, g);
  }
  TextItem rebuilt = in_order;
  rebuilt.glyphs = TextGlyphs(std::vector<TextGlyph>(in_order.glyphs.begin(), in_order.glyphs.end()));
  ASSERT_TRUE(in_order.glyphs.keeps_ranges());
  EXPECT_FALSE(rebuilt.glyphs.keeps_ranges());
  EXPECT_EQ(hash128(in_order), hash128(rebuilt));
}

// A finished list keeps each distinct advance and id once where that is smaller; it reads, copies,
// compares and hashes as the list of records it stands for, and a change spreads it out again.
TEST(TextItem, CompactGlyphsReadAsTheirRecords) {
  // Out of order, a glyph stands for two bytes: the next one's or, apart, the first of them.
  auto record = [](size_t i, size_t distinct, bool in_order, bool joined = false) {
    const auto k = static_cast<uint16_t>(i % distinct);
    const auto start = static_cast<uint16_t>(in_order ? i : 2 * i);
    const auto end = static_cast<uint16_t>(start + (joined ? 2 : 1));
    return TextGlyph{.advance = static_cast<int16_t>(k * 37 - 300), .range = {start, end},
                     .id = static_cast<uint16_t>(k * 101 + 3)};
  };
  struct Case {
    const char* name;
    size_t count;
    size_t distinct;
    bool in_order;
    bool joined;
    bool compact;
  };
  const Case cases[] = {
      {"a line of repeated letters", 80, 20, true, false, true},
      {"with clusters apart, odd count", 41, 5, false, false, true},
      {"with clusters end to end, odd count", 41, 5, false, true, true},
      {"clusters end to end, even count", 600, 255, false, true, true},
      {"as many records as a byte names", 600, 255, true, false, true},
      {"one record more than a byte names", 600, 256, true, false, false},
      {"too short to gain", 7, 1, true, false, false},
      {"every record distinct", 40, 40, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextGlyph> expected;
    for (size_t i = 0; i < c.count; i++) expected.push_back(record(i, c.distinct, c.in_order, c.joined));
    const TextGlyphs plain(expected);
    TextGlyphs list(expected);
    list.compact();
    EXPECT_EQ(list.is_compact(), c.compact);
    EXPECT_EQ(list.keeps_ranges(), !c.in_order);
    ASSERT_EQ(list.size(), c.count);
    for (size_t i = 0; i < c.count; i++) {
      EXPECT_EQ(list[i], expected[i]) << i;
      EXPECT_EQ(list.advance_of(i), expected[i].advance) << i;
    }
    EXPECT_EQ(list, plain);

    TextItem a = item(Abs::pt(10), {});
    a.glyphs = plain;
    TextItem b = a;
    b.glyphs = list;
    EXPECT_TRUE(b.glyphs.is_compact() == c.compact);
    EXPECT_EQ(hash128(a), hash128(b));
    EXPECT_EQ(a.width(), b.width());

    TextGlyphs moved = std::move(b.glyphs);
    EXPECT_EQ(moved, plain);
    moved.set_advance(3, 9);
    expected[3].advance = 9;
    moved.set(c.count - 1, TextGlyph{.advance = 4, .range = {0, 2}, .id = 77});
    expected.back() = TextGlyph{.advance = 4, .range = {0, 2}, .id = 77};
    moved.push_back(record(1, c.distinct, true));
    expected.push_back(record(1, c.distinct, true));
    EXPECT_FALSE(moved.is_compact());
    EXPECT_EQ(std::vector<TextGlyph>(moved.begin(), moved.end()), expected);
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(expected[0]);
    EXPECT_EQ(list[0], expected[0]);
  }
}

// Runs of one fill share its record, whichever run made it; another fill gets its own and still
// compares by value, and a copy of a run shares its fill.
TEST(TextItem, RunsOfOneFillShareItsRecord) {
  TextItem black = item(Abs::pt(10), {glyph(kA, 0.5)});
  TextItem also_black = item(Abs::pt(12), {glyph(kA, 0.5)});
  EXPECT_EQ(&*black.fill, &*also_black.fill);
  RunFill grey = Color(ProcessColor::luma(0.5));
  RunFill black_again = Paint(Color(ProcessColor::luma(0)));
  EXPECT_NE(&*grey, &*black.fill);
  EXPECT_FALSE(grey == black.fill);
  EXPECT_TRUE(black_again == black.fill);
  EXPECT_TRUE(black.fill == Paint(Color(ProcessColor::luma(0))));
  TextItem copy = black;
  EXPECT_EQ(&*copy.fill, &*black.fill);
  ASSERT_NE(grey.solid(), nullptr);
  EXPECT_EQ(*grey.solid(), Color(ProcessColor::luma(0.5)));
}

// The offsets are kept only when one is set, so an all-zero list and none are the same item.
TEST(TextItem, OffsetsAreKeptOnlyWhenOneIsSet) {
  struct Case {
    const char* name;
    std::vector<GlyphOffsets> offsets;
    bool kept;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"all zero", {{Em(0), Em(0), Em(0)}, {Em(0), Em(0), Em(0)}}, false},
      {"an x offset", {{Em(0), Em(0), Em(0)}, {Em(0.1), Em(0), Em(0)}}, true},
      {"a y offset", {{Em(0), Em(0), Em(0)}, {Em(0), Em(0), Em(0.3)}}, true},
      {"an advance", {{Em(0), Em(0.5), Em(0)}}, true},
      {"a negative zero", {{Em(-0.0), Em(0), Em(0)}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GlyphOffsets> kept = kept_offsets(c.offsets);
    EXPECT_EQ(kept.empty(), !c.kept);
    if (c.kept) {
      EXPECT_EQ(kept, c.offsets);
    }
  }
  const std::vector<Glyph> glyphs = {glyph(kA, 0.5), glyph(kA, 0.5)};
  TextItem none = item(Abs::pt(10), glyphs);
  TextItem zero = item(Abs::pt(10), glyphs, {{Em(0), Em(0), Em(0)}, {Em(0), Em(0), Em(0)}});
  TextItem raised = item(Abs::pt(10), glyphs, {{Em(0), Em(0), Em(0)}, {Em(0), Em(0), Em(0.3)}});
  EXPECT_EQ(hash128(none), hash128(zero));
  EXPECT_NE(hash128(none), hash128(raised));
  EXPECT_EQ(raised.offsets_of(1).y_offset, Em(0.3));
  EXPECT_EQ(none.offsets_of(1).y_offset, Em(0));
}

// The stroke, the offsets and the exact advances share one record: each is set and cleared apart
// from the others, a copy keeps its own lists, and a run whose three are cleared again hashes as
// one that never had them.
TEST(TextItem, StrokeOffsetsAndExactAdvancesAreSetApart) {
  const std::vector<Glyph> glyphs = {glyph(kA, 0.5), glyph(kA, 0.25)};
  const TextItem plain = item(Abs::pt(10), glyphs);
  EXPECT_FALSE(plain.stroke());
  EXPECT_TRUE(plain.offsets().empty());
  EXPECT_TRUE(plain.exact_advances().empty());

  TextItem run = plain;
  run.set_stroke(FixedStroke::default_());
  run.set_offsets({{Em(0), Em(0), Em(0.3)}, {Em(0.1), Em(0), Em(0)}});
  run.set_advance(1, Em(0.1234567));
  ASSERT_TRUE(run.stroke());
  EXPECT_EQ(run.offsets_of(0).y_offset, Em(0.3));
  EXPECT_EQ(run.advance_of(0), Em(0.5));
  EXPECT_EQ(run.advance_of(1), Em(0.1234567));

  TextItem copy = run;
  copy.set_offsets({});
  copy.set_exact_advances({});
  EXPECT_EQ(&*copy.stroke(), &*run.stroke());
  EXPECT_EQ(run.offsets().size(), 2u);
  EXPECT_EQ(run.exact_advances().size(), 2u);
  EXPECT_EQ(copy.offsets_of(0).y_offset, Em(0));

  TextItem cleared = run;
  cleared.set_stroke(std::nullopt);
  EXPECT_FALSE(cleared.stroke());
  EXPECT_EQ(cleared.offsets().size(), 2u);
  EXPECT_EQ(cleared.advance_of(1), Em(0.1234567));
  cleared.set_offsets({});
  cleared.set_exact_advances({});  // the records held none while the exact advances were kept
  cleared.set_advance(0, Em(0.5));
  cleared.set_advance(1, Em(0.25));
  EXPECT_TRUE(cleared.exact_advances().empty());
  EXPECT_EQ(hash128(cleared), hash128(plain));
  EXPECT_NE(hash128(copy), hash128(plain));
  EXPECT_NE(hash128(run), hash128(copy));
}

// A glyph takes the last stretch starting at or before it; glyphs before the first have no source.
TEST(TextItem, SpanOfTakesTheStretchAtOrBeforeTheGlyph) {
  const Span one = Span::from_raw(0x0001'0000'0000'0011);
  const Span two = Span::from_raw(0x0001'0000'0000'0022);
  const Span three = Span::from_raw(0x0001'0000'0000'0033);
  struct Case {
    const char* name;
    std::vector<GlyphSpan> spans;
    std::vector<Span> expected;  // glyphs 0 to 4
  };
  const Span none = Span::detached();
  const Case cases[] = {
      {"no stretch", {}, {none, none, none, none, none}},
      {"one from the start", {{0, 0, one}}, {one, one, one, one, one}},
      {"one from the middle", {{2, 0, one}}, {none, none, one, one, one}},
      {"three", {{0, 0, one}, {1, 0, two}, {4, 0, three}}, {one, two, two, two, three}},
      {"a detached stretch between", {{0, 0, one}, {2, 0, none}, {3, 0, three}}, {one, one, none, three, three}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextItem text = item(Abs::pt(10), std::vector<Glyph>(5, glyph(kA, 0.5)));
    text.spans = c.spans;
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(text.span_of(i), c.expected[i]) << i;
  }
}

// A glyph's offset into its span's text is its cluster's start moved by its stretch's offset, and
// a stretch starts wherever the span or the offset changes.
TEST(TextItem, SpanOffsetsComeFromTheClusterAndItsStretch) {
  const Span one = Span::from_raw(0x0001'0000'0000'0011);
  const Span two = Span::from_raw(0x0001'0000'0000'0022);
  struct Source {
    Span span;
    uint16_t cluster;
    uint16_t span_offset;
  };
  // Two words from one text, a ligature's two glyphs, a smart quote whose text is longer than its
  // source, a piece of another span, and an offset past the cluster's start (a raw block's line).
  const std::vector<Source> glyphs = {{one, 0, 4}, {one, 1, 5}, {one, 2, 6}, {one, 2, 6},    {one, 3, 7},
                                      {one, 6, 8}, {two, 7, 0}, {two, 8, 1}, {two, 9, 65535}};
  TextItem text = item(Abs::pt(10), std::vector<Glyph>(glyphs.size(), glyph(kA, 0.5)));
  for (size_t i = 0; i < glyphs.size(); i++) {
    TextGlyph g = text.glyphs[i];
    g.range = {glyphs[i].cluster, static_cast<uint16_t>(glyphs[i].cluster + 1)};
    text.glyphs.set(i, g);
    text.spans.note(i, glyphs[i].span, int32_t{glyphs[i].span_offset} - int32_t{glyphs[i].cluster});
  }
  EXPECT_EQ(text.spans.size(), 4u);
  for (size_t i = 0; i < glyphs.size(); i++) {
    EXPECT_EQ(text.span_of(i), glyphs[i].span) << i;
    EXPECT_EQ(text.span_offset_of(i), glyphs[i].span_offset) << i;
  }
}

// The stretches grown one by one, past the one kept in the value, read back alike after a copy, a
// move and an assignment over a longer or shorter list; also from a glyph index so far into a run
// that the value cannot keep its stretch itself.
TEST(TextItem, StretchesSurviveGrowthCopyAndMove) {
  const uint32_t firsts[] = {0, uint32_t{1} << 31, 0xFFFF'FF00};
  const size_t counts[] = {0, 1, 2, 5, 9};
  for (uint32_t first : firsts)
  for (size_t n : counts) {
    SCOPED_TRACE(testing::Message() << first << " " << n);
    auto stretch = [first](size_t i) {
      return GlyphSpan{first + static_cast<uint32_t>(i * 3), static_cast<int32_t>(i) - 2,
                       Span::from_raw(0x0001'0000'0000'0100 + i)};
    };
    GlyphSpans grown;
    std::vector<GlyphSpan> expected;
    for (size_t i = 0; i < n; ++i) {
      grown.push_back(stretch(i));
      expected.push_back(stretch(i));
    }
    ASSERT_EQ(grown.size(), n);
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), expected.begin(), expected.end()));
    GlyphSpans copy = grown;
    EXPECT_EQ(copy, grown);
    EXPECT_EQ(copy, GlyphSpans(expected));
    GlyphSpans moved = std::move(copy);
    EXPECT_EQ(moved, grown);
    GlyphSpans longer{stretch(7), stretch(8), stretch(9)};
    longer = grown;
    EXPECT_EQ(longer, grown);
    GlyphSpans single{stretch(4)};
    single = std::move(moved);
    EXPECT_EQ(single, grown);
    single.clear();
    single.push_back(stretch(1));
    EXPECT_EQ(single, GlyphSpans{stretch(1)});
  }
}

// A run placed in a frame keeps its records and stretches in the item's own block, compact where
// that pays: it reads, hashes and copies as the run it was made from, and a copy taken out to be
// changed leaves the placed run as it was.
TEST(TextItem, RunInAFrameReadsAsTheRunItWasMadeFrom) {
  auto record = [](size_t i, size_t distinct, bool in_order) {
    const auto k = static_cast<uint16_t>(i % distinct);
    const auto start = static_cast<uint16_t>(in_order ? i : 2 * i);
    return TextGlyph{.advance = static_cast<int16_t>(k * 37 - 300), .range = {start, static_cast<uint16_t>(start + 1)},
                     .id = static_cast<uint16_t>(k * 101 + 3)};
  };
  auto stretch = [](size_t i) {
    return GlyphSpan{static_cast<uint32_t>(i * 3), static_cast<int32_t>(i) - 2, Span::from_raw(0x0001'0000'0000'0100 + i)};
  };
  struct Case {
    const char* name;
    size_t count;
    size_t distinct;
    bool in_order;
    size_t stretches;
    bool compact_first;
    bool compact;
  };
  const Case cases[] = {
      {"no glyphs", 0, 1, true, 0, false, false},
      {"a short run, one stretch", 5, 5, true, 1, false, false},
      {"a line of repeated letters, many stretches", 80, 20, true, 5, false, true},
      {"clusters apart", 41, 5, false, 2, false, true},
      {"compact before it is placed", 80, 20, true, 3, true, true},
      {"every record distinct, grown with room to spare", 40, 40, false, 9, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextGlyph> expected;
    TextItem run = item(Abs::pt(10), {});
    for (size_t i = 0; i < c.count; i++) {
      expected.push_back(record(i, c.distinct, c.in_order));
      run.glyphs.push_back(expected.back());
    }
    if (c.compact_first) run.glyphs.compact();
    for (size_t i = 0; i < c.stretches; i++) run.spans.push_back(stretch(i));
    const TextItem made = run;

    for (bool moved : {true, false}) {
      SCOPED_TRACE(moved ? "moved in" : "copied in");
      TextItem source = run;
      FrameItem placed = moved ? FrameItem(std::move(source)) : FrameItem(static_cast<const TextItem&>(source));
      const TextItem& in = *placed.as_text();
      EXPECT_EQ(in.glyphs.is_compact(), c.compact);
      EXPECT_EQ(in.glyphs.keeps_ranges(), !c.in_order && c.count > 0);
      EXPECT_EQ(std::vector<TextGlyph>(in.glyphs.begin(), in.glyphs.end()), expected);
      EXPECT_EQ(in.spans, made.spans);
      for (size_t i = 0; i < c.count; i++) EXPECT_EQ(in.span_of(i), made.span_of(i)) << i;
      EXPECT_EQ(hash128(in), hash128(made));
      EXPECT_EQ(in.width(), made.width());

      // Changed apart from the placed run, which a second item still shares.
      FrameItem shared = placed;
      TextItem out = in;
      if (c.count > 0) out.glyphs.set_advance(0, 9);
      out.glyphs.push_back(record(1, 1, true));
      out.spans.push_back(stretch(c.stretches + 1));
      out.spans.clear();
      EXPECT_EQ(std::vector<TextGlyph>(shared.as_text()->glyphs.begin(), shared.as_text()->glyphs.end()), expected);
      EXPECT_EQ(shared.as_text()->spans, made.spans);
      EXPECT_EQ(hash128(*shared.as_text()), hash128(made));
    }
  }
}

}  // namespace text_item_test
}  // namespace runel
