// Shaping with font fallback over the built-in fonts and the small test fonts: font choice,
// clusters, missing glyphs, spacing, tracking, CJK punctuation and sub- and superscripts.
#include <gtest/gtest.h>

#include <hb.h>
#include <unicode/uscript.h>

#include <string>
#include <vector>

#include "inline/shaping_cache.h"
#include "layout_world.h"
#include "runel/layout/font_lookup.h"
#include "runel/layout/shaping.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_internals.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"

namespace runel::shaping_test {

using test_support::LayoutWorld;
using layout_test::text_styles;

// Offsets come in glyph order, which is visual order: a right-to-left run gives descending values,
// such as {5, 3} for two Hebrew letters that start at bytes 3 and 5.
std::vector<size_t> starts(const ShapedText& run) {
  std::vector<size_t> out;
  for (const ShapedGlyph& glyph : run.glyphs.as_slice()) out.push_back(glyph.range.start);
  return out;
}

std::string family_of(const ShapedGlyph& glyph) { return glyph.font->font().info().family; }

// The buffer is zeroed, so the result is a terminated string even if the lookup writes nothing. A
// name longer than 63 characters does not fit.
std::string glyph_name(const ShapedGlyph& glyph) {
  char name[64] = {};
  hb_font_get_glyph_name(glyph.font->ttf(), glyph.glyph_id, name, sizeof name);
  return name;
}

// The second argument of shape_text is the offset added to glyph ranges. It is 0 here, so a range
// indexes directly into the given text. Language defaults to English with no region, which matters
// for the punctuation cases that pass their own.
ShapedText shape(LayoutWorld& world, std::string_view text, const Styles& styles, Dir dir = Dir::LTR,
                 Lang lang = Lang::english(), std::optional<Region> region = std::nullopt) {
  return shape_text(world.engine(), 0, text, StyleChain(styles), dir, lang, region);
}

TEST(Shaping, LigaturesShareOneClusterOfSeveralCharacters) {
  LayoutWorld world;
  ShapedText run = shape(world, "office", text_styles({"Libertinus Serif"}));
  ASSERT_EQ(run.glyphs.size(), 4u);
  // The six letters become four glyphs: o at 0, the ligature over bytes 1 to 4, c at 4 and e at 5.
  // The jump from 1 to 4 shows that the ligature took three letters.
  EXPECT_EQ(starts(run), (std::vector<size_t>{0, 1, 4, 5}));
  EXPECT_EQ(run.glyphs.as_slice()[1].range, (ByteRange{1, 4}));
  EXPECT_EQ(glyph_name(run.glyphs.as_slice()[1]), "f_f_i");
  EXPECT_EQ(run.glyphs.as_slice()[1].first_char, U'f');
  for (const ShapedGlyph& glyph : run.glyphs.as_slice()) EXPECT_EQ(glyph.size, Abs::pt(11));
}

TEST(Shaping, FallbackFindsTheFaceThatCoversTheText) {
  LayoutWorld world;
  // The second argument of text_styles turns fallback on. Libertinus Serif is the only family
  // asked for, so another family in the result must come from the fallback search.
  ShapedText run = shape(world, "\u0627", text_styles({"Libertinus Serif"}, true), Dir::RTL);
  ASSERT_EQ(run.glyphs.size(), 1u);
  EXPECT_EQ(family_of(run.glyphs.as_slice()[0]), "DejaVu Sans Mono");
  // Glyph 0 is the missing glyph, so a nonzero id shows that the fallback face really has the
  // letter and was not merely picked.
  EXPECT_NE(run.glyphs.as_slice()[0].glyph_id, 0);
}

TEST(Shaping, TextNoFaceCoversGetsTheFirstFontsMissingGlyph) {
  LayoutWorld world;
  // The middle character takes three bytes in UTF-8, so it covers 1 to 4 and b starts at 4.
  ShapedText run = shape(world, "a\u4E2Db", text_styles({"Libertinus Serif"}, true));
  ASSERT_EQ(run.glyphs.size(), 3u);
  const ShapedGlyph& missing = run.glyphs.as_slice()[1];
  EXPECT_EQ(missing.glyph_id, 0);
  EXPECT_EQ(missing.range, (ByteRange{1, 4}));
  EXPECT_EQ(family_of(missing), "Libertinus Serif");
  // The advance is that of glyph 0 in the font the record names, so font and width must come from
  // the same face.
  EXPECT_EQ(missing.x_advance, missing.font->x_advance(0).value());
  EXPECT_TRUE(missing.justifiable);
  // The record keeps the script of the character it stands for, although the font has no glyph for
  // it.
  EXPECT_EQ(missing.script, USCRIPT_HAN);
  EXPECT_EQ(starts(run), (std::vector<size_t>{0, 1, 4}));

  // Right to left, the missing records come in reverse order.
  ShapedText rtl = shape(world, "\u4E2D\u6587", text_styles({"Libertinus Serif"}, true), Dir::RTL);
  EXPECT_EQ(starts(rtl), (std::vector<size_t>{3, 0}));
}

TEST(Shaping, NothingToShowGivesNoGlyphs) {
  LayoutWorld world;
  // With the one family unknown there is no font at all, not even one to take a missing glyph
  // from, so the text yields nothing instead of placeholders.
  EXPECT_TRUE(shape(world, "abc", text_styles({"No Such Family"})).glyphs.empty());
  // Here a font is available, but tab, newline, zero width space and word joiner are dropped and
  // do not turn into missing glyphs.
  EXPECT_TRUE(shape(world, "\t\n\u200B\u2060", text_styles({"Libertinus Serif"}, true)).glyphs.empty());
  EXPECT_TRUE(shape(world, "", text_styles({"Libertinus Serif"}, true)).glyphs.empty());
}

TEST(Shaping, AnEmptyRangeYieldsOneEmptyTextItem) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  InlineItems items;
  std::string_view text = "ab";
  std::vector<uint8_t> levels(text.size(), 0);
  // The range 1 to 1 lies inside the text but holds no bytes. The caller still gets an item that
  // carries the range, so it need not treat an empty paragraph part as a special case.
  shape_text_range(items, world.engine(), text, levels, ByteRange{1, 1}, StyleChain(styles));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, (ByteRange{1, 1}));
  // This must be an assertion that stops the test, because the next check dereferences the
  // pointer.
  ASSERT_NE(items[0].second.text(), nullptr);
  EXPECT_TRUE(items[0].second.text()->glyphs.empty());
}

