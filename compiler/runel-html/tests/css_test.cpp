/*
 * Pins the exact text written for CSS values and HTML attribute values. Lengths and colours go
 * through css(), which gives the emitter an empty string and returns whatever was appended, so
 * each expectation covers the complete output. The property list is checked through its debug
 * form, which shows both order and replacement. Durations and one colour take the separate
 * attribute path and are compared as attribute strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "runel/html/attr_value.h"
#include "runel/html/css.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"

namespace runel::css_test {
namespace {

using html::ToCss;

template <class T>
std::string css(const T& value) {
  std::string out;
  ToCss::emit(value, out);
  return out;
}

Abs pt(double v) { return Abs::pt(v); }

// Terms come in the order ratio, em, points, and zero terms are dropped unless nothing is left,
// which gives "0". A negative later term becomes a subtraction, while a lone one keeps its sign
// without calc. Numbers are rounded to four decimals.
TEST(CssEncode, LengthsWriteTheirTermsAndCalcOnlyForSums) {
  EXPECT_EQ(css(Rel<Length>(Ratio(0), Length(pt(0)))), "0");
  EXPECT_EQ(css(Rel<Length>(Ratio(1), Length())), "100%");
  EXPECT_EQ(css(Rel<Length>(Ratio(0), Length(pt(0), Em(1)))), "1em");
  EXPECT_EQ(css(Rel<Length>(Ratio(0.5), Length(pt(2)))), "calc(50% + 2pt)");
  EXPECT_EQ(css(Rel<Length>(Ratio(0.5), Length(pt(-2), Em(1)))), "calc(50% + 1em - 2pt)");
  EXPECT_EQ(css(Length(pt(-2), Em(1))), "calc(1em - 2pt)");
  EXPECT_EQ(css(Length(pt(-2))), "-2pt");
  EXPECT_EQ(css(Length(pt(10))), "10pt");
  EXPECT_EQ(css(Length(pt(1.0 / 3.0))), "0.3333pt");
  EXPECT_EQ(css(Em(12.34567)), "12.3457em");
}

// RGB uses hex only when its components fall on whole bytes: 0.2 * 255 = 51 = 0x33, but 0.5 * 255
// = 127.5 forces percentages. Hues are brought above -180 and up to 180, so 190 becomes -170.
TEST(CssEncode, ColoursTakeTheirSpacesForm) {
  EXPECT_EQ(css(Color(ProcessColor::rgb(1, 0, 0))), "#ff0000");
  EXPECT_EQ(css(Color(ProcessColor::rgb(1, 0.5019608f, 0))), "#ff8000");
  EXPECT_EQ(css(Color(ProcessColor::rgb(1, 0, 0, 0.2f))), "#ff000033");
  EXPECT_EQ(css(Color(ProcessColor::rgb(1, 0, 0, 0.5f))), "rgb(100% 0% 0% / 50%)");
  EXPECT_EQ(css(Color(ProcessColor::rgb(0.3f, 0, 0))), "rgb(30% 0% 0%)");
  EXPECT_EQ(css(Color(ProcessColor::luma(0))), "#000000");
  EXPECT_EQ(css(Color(ProcessColor::oklch(0.5f, 0.1f, 190))), "oklch(50% 0.1 -170deg)");
  EXPECT_EQ(css(Color(ProcessColor::oklch(0.5f, 0.1f, -180, 0.25f))), "oklch(50% 0.1 180deg / 25%)");
  EXPECT_EQ(css(Color(ProcessColor::oklab(0.5f, 0.1f, -0.1f))), "oklab(50% 0.1 -0.1)");
  EXPECT_EQ(css(Color(ProcessColor::linear_rgb(1, 0, 0.5f))), "color(srgb-linear 100% 0% 50%)");
  EXPECT_EQ(css(Color(ProcessColor::hsl(0, 1, 0.5f))), "hsl(0deg 100% 50%)");
  // HSV is written in the HSL form.
  EXPECT_EQ(css(Color(ProcessColor::hsv(0, 1, 1))), "hsl(0deg 100% 50%)");
}

// Five pushes leave four entries, because the second width replaces the first. A name sorts before
// a longer one that starts with it.
TEST(CssEncode, PropertiesStaySortedWithUniqueNames) {
  html::Properties props;
  props.push("width", "1pt");
  props.push("color", "red");
  props.push("width", "2pt");
  props.push("background", "blue");
  props.push("color-scheme", "dark");
  EXPECT_EQ(props.debug(), "Properties [background: \"blue\", color: \"red\", color-scheme: \"dark\", width: \"2pt\"]");
}

// Units run from the largest down and zero ones are left out: 93600 = 86400 + 7200 gives "1d 2h".
// The half second in the fifth case is dropped.
TEST(AttrValues, DurationsWriteTheirWholeUnits) {
  const std::pair<Duration, std::string_view> cases[] = {
      {Duration{0, 0}, "0s"},         {Duration{604800, 0}, "1w"}, {Duration{3661, 0}, "1h 1m 1s"},
      {Duration{59, 0}, "59s"},       {Duration{1, 500000000}, "1s"}, {Duration{90, 0}, "1m 30s"},
      {Duration{93600, 0}, "1d 2h"},
  };
  for (const auto& [duration, expected] : cases) {
    EXPECT_EQ(html::IntoAttr::into_attr(duration).view(), expected) << duration.seconds;
  }
  EXPECT_EQ(html::IntoAttr::into_attr(Color(ProcessColor::rgb(0, 0, 1))).view(), "#0000ff");
}

}  // namespace
}  // namespace runel::css_test
