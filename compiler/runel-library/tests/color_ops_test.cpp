// Colours as a whole: spot colours, conversion between spaces, adjustments and mixing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "runel/library/foundations/value.h"
#include "runel/library/visualize/color.h"

namespace runel {
namespace color_ops_test {

using PC = ProcessColor;

// The tolerance is absolute and the same for each slot, so a hue in degrees is held as tightly as
// a channel in 0 to 1. The checks are non-fatal, so one bad slot does not hide the others.
void expect_near4(const std::array<float, 4>& got, const std::array<float, 4>& want, float tolerance = 1e-5f) {
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// Builds a fresh colorant per call. Two calls with the same arguments give separate objects with
// equal name and fallback, which the conversion, mixing and equality tests rely on.
SpotColorant colorant(std::string_view name, PC fallback = PC::rgb(1, 0, 0)) {
  return SpotColorant{SpotColorantName::custom(SharedString(name)), fallback};
}

// Needs a tint that tint() accepts, from 0 to 1 or NaN. Refusals are tested on tint() itself.
Color spot(const SpotColorant& c, double tint) { return c.tint(tint).value(); }

// Keeps the order of the items: the message comes first and its hints follow, so index 0 is the
// message.
std::vector<std::string> texts(const HintedString& error) {
  std::vector<std::string> out;
  for (const SharedString& item : error.items()) out.push_back(item.str());
  return out;
}

// An unexpected success is recorded as a failure and yields an empty list, so error() is not
// called on a result that holds a value.
template <class T>
std::vector<std::string> error_of(const HintedResult<T>& result) {
  EXPECT_TRUE(result.is_err());
  return result.is_err() ? texts(result.error()) : std::vector<std::string>{};
}

using Texts = std::vector<std::string>;

TEST(ColorSpot, Tint) {
  SpotColorant pink = colorant("pink");
  EXPECT_TRUE(pink.tint(0.0).is_ok());
  // NaN gets past both range checks, so code that uses a tint has to cope with it. ToProcess shows
  // what it becomes on conversion.
  EXPECT_TRUE(pink.tint(std::numeric_limits<double>::quiet_NaN()).is_ok());
  EXPECT_EQ(pink.tint(-0.01).error().view(), "spot color tint must be positive");
  EXPECT_EQ(pink.tint(1.005).error().view(), "spot color tint must not exceed 100%");
  EXPECT_EQ(spot(pink, 0.4).spot()->tint(), 0.4);
}

TEST(ColorSpot, ToProcess) {
  // A tint t lightens the fallback by 1 - t: 1 gives the fallback itself and 0 gives white, with
  // alpha still 1.
  SpotColorant red = colorant("red", PC::rgb(1, 0, 0));
  expect_near4(spot(red, 1.0).to_process().raw(), {1, 0, 0, 1});
  expect_near4(spot(red, 0.0).to_process().raw(), {1, 1, 1, 1});
  SpotColorant ink = colorant("ink", PC::cmyk(0.5f, 0.5f, 0.5f, 0.5f));
  // Lightening removes ink in CMYK, so tint 0 ends at four zeros where RGB ends at ones.
  expect_near4(spot(ink, 0.0).to_process().raw(), {0, 0, 0, 0});
  // NaN tint: the factor is 1, the fallback fully lightened.
  expect_near4(Color(SpotColor(red, std::numeric_limits<double>::quiet_NaN())).to_process().raw(), {1, 1, 1, 1});
  // A factor of 0.5 moves green and blue halfway to 1, 0 + (1 - 0) * 0.5 = 0.5, while red is at 1
  // already.
  expect_near4(spot(red, 0.5).to_rgb().raw(), {1, 0.5f, 0.5f, 1});
}

TEST(ColorSpot, SharesColorantThroughValues) {
  Color c = spot(colorant("pink"), 0.5);
  // A reference into c, so it is used only while c lives. The colorant passed to spot() was a
  // temporary, which leaves c with the single share.
  const Arc<SpotColorant>& arc = c.spot()->colorant_arc();
  EXPECT_EQ(arc.ref_count(), 1u);
  {
    Value v(c);
    Value copy = v;
    // c, v and copy hold one share each, 1 + 1 + 1 = 3. Copies that duplicated the colorant would
    // leave this count at 1. The inner scope then ends, and both extra shares must be given back.
    EXPECT_EQ(arc.ref_count(), 3u);
    EXPECT_EQ(copy.as<Color>(), c);
  }
  EXPECT_EQ(arc.ref_count(), 1u);
}

TEST(ColorSpot, Repr) {
  EXPECT_EQ(spot(colorant("pink"), 1.0).repr().view(), "color.spot(\"pink\", rgb(\"#ff0000\")).tint(100%)");
  SpotColorant all{SpotColorantName::all(), PC::luma(0)};
  EXPECT_EQ(all.repr().view(), "color.spot(\"all\", luma(0%))");
  // The none colorant prints as a bare keyword, while the one for all is quoted like a custom
  // name.
  SpotColorant none{SpotColorantName::none(), PC::luma(0)};
  EXPECT_EQ(Value(spot(none, 0.25)).repr().view(), "color.spot(none, luma(0%)).tint(25%)");
}

TEST(ColorSpot, ToSpace) {
  SpotColorant pink = colorant("pink");
  Color pink40 = spot(pink, 0.4);
  EXPECT_EQ(pink40.to_space(colorant("pink")).value(), pink40);  // built separately, same colorant
  // An equal name is not enough: the blue fallback makes this another colorant. The hints print
  // the name without the fallback, so both read "pink" here.
  EXPECT_EQ(error_of(pink40.to_space(colorant("pink", PC::rgb(0, 0, 1)))),
            (Texts{"cannot convert spot color to different spot colorant", "colorant of the color is `\"pink\"`",
                   "colorant of the color space is `\"pink\"`"}));
  EXPECT_EQ(error_of(Color(PC::rgb(1, 1, 1)).to_space(pink)),
            (Texts{"cannot convert process color to spot colorant space",
                   "process color cannot be expressed in spot colorant `\"pink\"`",
                   "try converting the spot color to the process space instead"}));
  SpotColorant all{SpotColorantName::all(), PC::luma(0)};
  SpotColorant none{SpotColorantName::none(), PC::luma(0)};
  EXPECT_EQ(error_of(spot(all, 1).to_space(none)),
            (Texts{"cannot convert spot color to different spot colorant", "colorant of the color is `\"all\"`",
                   "colorant of the color space is `none`"}));
  // Leaving the spot space goes through the fallback: tint 0.4 lightens red by 0.6, so green and
  // blue become 0 + 1 * 0.6.
  Color rgb = pink40.to_space(ProcessColorSpace::Srgb).value();
  expect_near4(rgb.process()->raw(), {1, 0.6f, 0.6f, 1});
}

TEST(ColorAdjust, LightenDarken) {
  // Lightening by f gives c + (1 - c) * f and darkening gives c * (1 - f), so black and white both
  // reach 0.5 here.
  expect_near4(PC::rgb(0, 0, 0).lighten(0.5).raw(), {0.5f, 0.5f, 0.5f, 1});
  expect_near4(PC::rgb(1, 1, 1).darken(0.5).raw(), {0.5f, 0.5f, 0.5f, 1});
  // A negative factor switches direction: lightening by -0.5 darkens by 0.5, 0.8 * 0.5 = 0.4.
  // Putting -0.5 into the lightening formula would give 0.7 instead. Alpha is left alone.
  expect_near4(PC::rgb(0.8f, 0.8f, 0.8f, 0.5f).lighten(-0.5).raw(), {0.4f, 0.4f, 0.4f, 0.5f});
  // More ink is darker, so the ends are swapped against RGB: fully light is 0 and fully dark is 1,
  // key included.
  expect_near4(PC::cmyk(0.2f, 0.4f, 0.6f, 0.8f).lighten(1.0).raw(), {0, 0, 0, 0});
  expect_near4(PC::cmyk(0.2f, 0.4f, 0.6f, 0.8f).darken(1.0).raw(), {1, 1, 1, 1});
  // In the hue spaces just the lightness moves, which is the third slot in HSL and the first in
  // Oklch.
  expect_near4(PC::hsl(30, 0.5f, 0.5f).lighten(0.5).raw(), {30, 0.5f, 0.75f, 1});
  expect_near4(PC::oklch(0.5f, 0.5f, 30).darken(0.5).raw(), {0.25f, 0.5f, 30, 1});
  SpotColorant pink = colorant("pink");
  // A tint behaves like ink: darkening gives 0.4 + 0.6 * 0.5 = 0.7 and lightening gives 0.4 - 0.4
  // * 0.5 = 0.2.
  EXPECT_NEAR(spot(pink, 0.4).darken(0.5).spot()->tint(), 0.7, 1e-12);
  EXPECT_NEAR(spot(pink, 0.4).lighten(0.5).spot()->tint(), 0.2, 1e-12);
  // A NaN factor counts as 1, so the tint drops to exactly 0 rather than turning into NaN.
  EXPECT_EQ(spot(pink, 0.4).lighten(std::numeric_limits<double>::quiet_NaN()).spot()->tint(), 0.0);
}

TEST(ColorAdjust, Saturation) {
  const Texts luma_error = {"cannot desaturate grayscale color", "try converting your color to RGB first"};
  EXPECT_EQ(error_of(Color(PC::luma(0.5f)).desaturate(0.5)), luma_error);
  EXPECT_EQ(error_of(Color(PC::luma(0.5f)).saturate(0.5)),
            (Texts{"cannot saturate grayscale color", "try converting your color to RGB first"}));
  Color pink = spot(colorant("pink"), 1);
  EXPECT_EQ(error_of(pink.saturate(0.5)), (Texts{"cannot saturate spot color", "try using the fallback color instead"}));
  EXPECT_EQ(error_of(pink.desaturate(0.5)), (Texts{"cannot desaturate spot color", "try using the fallback color instead"}));
  // The refusal depends on the space, not on looking grey: a grey in RGB is accepted and comes
  // back unchanged, as it has no saturation to lose.
  expect_near4(Color(PC::rgb(0.5f, 0.5f, 0.5f)).desaturate(0.5).value().process()->raw(), {0.5f, 0.5f, 0.5f, 1});
  expect_near4(PC::hsl(0, 0.5f, 0.5f).saturate(0.5).value().raw(), {0, 0.75f, 0.5f, 1});
  // White is the HSV outcome: red has value 1, which stays when saturation drops to 0. HSL would
  // keep lightness 0.5 and end at mid grey. The result is converted back to RGB.
  PC rgb = PC::rgb(1, 0, 0).desaturate(1.0).value();
  EXPECT_EQ(rgb.kind(), PC::Kind::Rgb);
  expect_near4(rgb.raw(), {1, 1, 1, 1});
}

TEST(ColorAdjust, Negate) {
  Color white = PC::rgb(1, 1, 1);
  expect_near4(white.negate(std::nullopt).value().process()->raw(), {0, 0, 0, 1}, 1e-3f);
  // In sRGB each channel is 1 - c, exact for white, so this compares without a tolerance. With no
  // space named the result above is held to 1e-3.
  EXPECT_EQ(white.negate(ColorSpace(ProcessColorSpace::Srgb)).value().process()->raw(), (std::array<float, 4>{0, 0, 0, 1}));
  // process() gives a pointer into a temporary, so the colour is copied out before the statement
  // ends. Negating in CMYK inverts the three colour inks and leaves the key at 0.8.
  PC cmyk = Color(PC::cmyk(0.2f, 0.4f, 0.6f, 0.8f)).negate(ColorSpace(ProcessColorSpace::Cmyk)).value().process()[0];
  expect_near4(cmyk.raw(), {0.8f, 0.6f, 0.4f, 0.8f});
  // The negated hue lies in (0, 360].
  EXPECT_FLOAT_EQ(PC::hsl(180, 1, 0.5f).negate(ProcessColorSpace::Hsl).raw()[0], 360.0f);
  // Half a turn is added to the hue: -90 + 180 = 90.
  EXPECT_FLOAT_EQ(PC::hsl(-90, 1, 0.5f).negate(ProcessColorSpace::Hsl).raw()[0], 90.0f);
  SpotColorant pink = colorant("pink");
  EXPECT_NEAR(spot(pink, 0.3).negate(std::nullopt).value().spot()->tint(), 0.7, 1e-12);
  // A spot colour can go to sRGB, so the refusal comes from the way back: the negated colour has
  // to return to the space it started in.
  EXPECT_EQ(error_of(spot(pink, 0.3).negate(ColorSpace(ProcessColorSpace::Srgb)))[0],
            "cannot convert process color to spot colorant space");
}

TEST(ColorAdjust, Rotate) {
  Color red = PC::rgb(1, 0, 0);
  Color turned = red.rotate(2 * std::numbers::pi, ProcessColorSpace::Hsl).value();
  // Comparing with RGB slots shows that the colour returns to its own space after the turn in HSL.
  expect_near4(turned.process()->raw(), {1, 0, 0, 1}, 1e-5f);
  Color hsl = PC::hsl(10, 1, 0.5f);
  EXPECT_FLOAT_EQ(hsl.rotate(std::numbers::pi, ProcessColorSpace::Hsl).value().process()->raw()[0], 190.0f);
  // The stored hue is not wrapped, 10 + 360 = 370. Angles are given in radians and hues are kept
  // in degrees.
  EXPECT_FLOAT_EQ(hsl.rotate(2 * std::numbers::pi, ProcessColorSpace::Hsl).value().process()->raw()[0], 370.0f);
  EXPECT_EQ(error_of(red.rotate(1.0, ProcessColorSpace::Srgb)), (Texts{"this color space does not support hue rotation"}));
  EXPECT_EQ(error_of(spot(colorant("pink"), 1).rotate(1.0))[0], "cannot convert process color to spot colorant space");
}

TEST(ColorAdjust, Alpha) {
  EXPECT_FLOAT_EQ(Color(PC::rgb(1, 0, 0, 0.5f)).opacify(0.5).value().process()->raw()[3], 0.75f);
  EXPECT_FLOAT_EQ(Color(PC::rgb(1, 0, 0, 0.5f)).transparentize(0.5).value().process()->raw()[3], 0.25f);
  // Luma keeps its alpha in slot 1, not in slot 3 as RGB does.
  EXPECT_FLOAT_EQ(Color(PC::luma(0.2f, 0.5f)).opacify(0.5).value().process()->raw()[1], 0.75f);
  // Here a NaN factor changes nothing, unlike in lighten(), where it counts as 1.
  EXPECT_FLOAT_EQ(Color(PC::luma(0.2f, 0.5f)).opacify(std::numeric_limits<double>::quiet_NaN()).value().process()->raw()[1],
                  0.5f);
  // The fourth CMYK slot is the key, so it must not be taken for an alpha.
  EXPECT_EQ(error_of(Color(PC::cmyk(0, 0, 0, 1)).opacify(0.5)), (Texts{"CMYK does not have an alpha component"}));
  EXPECT_EQ(error_of(spot(colorant("pink"), 1).transparentize(0.5)), (Texts{"spot colors do not have an alpha component"}));
}

TEST(ColorMix, SpaceAndWeights) {
  Color red = PC::rgb(1, 0, 0);
  Color blue = PC::rgb(0, 0, 1);
  std::vector<WeightedColor> even = {{red, 1}, {blue, 1}};
  Color oklab = Color::mix(even, std::nullopt).value();
  EXPECT_EQ(oklab.process()->kind(), PC::Kind::Oklab);
  expect_near4(Color::mix(even, ColorSpace(ProcessColorSpace::Srgb)).value().process()->raw(), {0.5f, 0, 0.5f, 1});
  // Weights are divided by their sum, so 0.7 to 0.3 and 7 to 3 describe the same mix.
  std::vector<WeightedColor> percent = {{red, 0.7}, {blue, 0.3}};
  std::vector<WeightedColor> whole = {{red, 7}, {blue, 3}};
  expect_near4(Color::mix(percent, std::nullopt).value().process()->raw(),
               Color::mix(whole, std::nullopt).value().process()->raw(), 1e-6f);

  std::vector<WeightedColor> lumas = {{PC::luma(0.2f), 1}, {PC::luma(0.6f), 3}};
  // Two colours of one process space still mix in Oklab unless a space is named.
  EXPECT_EQ(Color::mix(lumas, std::nullopt).value().process()->kind(), PC::Kind::Oklab);
  Color luma = Color::mix(lumas, ColorSpace(ProcessColorSpace::D65Gray)).value();
  // (0.2 * 1 + 0.6 * 3) / 4 = 0.5. A luma fills two slots, value and alpha, and the other two read
  // 0.
  expect_near4(luma.process()->raw(), {0.5f, 1, 0, 0});
}

TEST(ColorMix, Spot) {
  SpotColorant pink = colorant("pink");
  std::vector<WeightedColor> same = {{spot(pink, 0.2), 1}, {spot(colorant("pink"), 0.6), 1}};
  Color mixed = Color::mix(same, std::nullopt).value();
  // Fatal, because the next line dereferences the pointer. Equal colorants keep the mix in their
  // spot space, with tint (0.2 + 0.6) / 2 = 0.4.
  ASSERT_NE(mixed.spot(), nullptr);
  EXPECT_NEAR(mixed.spot()->tint(), 0.4, 1e-6);
  std::vector<WeightedColor> different = {{spot(pink, 0.2), 1}, {spot(colorant("blue"), 0.6), 1}};
  // With no common colorant the default falls back to Oklab instead of failing.
  EXPECT_EQ(Color::mix(different, std::nullopt).value().process()->kind(), PC::Kind::Oklab);
  std::vector<WeightedColor> with_rgb = {{spot(pink, 0.2), 1}, {PC::rgb(0, 0, 1), 1}};
  EXPECT_EQ(error_of(Color::mix(with_rgb, ColorSpace(pink)))[0], "cannot convert process color to spot colorant space");
}

TEST(ColorMix, HueSpaces) {
  std::vector<WeightedColor> pair = {{PC::hsl(350, 1, 0.5f), 1}, {PC::hsl(10, 1, 0.5f), 1}};
  Color hsl = Color::mix(pair, ColorSpace(ProcessColorSpace::Hsl)).value();
  // Hues take the shorter way round: 10 counts as 370, and (350 + 370) / 2 = 360. A plain average
  // would give 180, the opposite hue. The result is not wrapped to 0.
  EXPECT_FLOAT_EQ(hsl.process()->raw()[0], 360.0f);
  std::vector<WeightedColor> three = {{PC::rgb(1, 0, 0), 1}, {PC::rgb(0, 1, 0), 1}, {PC::rgb(0, 0, 1), 1}};
  EXPECT_EQ(error_of(Color::mix(three, ColorSpace(ProcessColorSpace::Oklch))),
            (Texts{"cannot mix more than two colors in a hue-based space"}));
  // A single colour is allowed in a hue space and must come out as its plain conversion.
  std::vector<WeightedColor> one = {{PC::rgb(1, 0, 0), 1}};
  Color oklch = Color::mix(one, ColorSpace(ProcessColorSpace::Oklch)).value();
  EXPECT_EQ(*oklch.process(), PC::rgb(1, 0, 0).to_oklch());
  std::vector<WeightedColor> cancelling = {{PC::hsl(0, 1, 0.5f), 1}, {PC::hsl(90, 1, 0.5f), -1}};
  EXPECT_EQ(error_of(Color::mix(cancelling, ColorSpace(ProcessColorSpace::Hsl))), (Texts{"sum of weights must be positive"}));
}

TEST(ColorMix, WeightErrors) {
  const Texts sum = {"sum of weights must be positive"};
  EXPECT_EQ(error_of(Color::mix({}, std::nullopt)), sum);
  std::vector<WeightedColor> cancelling = {{PC::rgb(1, 0, 0), 1}, {PC::rgb(0, 0, 1), -1}};
  EXPECT_EQ(error_of(Color::mix(cancelling, std::nullopt)), sum);
  // A NaN sum is not positive, but it is not at or below 0 either, so a check for sum <= 0 alone
  // would let it through.
  std::vector<WeightedColor> nan = {{PC::rgb(1, 0, 0), std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_EQ(error_of(Color::mix(nan, std::nullopt)), sum);
  // A negative weight is fine while the sum stays positive, here 3 - 1 = 2.
  std::vector<WeightedColor> negative_ok = {{PC::rgb(1, 0, 0), 3}, {PC::rgb(0, 0, 1), -1}};
  EXPECT_TRUE(Color::mix(negative_ok, ColorSpace(ProcessColorSpace::Srgb)).is_ok());
}

TEST(ColorValue, EqualityAndHash) {
  SpotColorant pink = colorant("pink");
  EXPECT_EQ(spot(pink, 0.5), spot(colorant("pink"), 0.5));
  EXPECT_FALSE(spot(pink, 0.5) == spot(pink, 0.6));
  // A spot colour at full tint differs from its fallback, although it converts to the same RGB
  // values.
  EXPECT_FALSE(spot(pink, 1) == Color(PC::rgb(1, 0, 0)));
  auto hash = [](const Color& c) {
    StableHasher h;
    c.hash(h);
    return h.finish128();
  };
  // Equal colours must hash equally, so the hash has to follow the colorant's content and not its
  // address.
  EXPECT_EQ(hash(spot(pink, 0.5)), hash(spot(colorant("pink"), 0.5)));
  EXPECT_NE(hash(spot(pink, 0.5)), hash(spot(pink, 0.6)));
  EXPECT_EQ(hash(PC::rgb(1, 0, 0)), hash(Color(ColorSpace::Srgb, {1, 0, 0, 1})));
}

}  // namespace color_ops_test
}  // namespace runel