TEST(Shaping, RunsSplitAtLevelAndScriptChanges) {
  LayoutWorld world;
  Styles styles = text_styles({"DejaVu Sans Mono"});
  // "ab ", Hebrew alef bet (right to left), " cd".
  std::string text = "ab \u05D0\u05D1 cd";
  // Levels hold one entry per byte of the text, not one per character, so the array has the length
  // of the UTF-8 string.
  std::vector<uint8_t> levels(text.size(), 0);
  // Each Hebrew letter takes two bytes, so the pair fills bytes 3 to 7. An odd level means right
  // to left; the spaces on both sides stay at level 0 and go with the Latin runs.
  for (size_t i = 3; i < 7; ++i) levels[i] = 1;
  InlineItems items;
  shape_text_range(items, world.engine(), text, levels, ByteRange{0, text.size()}, StyleChain(styles));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].first, (ByteRange{0, 3}));
  EXPECT_EQ(items[1].first, (ByteRange{3, 7}));
  EXPECT_EQ(items[1].second.text()->dir, Dir::RTL);
  // Bet at byte 5 comes first since glyphs are in visual order. The offsets count from the start
  // of the whole text, not of the run, or they would read 2 and 0.
  EXPECT_EQ(starts(*items[1].second.text()), (std::vector<size_t>{5, 3}));
  EXPECT_EQ(items[2].first, (ByteRange{7, text.size()}));

  // Latin then Greek at one level: two runs; the space between joins the first.
  InlineItems scripts;
  std::string mixed = "ab \u03B1\u03B2";
  std::vector<uint8_t> flat(mixed.size(), 0);
  shape_text_range(scripts, world.engine(), mixed, flat, ByteRange{0, mixed.size()}, StyleChain(styles));
  ASSERT_EQ(scripts.size(), 2u);
  // A space has no script of its own, so it does not end the Latin run: "ab " covers 0 to 3 and
  // the Greek run starts at byte 3.
  EXPECT_EQ(scripts[0].first, (ByteRange{0, 3}));
}

