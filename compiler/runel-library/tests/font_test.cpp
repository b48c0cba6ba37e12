// Fonts from files and collections, their identity, and instances at resolved coordinates.
#include "runel/library/text/font/font.h"

#include <gtest/gtest.h>

#include <thread>

#include "font_fixtures.h"
#include "runel/memo/eviction.h"
#include "runel/utils/hash.h"

namespace runel {
namespace font_test {

using test::font_file;
using test::load_font;

// The parameter is a reference to an array of five characters, so a literal with more or fewer
// than four letters does not compile.
FontTag tag(const char (&text)[5]) { return FontTag{{text[0], text[1], text[2], text[3]}}; }

FontVariant variant(FontStyle style = FontStyle::Normal, uint16_t weight = 400, uint16_t stretch = 1000) {
  return FontVariant{style, FontWeight{weight}, FontStretch{stretch}};
}

// The items keep the order and the duplicates they are given; the tests on overriding values
// depend on both.
FontVariations vars(std::vector<std::pair<FontTag, float>> items) { return FontVariations{std::move(items)}; }

// Feeds the font through the stable hasher by itself, so two results differ only where the fonts'
// own hash input does.
u128 font_hash(const Font& font) {
  StableHasher h;
  font.hash(h);
  return h.finish128();
}

TEST(FontLoading, FilesAndCollectionsYieldTheirFacesThatLoad) {
  std::vector<Font> single = Font::iter(font_file("regular.ttf"));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].info().family, "Test Serif");

  // The collection announces three faces; the middle one has no tables.
  Bytes collection = font_file("collection.ttc");
  std::vector<Font> faces = Font::iter(collection);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].index(), 0u);
  // A face's index is its place in the collection, not in the returned list: skipping face 1
  // leaves the second entry with index 2.
  EXPECT_EQ(faces[1].index(), 2u);
  EXPECT_EQ(faces[1].info().variant.weight.value, 700);
  // Both faces hold the same buffer, so a collection's bytes are not copied for each face.
  EXPECT_TRUE(faces[0].data().ptr_eq(faces[1].data()));
  // Index 1 exists but does not load, while index 3 lies past the three announced faces. The
  // caller gets nothing in both cases.
  EXPECT_FALSE(Font::new_(collection, 1));
  EXPECT_FALSE(Font::new_(collection, 3));

  // Short data starting with "ttcf" counts as one face, which does not parse.
  EXPECT_TRUE(Font::iter(Bytes::from_string("ttcf\0\1\0\0\0\0\0")).empty());
  EXPECT_TRUE(Font::iter(Bytes::from_string("garbage that is no font")).empty());
  EXPECT_FALSE(Font::new_(font_file("regular.ttf"), 1));
  // A collection header that lies about its count.
  std::vector<uint8_t> lying(collection.deref().begin(), collection.deref().end());
  // Bytes 8 to 11 of a collection header hold the number of faces, so this claims 0xFFFFFFFF of
  // them. The walk has to end by the real data and still yield no more than the two faces that
  // load.
  lying[8] = lying[9] = lying[10] = lying[11] = 0xFF;
  EXPECT_TRUE(Font::iter(Bytes(std::move(lying))).size() <= 2u);
}

TEST(FontLoading, IdentityIsTheFileAndTheFace) {
  Bytes collection = font_file("collection.ttc");
  Font first = Font::new_(collection, 0).value();
  // This font comes from a second read of the file into a buffer of its own, so equality and hash
  // must follow the contents and the index rather than the address of the data.
  Font again = Font::new_(font_file("collection.ttc"), 0).value();
  Font other = Font::new_(collection, 2).value();
  EXPECT_EQ(font_hash(first), font_hash(again));
  EXPECT_EQ(first, again);
  EXPECT_NE(font_hash(first), font_hash(other));
  EXPECT_NE(first, other);
  EXPECT_NE(font_hash(first), font_hash(load_font("regular.ttf")));
}

