// The font lookups of layout that need no shaping: a family's font, the math font, hyphens, and
// the coverage of the sub- and superscript features.
#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <vector>

#include "layout_world.h"
#include "runel/layout/font_lookup.h"
#include "runel/layout/shaping.h"
#include "runel/library/text/text_elem.h"

namespace runel::font_lookup_test {

using test_support::LayoutWorld;

// A world whose book lists fonts that never load.
class BrokenFonts final : public World {
 public:
  // Keeps only a reference to the wrapped world, which must outlive this one. The tests pass a
  // temporary BrokenFonts over a LayoutWorld that lives to the end of the test.
  explicit BrokenFonts(const World& inner) : m_inner(inner) {}
  const Library& library() const override { return m_inner.library(); }
  const FontBook& book() const override { return m_inner.book(); }
  FileId main() const override { return m_inner.main(); }
  FileResult<Source> source(FileId id) const override { return m_inner.source(id); }
  FileResult<Bytes> file(FileId id) const override { return m_inner.file(id); }
  // The one override that does not forward. The book still finds a family and gives its index, so
  // a lookup gets past the selection and fails only when it loads the font.
  std::optional<Font> font(size_t) const override { return std::nullopt; }
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override { return m_inner.today(offset); }

 private:
  const World& m_inner;
};

FontFamily family(std::string_view name) { return FontFamily::with_coverage(name, std::nullopt); }

const FontVariant kRegular{FontStyle::Normal, FontWeight{400}, FontStretch{}};

TEST(FontLookup, FamiliesThatAreUnknownRestrictedOrBrokenYieldNothing) {
  LayoutWorld world;
  FontVariations none;
  EXPECT_TRUE(lookup_family_font(world.world(), family("Libertinus Serif"), kRegular, none, Abs::pt(11)));
  EXPECT_FALSE(lookup_family_font(world.world(), family("No Such Family"), kRegular, none, Abs::pt(11)));
  // Family and variant are those of the first expectation, which succeeds, so the failed load
  // alone decides this one.
  EXPECT_FALSE(lookup_family_font(BrokenFonts(world.world()), family("Libertinus Serif"), kRegular, none, Abs::pt(11)));

  // The same restricted family goes through both lookups: text accepts it, math refuses it. The
  // last expectation drops the restriction and keeps the name, which shows that the coverage is
  // the cause and not a missing font.
  FontFamily restricted = FontFamily::with_coverage("New Computer Modern Math", Covers::latin_in_cjk());
  EXPECT_TRUE(lookup_family_font(world.world(), restricted, kRegular, none, Abs::pt(11)));
  EXPECT_FALSE(lookup_math_family_font(world.world(), restricted, kRegular, none, Abs::pt(11)));
  EXPECT_TRUE(lookup_math_family_font(world.world(), family("New Computer Modern Math"), kRegular, none, Abs::pt(11)));
}

// The run starts at byte 4, not 0, so that a hyphen range counted from the run's own start would
// show: "ab" fills bytes 4 to 6, and a hyphen after it starts at 6.
ShapedText base_run(LayoutWorld& world, const Styles& styles, std::string_view text) {
  return shape_text(world.engine(), 4, text, StyleChain(styles), Dir::LTR, Lang::english(), std::nullopt);
}

// The name must be given in lower case. The result is an index into this world's book, empty when
// nothing matches, and means nothing in a world with other fonts.
std::optional<size_t> index_of(const World& world, std::string_view lower_family) {
  return world.book().select(lower_family, kRegular);
}

TEST(HyphenGlyph, HardAndSoftHyphens) {
  LayoutWorld world({"regular.ttf"});
  Styles styles = layout_test::text_styles({"Libertinus Serif"});
  ShapedText base = base_run(world, styles, "ab");
  std::optional<size_t> libertinus = index_of(world.world(), "libertinus serif");

  std::optional<ShapedText> hard = hyphen_glyph(world.world(), libertinus, base, false);
  ASSERT_TRUE(hard);
  EXPECT_EQ(hard->text, "-");
  ASSERT_EQ(hard->glyphs.size(), 1u);
  const ShapedGlyph& glyph = hard->glyphs.as_slice()[0];
  EXPECT_EQ(glyph.range, (ByteRange{6, 7}));
  EXPECT_EQ(glyph.first_char, U'-');
  EXPECT_FALSE(glyph.justifiable);
  EXPECT_TRUE(glyph.break_safe);
  // The advance is compared with the font's own value for the glyph, with no font size multiplied
  // in.
  EXPECT_EQ(glyph.x_advance, glyph.font->x_advance(glyph.glyph_id).value());

  std::optional<ShapedText> soft = hyphen_glyph(world.world(), libertinus, base, true);
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->text, "\u00AD");
  // U+00AD takes two bytes in UTF-8 where "-" takes one, so the range ends at 8 instead of 7.
  EXPECT_EQ(soft->glyphs.as_slice()[0].range, (ByteRange{6, 8}));
  EXPECT_EQ(soft->glyphs.as_slice()[0].first_char, U'\u00AD');
  // The soft hyphen differs in text, range and character but draws the glyph of the hard one.
  EXPECT_EQ(soft->glyphs.as_slice()[0].glyph_id, glyph.glyph_id);