TEST(Shaping, NoBreakSpaceIsAsWideAsASpaceAndTakesWordSpacing) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  ShapedText plain = shape(world, "A B", styles);
  ShapedText nbsp = shape(world, "A\u00A0B", styles);
  ASSERT_EQ(nbsp.glyphs.size(), 3u);
  EXPECT_EQ(nbsp.glyphs.as_slice()[1].x_advance, plain.glyphs.as_slice()[1].x_advance);
  EXPECT_TRUE(nbsp.glyphs.as_slice()[1].justifiable);

  Styles wide = styles;
  // Word spacing is relative to the font's space: 200 percent of it plus a fixed 1.1pt.
  wide.push(TextElem::set_spacing(Rel<Length>(Ratio(2.0), Length{Abs::pt(1.1), Em::zero()})));
  ShapedText spaced = shape(world, "A\u00A0B", wide);
  // At the text size of 11pt, 1.1pt is 0.1 em, so a space of width w becomes 2w + 0.1 em. The
  // no-break space must follow the same rule as a plain one.
  Em expected = plain.glyphs.as_slice()[1].x_advance * 2.0 + Em(0.1);
  EXPECT_NEAR(spaced.glyphs.as_slice()[1].x_advance.get(), expected.get(), 1e-9);
}

TEST(Shaping, TrackingSkipsTheLastGlyphAndTheInsideOfAClusters) {
  LayoutWorld world;
  Styles styles = text_styles({"DejaVu Sans Mono"});
  // "q" with a combining acute accent has no precomposed form: two glyphs of one cluster.
  std::string_view text = "aq\u0301b";
  ShapedText plain = shape(world, text, styles);
  Styles tracked = styles;
  // At 11pt the 1.1pt of tracking is 0.1 em, the amount looked for in the differences below.
  tracked.push(TextElem::set_tracking(Length{Abs::pt(1.1), Em::zero()}));
  ShapedText run = shape(world, text, tracked);
  ASSERT_EQ(run.glyphs.size(), 4u);
  // The q and its accent share the range 1 to 4. Equal ranges are what marks glyphs as belonging
  // to one cluster.
  ASSERT_EQ(run.glyphs.as_slice()[1].range, run.glyphs.as_slice()[2].range);
  std::vector<double> added;
  for (size_t i = 0; i < 4; ++i) {
    added.push_back((run.glyphs.as_slice()[i].x_advance - plain.glyphs.as_slice()[i].x_advance).get());
  }
  // The a ends its cluster and is not last, so it gets the full 0.1 em.
  EXPECT_NEAR(added[0], 0.1, 1e-9);
  // The q gets nothing, as space here would pull the accent away from its letter. The accent ends
  // the cluster and takes the 0.1 em in its place.
  EXPECT_NEAR(added[1], 0.0, 1e-9);
  EXPECT_NEAR(added[2], 0.1, 1e-9);
  // The b is the last glyph of the text, so no tracking trails behind it.
  EXPECT_NEAR(added[3], 0.0, 1e-9);
}

TEST(Shaping, ACoverageRestrictionPassesItsCharactersOn) {
  LayoutWorld world;
  FontList list;
  // The pattern lets this family take any character but b, even though the font has a glyph for b.
  list.families.push_back(FontFamily::with_coverage("Libertinus Serif", Covers{Regex::compile("[^b]").value()}));
  list.families.push_back(FontFamily::with_coverage("DejaVu Sans Mono", std::nullopt));
  Styles styles;
  styles.push(TextElem::set_font(std::move(list)));
  // With fallback off, b can reach DejaVu Sans Mono only through the family list, so the result
  // shows that the list itself is walked on.
  styles.push(TextElem::set_fallback(false));
  ShapedText run = shape(world, "abc", styles);
  ASSERT_EQ(run.glyphs.size(), 3u);
  EXPECT_EQ(family_of(run.glyphs.as_slice()[0]), "Libertinus Serif");
  EXPECT_EQ(family_of(run.glyphs.as_slice()[1]), "DejaVu Sans Mono");
  EXPECT_EQ(family_of(run.glyphs.as_slice()[2]), "Libertinus Serif");
  // The text is cut into three pieces for two fonts, yet the glyphs come back in text order with
  // offsets into the whole string.
  EXPECT_EQ(starts(run), (std::vector<size_t>{0, 1, 2}));
}

// The advance of the font's missing glyph, which the CJK cases below are set in.
Em missing_width(LayoutWorld& world) {
  // Libertinus Serif has no glyph for this character, and with one family named the record keeps
  // that font, so there is one glyph to index.
  return shape(world, "\u4E2D", text_styles({"Libertinus Serif"})).glyphs.as_slice()[0].x_advance;
}