TEST(FontVariationsResolve, StandardAxesFollowTheVariantAndSize) {
  struct Case {
    const char* name;
    std::vector<FontAxis> axes;
    FontVariant variant;
    double size_pt;
    std::vector<std::pair<FontTag, float>> coordinates;
  };
  // Stretch is in thousandths and wdth in percent, so 1250 becomes 125 and is clamped to 100.
  // Italic prefers ital, oblique prefers slnt, and each falls back to the other; slnt goes to
  // whichever end of its range leans, -12 or 10, and a flat range sets nothing. With two wght axes
  // the weight 400 clamps to 300 and then to 500, and the later one stays. Results come as slant,
  // wdth, wght, opsz whatever the order of the axes.
  const Case cases[] = {
      {"stretch beyond wdth", {{tag("wdth"), 75, 100, 100}}, variant(FontStyle::Normal, 400, 1250), 10, {{tag("wdth"), 100}}},
      {"narrow wdth", {{tag("wdth"), 75, 100, 100}}, variant(FontStyle::Normal, 400, 500), 10, {{tag("wdth"), 75}}},
      {"weight beyond wght", {{tag("wght"), 200, 800, 400}}, variant(FontStyle::Normal, 900), 10, {{tag("wght"), 800}}},
      {"opsz in points", {{tag("opsz"), 8, 144, 12}}, variant(), 10, {{tag("opsz"), 10}}},
      {"opsz below", {{tag("opsz"), 8, 144, 12}}, variant(), 6, {{tag("opsz"), 8}}},
      {"flat slnt", {{tag("slnt"), 0, 0, 0}}, variant(FontStyle::Oblique), 10, {}},
      {"slnt up", {{tag("slnt"), 0, 10, 0}}, variant(FontStyle::Italic), 10, {{tag("slnt"), 10}}},
      {"normal sets no slant", {{tag("slnt"), -12, 0, 0}, {tag("ital"), 0, 1, 0}}, variant(), 10, {}},
      {"italic takes ital", {{tag("slnt"), -12, 0, 0}, {tag("ital"), 0, 1, 0}}, variant(FontStyle::Italic), 10, {{tag("ital"), 1}}},
      {"oblique takes slnt", {{tag("ital"), 0, 1, 0}, {tag("slnt"), -12, 0, 0}}, variant(FontStyle::Oblique), 10, {{tag("slnt"), -12}}},
      {"oblique without slnt", {{tag("ital"), 0, 0.5, 0}}, variant(FontStyle::Oblique), 10, {{tag("ital"), 0.5}}},
      {"later axis wins", {{tag("wght"), 100, 300, 200}, {tag("wght"), 500, 600, 500}}, variant(), 10, {{tag("wght"), 500}}},
      {"order", {{tag("opsz"), 8, 144, 12}, {tag("wght"), 100, 900, 400}, {tag("wdth"), 50, 200, 100}, {tag("slnt"), -10, 0, 0}},
       variant(FontStyle::Oblique, 700), 12,
       {{tag("slnt"), -10}, {tag("wdth"), 100}, {tag("wght"), 700}, {tag("opsz"), 12}}},
      {"no axes", {}, variant(FontStyle::Italic, 900, 2000), 99, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FontVariations::resolve(c.axes, c.variant, Abs::pt(c.size_pt)).items, c.coordinates);
  }
  // Chaining only appends the second list to the first, so both wght values survive. The last one
  // wins later, when an instance is built.
  EXPECT_EQ(FontVariations::chain(vars({{tag("wght"), 1}}), vars({{tag("wdth"), 2}, {tag("wght"), 3}})).items,
            (std::vector<std::pair<FontTag, float>>{{tag("wght"), 1}, {tag("wdth"), 2}, {tag("wght"), 3}}));
  EXPECT_TRUE(StandardAxes::knows(tag("opsz")));
  EXPECT_FALSE(StandardAxes::knows(tag("GRAD")));
}

TEST(FontInstances, ExplicitValuesOverrideAndTheLastWins) {
  Font vary = load_font("variable.ttf");
  // The variant asks for weight 700, the explicit 300 replaces it and the explicit 500 replaces
  // that. The result is sorted by tag, where capitals come before small letters, so GRAD leads;
  // wdth 100 comes from the stretch of 1000.
  FontInstance bold = vary.instantiate(variant(FontStyle::Normal, 700), Abs::pt(10),
                                       vars({{tag("wght"), 300}, {tag("wght"), 500}, {tag("GRAD"), 1}}));
  EXPECT_EQ(bold.coordinates().items,
            (std::vector<std::pair<FontTag, float>>{{tag("GRAD"), 1}, {tag("wdth"), 100}, {tag("wght"), 500}}));
  // Same coordinates, other request: the same instance.
  FontInstance same = vary.instantiate(variant(FontStyle::Normal, 500), Abs::pt(30), vars({{tag("GRAD"), 1}}));
  EXPECT_EQ(bold, same);
  // Leaving out GRAD makes another instance although the face has no such axis, because unknown
  // tags stay in the coordinates that tell instances apart.
  EXPECT_NE(bold, vary.instantiate(variant(FontStyle::Normal, 500), Abs::pt(30), {}));
  EXPECT_EQ(bold.font(), vary);
}

TEST(FontInstances, AFontWithoutAxesSharesOneInstance) {
  Font regular = load_font("regular.ttf");
  FontInstance a = regular.instantiate(variant(), Abs::pt(10), {});
  EXPECT_TRUE(a.coordinates().items.empty());
  // Without axes, variant and size resolve to no coordinates, so requests that look very different
  // meet in one instance.
  EXPECT_EQ(a, regular.instantiate(variant(FontStyle::Italic, 900, 500), Abs::pt(72), {}));
  // The font is loaded anew here, so the shared instance is found by the font's equality and not
  // by its handle.
  EXPECT_EQ(a, load_font("regular.ttf").instantiate(variant(), Abs::pt(11), {}));
  EXPECT_NE(a, load_font("bold.ttf").instantiate(variant(), Abs::pt(10), {}));
}

