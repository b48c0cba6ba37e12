// Font-wide metrics and math constants, with their fallbacks for missing and cut tables; and the
// bounds-checked table reader underneath.
#include "runel/library/text/font/metrics.h"

#include <gtest/gtest.h>

#include "font_fixtures.h"
#include "text/font/sfnt.h"

namespace runel {
namespace font_metrics_test {

using test::load_font;

// Every instance here is resolved at weight 400, normal width and 10 pt with no explicit
// variations. The expected numbers are in em, so the 10 pt size does not scale them.
FontInstance instance_of(const std::string& name) {
  return load_font(name).instantiate(FontVariant{FontStyle::Normal, FontWeight{400}, FontStretch{1000}}, Abs::pt(10), {});
}

void expect_em(Em got, double want) { EXPECT_NEAR(got.get(), want, 1e-12); }

// With 1000 units per em an expected 0.8 stands for 800 font units. The exact comparisons on the
// line and script metrics need the reader to divide units by the em size and do no further
// arithmetic on them.
TEST(FontMetricsReading, OS2AndPostGiveEveryLine) {
  const FontMetrics& m = instance_of("regular.ttf").metrics();
  EXPECT_EQ(m.units_per_em, 1000);
  expect_em(m.ascender, 0.8);
  expect_em(m.descender, -0.2);
  expect_em(m.cap_height, 0.7);
  expect_em(m.x_height, 0.5);
  EXPECT_EQ(m.strikethrough, (LineMetrics{Em(0.3), Em(0.05)}));
  EXPECT_EQ(m.underline, (LineMetrics{Em(-0.1), Em(0.04)}));
  // The overline is derived: it sits 0.1 em above the cap height (0.7 + 0.1 = 0.8) and borrows the
  // underline's thickness, 0.04.
  expect_em(m.overline.position, 0.8);
  expect_em(m.overline.thickness, 0.04);
  ASSERT_TRUE(m.subscript && m.superscript);
  EXPECT_EQ(*m.subscript, (ScriptMetrics{Em(0.65), Em(0.6), Em(0.01), Em(-0.075)}));
  EXPECT_EQ(*m.superscript, (ScriptMetrics{Em(0.65), Em(0.6), Em(0.02), Em(0.35)}));
}

TEST(FontMetricsReading, MissingTablesTakeTheirFallbacks) {
  // No OS/2 and no post: hhea's ascender and descender, the fixed lines, no script metrics.
  const FontMetrics& bare = instance_of("no-os2-post.ttf").metrics();
  expect_em(bare.ascender, 0.9);
  expect_em(bare.descender, -0.3);
  // Both heights fall back to the ascender, 0.9, so the overline below lands at 0.9 + 0.1 = 1.0.
  expect_em(bare.cap_height, 0.9);
  expect_em(bare.x_height, 0.9);
  EXPECT_EQ(bare.strikethrough, (LineMetrics{Em(0.25), Em(0.06)}));
  EXPECT_EQ(bare.underline, (LineMetrics{Em(-0.2), Em(0.06)}));
  expect_em(bare.overline.position, 1.0);
  expect_em(bare.overline.thickness, 0.06);
  EXPECT_FALSE(bare.subscript);
  EXPECT_FALSE(bare.superscript);

  // OS/2 version 1 has no cap height or x-height.
  const FontMetrics& old = instance_of("os2-v1.ttf").metrics();
  expect_em(old.cap_height, 0.8);
  expect_em(old.x_height, 0.8);
}

TEST(MathConstantsReading, WithoutMathTheyDeriveFromTheMetrics) {
  const MathConstants& bare = instance_of("no-os2-post.ttf").math();
  // No space glyph.
  expect_em(bare.space_width, 5.0 / 18.0);
  // The shifts are fixed defaults here, because this font has no script metrics to take them from.
  // For regular.ttf below they are the vertical offsets of its subscript and superscript, -0.075
  // and 0.35.
  expect_em(bare.subscript_shift_down, -0.2);
  expect_em(bare.superscript_shift_up, 0.5);
  // The axis lies at half the x-height, 0.9 / 2. The display radical gap is a quarter of the
  // x-height plus the 0.06 line thickness, 0.285 in all.
  expect_em(bare.axis_height, 0.45);
  expect_em(bare.radical_display_style_vertical_gap, 0.9 * 0.25 + 0.06);
  EXPECT_EQ(bare.script_percent_scale_down, 70);
  EXPECT_EQ(bare.script_script_percent_scale_down, 50);
  EXPECT_EQ(bare.radical_degree_bottom_raise, 0.6);

  FontInstance regular = instance_of("regular.ttf");
  const MathConstants& derived = regular.math();
  // The constants are built once per instance, so a second call returns the same object and
  // references to it stay good while the instance lives.
  EXPECT_EQ(&derived, &regular.math());
  expect_em(derived.space_width, 0.25);
  expect_em(derived.subscript_shift_down, -0.075);
  expect_em(derived.superscript_shift_up, 0.35);
  // Seven times the underline's thickness of 0.04 gives 0.28.
  expect_em(derived.stack_display_style_gap_min, 0.04 * 7);
  expect_em(derived.flattened_accent_base_height, 0.7);
}

TEST(MathConstantsReading, TheTableGivesThemAndCutFieldsReadZero) {
  // CambriaMath's display operator height comes from the neighbouring field.
  const MathConstants& cambria = instance_of("cambria-math.ttf").math();
  // This font has 2048 units per em, so the raw 3000 becomes about 1.465 em and the axis height of
  // 512 becomes 0.25 em.
  expect_em(cambria.display_operator_min_height, 3000.0 / 2048.0);
  expect_em(cambria.axis_height, 512.0 / 2048.0);
  EXPECT_EQ(cambria.script_percent_scale_down, 60);
  EXPECT_EQ(cambria.script_script_percent_scale_down, 40);
  expect_em(cambria.fraction_rule_thickness, 0);

  // Cut after offset 104: the fraction constants on are 0, the percentages still read.
  const MathConstants& cut = instance_of("cut-math.ttf").math();
  // Fields before the cut keep their values. A field past it reads 0 on its own and does not turn
  // the whole table over to the derived constants.
  expect_em(cut.display_operator_min_height, 0.1);
  expect_em(cut.stack_display_style_gap_min, 0.1);
  expect_em(cut.fraction_numerator_shift_up, 0);
  expect_em(cut.radical_kern_after_degree, 0);
  EXPECT_EQ(cut.radical_degree_bottom_raise, 0);
  EXPECT_EQ(cut.script_percent_scale_down, 71);
  EXPECT_EQ(cut.script_script_percent_scale_down, 51);

  // Shorter than the percentages: 0, not the fallbacks.
  const MathConstants& tiny = instance_of("tiny-math.ttf").math();
  EXPECT_EQ(tiny.script_percent_scale_down, 0);
  EXPECT_EQ(tiny.script_script_percent_scale_down, 0);
  expect_em(tiny.axis_height, 0);
}

TEST(TableReader, ReadsNothingPastTheEnd) {
  const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  sfnt::Reader r(data);
  EXPECT_EQ(r.u16(0), 0x1234);
  EXPECT_EQ(r.u32(1), 0x3456789Au);
  EXPECT_EQ(r.i16(3), static_cast<int16_t>(0x789A));
  // One byte is left at offset 4. A value that does not fit whole reads as 0, never as a partial
  // number.
  EXPECT_EQ(r.u16(4), 0);
  EXPECT_EQ(r.u32(2), 0u);
  EXPECT_EQ(r.u8(5), 0);
  // An offset this large would wrap if the width were added to it (SIZE_MAX + 2 is 1, which is
  // below 5), so the bounds check must compare without that sum.
  EXPECT_EQ(r.u16(SIZE_MAX), 0);
  EXPECT_FALSE(r.bytes(3, 3));
  EXPECT_FALSE(r.bytes(SIZE_MAX, 2));
  EXPECT_EQ(r.bytes(3, 2)->size(), 2u);
  EXPECT_EQ(r.tail(4).u8(0), 0x9A);
  // A tail that starts past the end is an empty reader, and reads from it fall under the same zero
  // rule.
  EXPECT_TRUE(r.tail(6).empty());
  // A name table whose count and offsets lie.
  const uint8_t name[] = {0, 0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 3, 0, 1, 0, 0, 0, 1, 0x40, 0, 0xFF, 0xFF};
  EXPECT_EQ(sfnt::find_name(sfnt::Reader(name), 1), std::nullopt);
}

}  // namespace font_metrics_test
}  // namespace runel