  // A font without "-", no index, a font that fails to load.
  EXPECT_FALSE(hyphen_glyph(world.world(), index_of(world.world(), "test serif"), base, false));
  EXPECT_FALSE(hyphen_glyph(world.world(), std::nullopt, base, false));
  EXPECT_FALSE(hyphen_glyph(BrokenFonts(world.world()), libertinus, base, false));

  // The fallback takes no font index, and its position is passed in: 9 plus two bytes gives 9 to
  // 11, whatever the end of the base run.
  std::optional<ShapedText> fallback = fallback_hyphen(world.world(), base, 9, true);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->glyphs.as_slice()[0].range, (ByteRange{9, 11}));
  // Glyph 0 is the font's missing glyph, so any other id means that the chosen font can draw the
  // hyphen.
  EXPECT_NE(fallback->glyphs.as_slice()[0].glyph_id, 0);
}

TEST(HyphenGlyph, AVariableFontsAdvanceFollowsTheInstance) {
  LayoutWorld world({"variable-hyphen.ttf"});
  std::optional<size_t> index = index_of(world.world(), "test hyphen");
  ASSERT_TRUE(index);
  std::vector<double> advances;
  for (uint16_t weight : {400, 900}) {
    Styles styles = layout_test::text_styles({"Test Hyphen"});
    styles.push(TextElem::set_weight(FontWeight{weight}));
    ShapedText base = base_run(world, styles, "A");
    // The weight is also set on the run's variant directly, so the hyphen's instance can be
    // checked against a known weight whatever shaping stored there.
    base.variant.weight = FontWeight{weight};
    std::optional<ShapedText> hyphen = hyphen_glyph(world.world(), index, base, false);
    ASSERT_TRUE(hyphen);
    advances.push_back(hyphen->glyphs.as_slice()[0].x_advance.get());
  }
  // One font file gives both numbers. An advance read from the default instance would be the same
  // for 400 and 900.
  EXPECT_DOUBLE_EQ(advances[0], 0.3);
  EXPECT_DOUBLE_EQ(advances[1], 0.5);
}

TEST(FeatureCoverage, LookupsThatAreMissingOrPastTheListCoverNothing) {
  LayoutWorld world;
  FontVariations none;
  std::optional<FontInstance> font =
      lookup_family_font(world.world(), family("Libertinus Serif"), kRegular, none, Abs::pt(11));
  ASSERT_TRUE(font);
  hb_face_t* face = font->font().ttf();
  hb_codepoint_t two = 0;
  ASSERT_TRUE(hb_font_get_nominal_glyph(font->ttf(), U'2', &two));

  hb_set_t* lookups = hb_set_create();
  // HarfBuzz reads the feature list up to HB_TAG_NONE. The two null arguments after the table tag
  // stand for all scripts and all languages.
  hb_tag_t sups[] = {HB_TAG('s', 'u', 'p', 's'), HB_TAG_NONE};
  hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, sups, lookups);
  std::vector<unsigned> indices;
  // HB_SET_VALUE_INVALID starts the walk before the first element, and hb_set_next returns false
  // after the last. The indices are copied out before the set is destroyed.
  for (hb_codepoint_t i = HB_SET_VALUE_INVALID; hb_set_next(lookups, &i);) indices.push_back(i);
  hb_set_destroy(lookups);
  ASSERT_FALSE(indices.empty());

  EXPECT_TRUE(feature_covers_glyph(face, indices, static_cast<uint16_t>(two)));
  EXPECT_FALSE(feature_covers_glyph(face, {}, static_cast<uint16_t>(two)));
  // A GSUB table counts its lookups in 16 bits, so 100000 is past the end of the list in any font.
  std::vector<unsigned> past = {100000};
  EXPECT_FALSE(feature_covers_glyph(face, past, static_cast<uint16_t>(two)));
  // The index past the end comes first, so the glyph is found only if the search skips it and goes
  // on.
  past.insert(past.end(), indices.begin(), indices.end());
  EXPECT_TRUE(feature_covers_glyph(face, past, static_cast<uint16_t>(two)));

  // Both texts contain the "2", so the "A" alone makes the second fail: one character without
  // coverage is enough.
  EXPECT_TRUE(script_feature_covers(*font, true, "x2"));
  EXPECT_FALSE(script_feature_covers(*font, true, "A2"));
}

}  // namespace runel::font_lookup_test