TEST(FontInstances, AnInstanceIsBuiltOnceAndRebuiltEqualAfterEviction) {
  Font vary = load_font("variable.ttf");
  auto request = [&] { return vary.instantiate(variant(FontStyle::Normal, 600), Abs::pt(12), vars({{tag("wdth"), 90}})); };
  FontInstance first = request();
  EXPECT_EQ(request(), first);
  // Eviction drops the memo's entry while the local handle keeps the first instance alive, so the
  // two builds can be compared side by side.
  memo::evict(0);
  FontInstance rebuilt = request();
  // Instances compare by identity: a new build, with the same face, coordinates and metrics.
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(rebuilt.font(), first.font());
  EXPECT_EQ(rebuilt.coordinates().items, first.coordinates().items);
  EXPECT_EQ(rebuilt.metrics().units_per_em, first.metrics().units_per_em);
  EXPECT_EQ(rebuilt.x_advance(1), first.x_advance(1));
  // The rebuilt instance is remembered in its turn, so repeated requests settle on it.
  EXPECT_EQ(request(), rebuilt);
}

TEST(FontInstances, ThreadsRacingForOneRequestShareTheResult) {
  Font vary = load_font("variable.ttf");
  // Both vectors have their full size before a thread starts and each thread writes just its own
  // slot, so the writes need no lock. The stored instances also keep the math constants alive,
  // which lets the addresses be compared after the join.
  std::vector<std::optional<FontInstance>> got(8);
  std::vector<const MathConstants*> math(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); i++) {
    threads.emplace_back([&, i] {
      got[i] = vary.instantiate(variant(FontStyle::Normal, 650), Abs::pt(13), vars({{tag("wdth"), 80}}));
      math[i] = &got[i]->math();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 1; i < got.size(); i++) {
    EXPECT_EQ(*got[i], *got[0]);
    // The constants are first asked for inside the threads, so equal addresses show that the race
    // over building them ends in one shared object.
    EXPECT_EQ(math[i], math[0]);
  }
}

TEST(FontInstances, AdvancesFollowTheCoordinates) {
  Font vary = load_font("variable.ttf");
  FontInstance light = vary.instantiate(variant(), Abs::pt(10), {});
  FontInstance black = vary.instantiate(variant(FontStyle::Normal, 900), Abs::pt(10), {});
  EXPECT_EQ(light.x_advance(1), Em(0.6));
  EXPECT_EQ(black.x_advance(1), Em(0.8));
  EXPECT_EQ(light.x_advance(2), Em(0.25));
  // A glyph id with no advance gives no value, which callers can tell apart from a glyph whose
  // advance is 0.
  EXPECT_EQ(light.x_advance(3), std::nullopt);
  EXPECT_EQ(light.x_advance(65535), std::nullopt);
  // No vertical metrics.
  EXPECT_EQ(light.y_advance(1), std::nullopt);
  // MVAR raises the x-height by 100 units at full weight.
  EXPECT_EQ(light.metrics().x_height, Em(0.5));
  EXPECT_EQ(black.metrics().x_height, Em(0.6));
}

TEST(FontInstances, EdgesMeasureMetricsGlyphsAndFrames) {
  FontInstance instance = load_font("regular.ttf").instantiate(variant(), Abs::pt(10), {});
  Abs size = Abs::pt(10);
  // Both results are distances from the baseline, the top one measured upwards and the bottom one
  // downwards. The descender of -0.2 em at 10 pt is therefore a positive 2 pt.
  auto near = [&](TopEdgeMetric top, BottomEdgeMetric bottom, const TextEdgeBounds& bounds, double top_pt,
                  double bottom_pt) {
    EXPECT_NEAR(instance.top_edge(top, size, bounds).to_pt(), top_pt, 1e-9);
    EXPECT_NEAR(instance.bottom_edge(bottom, size, bounds).to_pt(), bottom_pt, 1e-9);
  };
  near(TopEdgeMetric::Ascender, BottomEdgeMetric::Descender, TextEdgeBounds::zero(), 8, 2);
  near(TopEdgeMetric::CapHeight, BottomEdgeMetric::Baseline, TextEdgeBounds::zero(), 7, 0);
  near(TopEdgeMetric::XHeight, BottomEdgeMetric::Bounds, TextEdgeBounds::zero(), 5, 0);
  // Glyph A's box runs from 0 to 700 units; the space has no outline.
  near(TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::glyph(1), 7, 0);
  near(TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::glyph(2), 0, 0);
  // A frame without a baseline rests on its bottom.
  near(TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::frame(std::nullopt, Abs::pt(12)), 12, 0);
  // A baseline 9 pt below the top of a 12 pt frame leaves 3 pt under it.
  near(TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::frame(Abs::pt(9), Abs::pt(12)), 9, 3);
}

}  // namespace font_test
}  // namespace runel