TEST(Shaping, AdjacentCjkPunctuationIsCompressed) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  // The punctuation below gets this same advance w, so halves and quarters of it can be compared
  // exactly.
  Em w = missing_width(world);

  ShapedText stops = shape(world, "\u3002\u3002", styles);
  // A full stop has its ink on the left and blank space on the right. Between two stops the first
  // gives up that blank half, and its right side then has nothing left to shrink, so the same
  // space is not taken twice.
  EXPECT_EQ(stops.glyphs.as_slice()[0].x_advance, w / 2.0);
  EXPECT_EQ(stops.glyphs.as_slice()[0].adjustability.shrinkability.second, Em::zero());
  EXPECT_EQ(stops.glyphs.as_slice()[1].x_advance, w);
  // The last stop has no neighbour after it and keeps its full width, but may still shrink by w /
  // 2 on the right when a line is justified.
  EXPECT_EQ(stops.glyphs.as_slice()[1].adjustability.shrinkability.second, w / 2.0);

  ShapedText brackets = shape(world, "\u300C\u300C", styles);
  EXPECT_EQ(brackets.glyphs.as_slice()[0].x_advance, w);
  EXPECT_EQ(brackets.glyphs.as_slice()[1].x_advance, w / 2.0);
  // An opening bracket has its blank half on the left. Cutting the advance alone would leave the
  // ink where it was, outside the narrowed glyph, so the glyph also moves left by w / 2.
  EXPECT_EQ(brackets.glyphs.as_slice()[1].x_offset, -(w / 2.0));
  EXPECT_EQ(brackets.glyphs.as_slice()[1].adjustability.shrinkability.first, Em::zero());

  // In Traditional Chinese of Taiwan the stop sits in the middle of its square. There is no blank
  // half to cut, so both keep width w and may shrink by w / 4 on each side.
  ShapedText taiwan = shape(world, "\u3002\u3002", styles, Dir::LTR, Lang::parse("zh").value(),
                            Region::parse("TW").value());
  for (const ShapedGlyph& glyph : taiwan.glyphs.as_slice()) {
    EXPECT_EQ(glyph.x_advance, w);
    EXPECT_EQ(glyph.adjustability.shrinkability, std::make_pair(w / 4.0, w / 4.0));
  }
}

TEST(Shaping, CjkPunctuationClasses) {
  Em one = Em::one();
  EXPECT_TRUE(is_left_aligned_cjk_punct(U'\uFF01', CjkPunctuationStyle::Default, one, Em::zero()));
  // The same mark changes class with the style: the fullwidth exclamation mark is left aligned by
  // default but not in Japanese.
  EXPECT_FALSE(is_left_aligned_cjk_punct(U'\uFF01', CjkPunctuationStyle::Japanese, one, Em::zero()));
  EXPECT_FALSE(is_left_aligned_cjk_punct(U'\u3002', CjkPunctuationStyle::TaiwanHongKong, one, Em::zero()));
  // Latin and CJK text share the code points of curly quotes, so width tells them apart. An
  // advance of 0.5 em counts as a full square when the last argument adds another 0.5 em, and not
  // when it adds zero.
  EXPECT_TRUE(is_left_aligned_cjk_punct(U'\u201D', CjkPunctuationStyle::Default, Em(0.5), Em(0.5)));
  EXPECT_FALSE(is_left_aligned_cjk_punct(U'\u201D', CjkPunctuationStyle::Default, Em(0.5), Em::zero()));
  EXPECT_TRUE(is_right_aligned_cjk_punct(U'\u201C', one));
  // The opening quote follows the same idea: at one em it is CJK punctuation, at 0.4 em a Latin
  // quote.
  EXPECT_FALSE(is_right_aligned_cjk_punct(U'\u201C', Em(0.4)));
  EXPECT_TRUE(is_centered_cjk_punct(U'\u3002', CjkPunctuationStyle::TaiwanHongKong));
  EXPECT_FALSE(is_centered_cjk_punct(U'\u3002', CjkPunctuationStyle::Default));
  EXPECT_EQ(cjk_punctuation_style(Lang::parse("zh").value(), Region::parse("HK").value()),
            CjkPunctuationStyle::TaiwanHongKong);
  EXPECT_EQ(cjk_punctuation_style(Lang::parse("zh").value(), Region::parse("CN").value()),
            CjkPunctuationStyle::Default);
  // Japanese is recognised by language alone, while for Chinese the region decides between the two
  // styles.
  EXPECT_EQ(cjk_punctuation_style(Lang::parse("ja").value(), std::nullopt), CjkPunctuationStyle::Japanese);
}

