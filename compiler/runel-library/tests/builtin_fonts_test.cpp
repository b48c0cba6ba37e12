// The faces built into the program: what each one is, read the way any font is read.
#include "runel/library/text/font/embedded.h"

#include <gtest/gtest.h>

#include "runel/library/text/font/font.h"

namespace runel {
namespace builtin_fonts_test {

// The two lists run in parallel: an index that the book returns is used directly on fonts, so they
// must be filled together and in the same order.
struct Builtin {
  FontBook book;
  std::vector<Font> fonts;
};

// Built on the first call and then shared by the tests. The object is deliberately not deleted, so
// references to its faces stay valid until the program ends.
const Builtin& builtin() {
  static const Builtin* all = [] {
    auto* out = new Builtin();
    for (const Bytes& data : embedded_fonts()) {
      for (Font& font : Font::iter(data)) {
        // The info is read before the font is moved away on the next line; in the other order it
        // would come from a moved-from font.
        out->book.push(font.info());
        out->fonts.push_back(std::move(font));
      }
    }
    return out;
  }();
  return *all;
}

// The built-in face of the family with exactly this style and weight.
const Font& face(std::string_view family, FontStyle style, uint16_t weight) {
  FontVariant variant{style, FontWeight{weight}, FontStretch::normal()};
  std::optional<size_t> index = builtin().book.select(family, variant);
  // An index alone is not enough. The chosen face must have exactly the requested variant, so a
  // merely similar face counts as missing.
  if (!index || builtin().fonts[*index].info().variant != variant) {
    ADD_FAILURE() << "no face " << family << " " << weight;
    // ADD_FAILURE records the failure without leaving the function, and a reference still has to
    // be returned. This fallback needs at least one loaded face.
    return builtin().fonts.front();
  }
  return builtin().fonts[*index];
}

// The runs alternate between uncovered and covered lengths, starting with an uncovered one, so the
// sum takes the odd positions. Runs of 32, 95, 33 and 10 would give 95 + 10 = 105.
size_t covered(const Coverage& coverage) {
  size_t count = 0;
  for (size_t i = 1; i < coverage.runs().size(); i += 2) count += coverage.runs()[i];
  return count;
}

TEST(BuiltinFonts, EachFileIsOneFaceOfTheExpectedFamilyAndVariant) {
  using F = FontFlags;
  struct Case {
    const char* family;  // in lower case
    FontStyle style;
    uint16_t weight;
    uint32_t flags;
  };
  const Case cases[] = {
      {"libertinus serif", FontStyle::Normal, 400, 0},
      {"libertinus serif", FontStyle::Normal, 700, 0},
      {"libertinus serif", FontStyle::Italic, 400, 0},
      {"libertinus serif", FontStyle::Italic, 700, 0},
      {"libertinus serif", FontStyle::Normal, 600, 0},
      {"libertinus serif", FontStyle::Italic, 600, 0},
      {"new computer modern math", FontStyle::Normal, 450, F::kMath},
      {"new computer modern math", FontStyle::Normal, 400, F::kMath},
      {"new computer modern", FontStyle::Normal, 400, F::kMath},
      {"new computer modern", FontStyle::Normal, 700, F::kMath},
      {"new computer modern", FontStyle::Italic, 400, F::kMath},
      {"new computer modern", FontStyle::Italic, 700, F::kMath},
      {"dejavu sans mono", FontStyle::Normal, 700, F::kMonospace},
      {"dejavu sans mono", FontStyle::Italic, 700, F::kMonospace},
      {"dejavu sans mono", FontStyle::Italic, 400, F::kMonospace},
      {"dejavu sans mono", FontStyle::Normal, 400, F::kMonospace},
  };
  // One face per file, and every face is one of the rows.
  EXPECT_EQ(builtin().fonts.size(), embedded_fonts().size());
  EXPECT_EQ(builtin().fonts.size(), std::size(cases));
  // No two rows agree in family, style and weight, so each needs a face of its own. With 16 rows
  // and 16 faces, no face is left without a row.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.weight));
    const FontInfo& info = face(c.family, c.style, c.weight).info();
    // Neither serif bit (their PANOSE says nothing of serifs) nor a variable face among them.
    EXPECT_EQ(info.flags.bits, c.flags);
  }
  // The file order is the book order: Libertinus Serif Regular comes first.
  EXPECT_EQ(builtin().fonts.front(), face("libertinus serif", FontStyle::Normal, 400));
}

// These counts are exact, so a font file that maps more or fewer characters fails here and the
// numbers have to be updated with it.
TEST(BuiltinFonts, CoverageCountsTheMappedCodePoints) {
  EXPECT_EQ(covered(face("libertinus serif", FontStyle::Normal, 400).info().coverage), 2344u);
  EXPECT_EQ(covered(face("dejavu sans mono", FontStyle::Normal, 400).info().coverage), 3322u);
}

TEST(BuiltinFonts, LibertinusSerifMetrics) {
  const Font& font = face("libertinus serif", FontStyle::Normal, 400);
  const FontMetrics& m = font.instantiate(FontVariant{}, Abs::pt(10), FontVariations{}).metrics();
  // The metrics are in em, so the 10pt size does not scale them. The tolerance absorbs
  // floating-point rounding alone.
  auto near = [](Em actual, double expected) { EXPECT_NEAR(actual.get(), expected, 1e-9); };
  near(m.ascender, 0.894);
  near(m.descender, -0.246);
  near(m.cap_height, 0.658);
  near(m.x_height, 0.429);
  near(m.strikethrough.position, 0.257);
  near(m.strikethrough.thickness, 0.04);
  near(m.underline.position, -0.078);
  near(m.underline.thickness, 0.04);
  near(m.overline.position, 0.758);
  near(m.overline.thickness, 0.04);
  // The superscript metrics are optional, so the test stops here before dereferencing an absent
  // one.
  ASSERT_TRUE(m.superscript);
  near(m.superscript->height, 0.6);
  near(m.superscript->vertical_offset, 0.35);
}

TEST(BuiltinFonts, NewComputerModernMathConstants) {
  const Font& font = face("new computer modern math", FontStyle::Normal, 400);
  const MathConstants& math = font.instantiate(FontVariant{}, Abs::pt(10), FontVariations{}).math();
  EXPECT_NEAR(math.axis_height.get(), 0.25, 1e-9);
  EXPECT_NEAR(math.fraction_rule_thickness.get(), 0.04, 1e-9);
  EXPECT_NEAR(math.display_operator_min_height.get(), 1.3, 1e-9);
  // The two script scales are whole percentages and are compared exactly, unlike the em values
  // above.
  EXPECT_EQ(math.script_percent_scale_down, 70);
  EXPECT_EQ(math.script_script_percent_scale_down, 50);
}

TEST(BuiltinFonts, ShareTheProgramsBytes) {
  // Wrapped, not copied: the list hands out the same blocks every time.
  ASSERT_FALSE(embedded_fonts().empty());
  Font first = Font::iter(embedded_fonts()[0]).at(0);
  // ptr_eq asks whether both refer to the same storage, so a copy with equal contents would fail.
  // The second call to embedded_fonts also has to return the same block as the first.
  EXPECT_TRUE(first.data().ptr_eq(embedded_fonts()[0]));
}

}  // namespace builtin_fonts_test
}  // namespace runel