TEST(Shaping, SpacesStretchAndShrinkWithinTheJustificationLimits) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  ShapedText run = shape(world, "a b", styles);
  const ShapedGlyph& space = run.glyphs.as_slice()[1];
  Em w = space.x_advance;
  // The second member of each pair is the right side of the glyph. A space of width w may grow by
  // w / 2 and shrink by w / 3: for 0.25 em that is 0.125 em and about 0.083 em.
  EXPECT_NEAR(space.adjustability.stretchability.second.get(), (w * 0.5).get(), 1e-12);
  EXPECT_NEAR(space.adjustability.shrinkability.second.get(), (w * (1.0 / 3.0)).get(), 1e-12);
  // Letters take nothing without tracking limits.
  EXPECT_EQ(run.glyphs.as_slice()[0].adjustability, Adjustability{});
}

// The styles are taken by value, so the settings are pushed onto a copy and the caller's base can
// be reused for the plain run.
Styles scripted(Styles styles, ShiftSettings shift) {
  styles.push(TextElem::set_shift_settings(shift));
  return styles;
}

TEST(Shaping, SuperscriptsUseTheFontsGlyphsOrAreSynthesised) {
  // The extra font is needed for the family "Bare" used further down.
  LayoutWorld world({"no-os2-post.ttf"});
  Styles libertinus = text_styles({"Libertinus Serif"});
  // Typographic asks for the font's own superscript glyphs first. With shift and size left empty,
  // a synthesised script takes both from the font.
  ShiftSettings super{.typographic = true, .shift = std::nullopt, .size = std::nullopt, .kind = ScriptKind::Super};

  // The font's "sups" covers digits and small letters: its own glyphs at the full size.
  ShapedText plain = shape(world, "x2", libertinus);
  ShapedText own = shape(world, "x2", scripted(libertinus, super));
  ASSERT_EQ(own.glyphs.size(), 2u);
  // The same text without the setting gives the ordinary 2, so a different id shows that the
  // font's feature was applied.
  EXPECT_NE(own.glyphs.as_slice()[1].glyph_id, plain.glyphs.as_slice()[1].glyph_id);
  EXPECT_EQ(own.glyphs.as_slice()[1].size, Abs::pt(11));
  EXPECT_EQ(own.glyphs.as_slice()[1].y_offset, Em::zero());

  // A capital is not covered, so the whole segment is synthesised from the font's OS/2.
  ShapedText synthesised = shape(world, "A2", scripted(libertinus, super));
  const FontMetrics& metrics = synthesised.glyphs.as_slice()[0].font->metrics();
  ASSERT_TRUE(metrics.superscript.has_value());
  // The loop covers the 2 as well: though the font has a superscript 2, it is scaled and raised
  // like the A, so the segment keeps one look.
  for (const ShapedGlyph& glyph : synthesised.glyphs.as_slice()) {
    EXPECT_NEAR(glyph.size.to_pt(), 11 * metrics.superscript->height.get(), 1e-9);
    EXPECT_EQ(glyph.y_offset, metrics.superscript->vertical_offset);
  }
  // Pins the font's own values, so that the comparisons above do not hold by accident with zeros.
  // A height of 0.6 turns 11pt into about 6.6pt.
  EXPECT_NEAR(metrics.superscript->height.get(), 0.6, 0.01);
  EXPECT_NEAR(metrics.superscript->vertical_offset.get(), 0.35, 0.01);

  // Without OS/2: the defaults.
  ShapedText bare = shape(world, "A", scripted(text_styles({"Bare"}), super));
  ASSERT_EQ(bare.glyphs.size(), 1u);
  EXPECT_NEAR(bare.glyphs.as_slice()[0].size.to_pt(), 11 * 0.6, 1e-9);
  // The default raise of 0.5 em differs from the 0.35 em of Libertinus Serif, which tells the two
  // sources apart.
  EXPECT_EQ(bare.glyphs.as_slice()[0].y_offset, Em(0.5));

  // Explicit shift and size win over the metrics.
  ShiftSettings given{.typographic = false, .shift = Em(-0.3), .size = Em(0.5), .kind = ScriptKind::Sub};
  ShapedText sub = shape(world, "A", scripted(text_styles({"Bare"}), given));
  EXPECT_NEAR(sub.glyphs.as_slice()[0].size.to_pt(), 5.5, 1e-9);
  EXPECT_EQ(sub.glyphs.as_slice()[0].y_offset, Em(-0.3));
}

TEST(MissingGlyph, RangeAndJustifiability) {
  LayoutWorld world;
  // The font is copied out because the shaped text is a temporary that ends with this statement.
  FontInstance font = *shape(world, "a", text_styles({"Libertinus Serif"})).glyphs.as_slice()[0].font;
  struct Case {
    char32_t c;
    ByteRange range;
    bool justifiable;
  };
  // Ranges start at 7 + 3 = 10, the two offsets passed below, and end after the character's UTF-8
  // length: 1 byte for a, 2 for the middle dot, 3 for the Han character and 4 for the emoji. Han,
  // the middle dot and the space may take justification space; the letter and the emoji may not.
  for (const Case& c : {Case{U'a', {10, 11}, false}, Case{U'\u4E2D', {10, 13}, true}, Case{U'\u00B7', {10, 12}, true},
                        Case{U' ', {10, 11}, true}, Case{U'\U0001F600', {10, 14}, false}}) {
    std::vector<ShapedGlyph> glyphs;
    push_missing_glyph(glyphs, 7, 3, c.c, font, Abs::pt(11), Em(0.5));
    ASSERT_EQ(glyphs.size(), 1u);
    // The code point is printed as a number so that a failure names its case.
    EXPECT_EQ(glyphs[0].range, c.range) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(glyphs[0].justifiable, c.justifiable) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(glyphs[0].glyph_id, 0);
    EXPECT_TRUE(glyphs[0].break_safe);
  }
}

TEST(Glyphs, BorrowedListsAreCopiedBeforeAChange) {
  LayoutWorld world;
  ShapedText run = shape(world, "abc", text_styles({"Libertinus Serif"}));
  Glyphs borrowed = Glyphs::from_slice(run.glyphs.as_slice(), run.glyphs.fonts());
  // The window is a half-open range of glyph indices: 1 to 3 leaves b and c, and index 0 of the
  // list is now the b. Narrowing does not need a copy, so the list stays borrowed.
  borrowed.set_window(1, 3);
  EXPECT_TRUE(borrowed.is_borrowed());
  ASSERT_EQ(borrowed.size(), 2u);
  EXPECT_EQ(borrowed.as_slice()[0].range.start, 1u);
  // Asking for mutable access is what makes the list its own copy. The index still counts from the
  // window's start, so this changes the b.
  borrowed.to_mut()[0].x_advance = Em(7);
  EXPECT_FALSE(borrowed.is_borrowed());
  EXPECT_EQ(borrowed.as_slice()[0].x_advance, Em(7));
  // The source list must keep its old advance, since other holders may still read the same glyphs.
  EXPECT_NE(run.glyphs.as_slice()[1].x_advance, Em(7));
}

}  // namespace runel::shaping_test

namespace runel::shaping_test {

TEST(Shaping, AnyTextShapesWithinItsRange) {
  LayoutWorld world;
  std::string long_word(1 << 20, 'a');
  // The inputs are invisible characters only, combining marks without a base letter, several
  // scripts with an emoji, code points few fonts cover, and one very long word.
  for (std::string_view text : {std::string_view("\u200B\u200D\uFEFF"), std::string_view("\u0301\u0308"),
                                std::string_view("a\u05D0\u0627\u4E2D b\u0301 \U0001F600\u3002"),
                                std::string_view("\U000E0001\U0010FFFD\uFFFF"), std::string_view(long_word)}) {
    for (bool fallback : {false, true}) {
      Styles styles = text_styles({"Libertinus Serif"}, fallback);
      std::vector<uint8_t> levels(text.size(), 0);
      // Directions change every other byte, except in the long word: one run of a megabyte.
      if (text.size() < 100) {
        // Levels change even inside the bytes of one character. The runs must still tile the text,
        // as the checks below demand.
        for (size_t i = 0; i < levels.size(); i += 2) levels[i] = 1;
      }
      InlineItems items;
      shape_text_range(items, world.engine(), text, levels, ByteRange{0, text.size()}, StyleChain(styles));
      ASSERT_FALSE(items.empty());
      size_t covered = 0;
      for (const auto& [range, item] : items) {
        // Each item has to start where the one before it ended. Together with the check after the
        // loop this shows that the items cover the text in order, without a gap or overlap.
        EXPECT_EQ(range.start, covered);
        covered = range.end;
        for (const ShapedGlyph& glyph : item.text()->glyphs.as_slice()) {
          // Holds for either direction: glyph order may run backwards within an item, but no
          // cluster may reach into a neighbouring item.
          EXPECT_LE(range.start, glyph.range.start);
          EXPECT_LE(glyph.range.end, range.end);
        }
      }
      EXPECT_EQ(covered, text.size());
    }
  }
}

}  // namespace runel::shaping_test

namespace runel::shaping_test {

// Misses of the shaped segment memo so far in this process.
uint64_t segment_misses() {
  uint64_t out = 0;
  // The callback takes its state through the context pointer, so the lambda captures nothing and
  // the count is written through the address of out. It stays 0 if no cache has that name.
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* context) {
        if (cache.name() == "shaped_segment") *static_cast<uint64_t*>(context) = cache.misses();
      },
      &out);
  return out;
}

// A grid measures and lays out each cell more than once, a later iteration its paragraphs again:
// a segment is shaped once, and a copy at another offset or under other settings is told apart.
TEST(Shaping, RepeatedSegmentsAreShapedOnce) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  // Clears what earlier tests may have left behind. Otherwise the first call could already hit and
  // count no miss.
  memo::evict(0);
  // The count runs for the whole process, so the test works with differences and not with absolute
  // values.
  uint64_t before = segment_misses();
  ShapedText first = shape(world, "office 7", styles);
  uint64_t once = segment_misses() - before;
  ASSERT_GE(once, 1u);
  ShapedText again = shape(world, "office 7", styles);
  // Same text at offset 10. It must hit the memo as well, so a stored segment cannot depend on
  // where it stands in the paragraph.
  ShapedText moved = shape_text(world.engine(), 10, "office 7", StyleChain(styles), Dir::LTR, Lang::english(),
                                std::nullopt);
  // Compared with the first call's own count and not with 1, because a text may be shaped in more
  // than one step.
  EXPECT_EQ(segment_misses() - before, once);
  ASSERT_EQ(again.glyphs.size(), first.glyphs.size());
  ASSERT_EQ(moved.glyphs.size(), first.glyphs.size());
  for (size_t i = 0; i < first.glyphs.size(); i++) {
    const ShapedGlyph& a = first.glyphs.as_slice()[i];
    EXPECT_EQ(again.glyphs.as_slice()[i].glyph_id, a.glyph_id);
    EXPECT_EQ(again.glyphs.as_slice()[i].x_advance, a.x_advance);
    EXPECT_EQ(again.glyphs.as_slice()[i].range, a.range);
    // Ranges are moved to the new offset: the ligature at 1 to 4 in the first run is at 11 to 14
    // here.
    EXPECT_EQ(moved.glyphs.as_slice()[i].range, (ByteRange{a.range.start + 10, a.range.end + 10}));
  }
  EXPECT_EQ(glyph_name(again.glyphs.as_slice()[1]), "f_f_i");

  // Another text, direction or feature list is shaped anew.
  shape(world, "office 8", styles);
  EXPECT_GT(segment_misses() - before, once);
  // A new baseline is taken before each change, so that a miss from the previous step cannot pass
  // for a miss of this one.
  uint64_t texts = segment_misses();
  shape(world, "office 7", styles, Dir::RTL);
  EXPECT_GT(segment_misses(), texts);
  Styles no_ligatures = text_styles({"Libertinus Serif"});
  no_ligatures.push(TextElem::set_ligatures(false));
  uint64_t directions = segment_misses();
  ShapedText apart = shape(world, "office 7", no_ligatures);
  EXPECT_GT(segment_misses(), directions);
  // With the ligature, "office 7" takes six glyphs: o, the ligature, c, e, the space and 7.
  // Without it the letters stand apart and the count goes up. A stale hit would return six again.
  EXPECT_GT(apart.glyphs.size(), first.glyphs.size());
}

// What shaping reads of a run's settings, spelled out.
std::string describe(const RunStyle& style) {
  // Two styles are compared through this string, so a setting that is not written here goes
  // unchecked. Numbers are printed with six decimals; smaller differences do not show.
  std::string out = std::to_string(style.size.to_pt()) + "pt w" + std::to_string(style.variant.weight.value);
  for (const hb_feature_t& f : style.features) out += " " + std::to_string(f.tag) + "=" + std::to_string(f.value);
  out += " track " + std::to_string(style.tracking.get()) + " space " + std::to_string(style.spacing_ratio) + "+" +
         std::to_string(style.spacing_abs.get());
  out += " lang " + std::string(style.lang.as_str()) + " " + std::string(style.language.as_str());
  out += style.fallback ? " fallback" : "";
  out += style.shift ? " shifted" : "";
  if (style.limits.tracking) out += " limits " + std::to_string(style.limits.tracking->max.abs.to_pt());
  // Walking the families advances the iterator, so the loop works on a copy and leaves the style
  // as it was.
  FontFamilies families = style.families;
  while (const FontFamily* family = families.next()) out += " [" + std::string(family->as_str()) + "]";
  return out;
}

TEST(Shaping, RunSettingsComeFromWhatTheChainHolds) {
  LayoutWorld world;
  Styles base = text_styles({"Libertinus Serif"});
  Styles mono = text_styles({"DejaVu Sans Mono"});
  // Each variant is the base plus one setting, so a cache that overlooks that setting would hand
  // out the style of another chain.
  Styles ten = base, twenty = base, no_ligatures = base, script = base, german = base, tracked = base, limited = base;
  ten.push(TextElem::set_size(TextSize{Abs::pt(10)}));
  twenty.push(TextElem::set_size(TextSize{Abs::pt(20)}));
  no_ligatures.push(TextElem::set_ligatures(false));
  script.push(EquationElem::set_size(MathSize::Script));
  german.push(TextElem::set_lang(Lang::parse("de").release_value()));
  tracked.push(TextElem::set_tracking(Length(Em(0.1))));
  JustificationLimits limits = JustificationLimits::default_();
  limits.tracking = Limits<Length>{Length(Abs::pt(-1)), Length(Abs::pt(2))};
  limited.push(ParElem::set_justification_limits(limits));
  // The same entry in ems under different outer sizes; an entry of no text setting on top.
  Styles double_size = Styles::from(TextElem::set_size(TextSize{Length(Em(2.0))}));
  // Shaping does not read whether a block may break, so this entry must not change the resolved
  // settings or the key.
  Styles unrelated = Styles::from(BlockElem::set_breakable(false));
  StyleChain ten_chain(ten), twenty_chain(twenty), tracked_chain(tracked);
  StyleChain ten_double = ten_chain.chain(double_size);
  StyleChain twenty_double = twenty_chain.chain(double_size);
  StyleChain twenty_tracked = twenty_chain.chain(tracked);
  StyleChain tracked_double = tracked_chain.chain(double_size);
  StyleChain base_chain(base);
  StyleChain base_unrelated = base_chain.chain(unrelated);

  // The base stands first and last, so it is also met again within a round, after many other
  // settings have passed through the cache.
  std::vector<StyleChain> chains = {StyleChain(base), StyleChain(mono), ten_chain, twenty_chain,
                                    StyleChain(no_ligatures), StyleChain(script), StyleChain(german), tracked_chain,
                                    StyleChain(limited), ten_double, twenty_double, twenty_tracked, tracked_double,
                                    base_unrelated, StyleChain(base)};
  // Twice over, so that the second round meets every chain's settings already resolved.
  ShapingCache cache(world.engine().world);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < chains.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", chain " << i);
      // The uncached resolution is the reference; whatever the cache has seen before, it must give
      // the same settings.
      EXPECT_EQ(describe(cache.style(chains[i])), describe(RunStyle::resolve(chains[i])));
    }
  }
  // The size is printed first, as "20.000000pt", so four characters are enough. The check against
  // fixed numbers is needed because the loop would not notice if cached and direct resolution were
  // wrong in the same way.
  EXPECT_EQ(describe(cache.style(ten_double)).substr(0, 4), "20.0");
  EXPECT_EQ(describe(cache.style(twenty_double)).substr(0, 4), "40.0");
  // Equal keys let chains share one entry when they differ in settings that shaping ignores. The
  // next line is the other half of the rule: the same inner entry under different outer sizes
  // needs different keys.
  EXPECT_EQ(RunStyle::key(base_unrelated), RunStyle::key(StyleChain(base)));
  EXPECT_NE(RunStyle::key(ten_double), RunStyle::key(twenty_double));
}

}  // namespace runel::shaping_test
