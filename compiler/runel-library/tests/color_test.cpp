// Process colours: conversions, read-outs, parsing, equality, hashing and representation.
#include "runel/library/visualize/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/visualize/cmyk_profile.h"
#include "runel/library/visualize/rendering_intent.h"

namespace runel {
namespace color_test {

using PC = ProcessColor;

// The same helper exists in the colour operations tests. The separate namespaces keep the two
// definitions from clashing when both are linked into one program.
void expect_near4(const std::array<float, 4>& got, const std::array<float, 4>& want, float tolerance = 1e-5f) {
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// Starts from a fresh hasher, so the digest depends on this colour alone and two digests can be
// compared directly.
u128 hash_of(const ProcessColor& c) {
  StableHasher h;
  c.hash(h);
  return h.finish128();
}

TEST(ColorConvert, ToCmyk) {
  struct Case {
    PC color;
    std::array<float, 4> cmyk;
  };
  // From RGB the key is 1 - max, and the inks are what remains, scaled by 1 - key. For (0.5, 0.5,
  // 0.25) the key is 0.5 and yellow is (1 - 0.25 - 0.5) / 0.5 = 0.5. Black would divide by 0 and
  // has to give key alone. Luma black uses four inks instead, so it cannot take the RGB route.
  const Case cases[] = {
      {PC::luma(0.0f), {0.75f, 0.68f, 0.67f, 0.90f}},
      {PC::luma(1.0f), {0, 0, 0, 0}},
      {PC::rgb(1, 1, 1), {0, 0, 0, 0}},
      {PC::rgb(0, 0, 0), {0, 0, 0, 1}},
      {PC::rgb(1, 0, 0), {0, 1, 1, 0}},
      {PC::rgb(0.5f, 0.5f, 0.25f), {0, 0, 0.5f, 0.5f}},
      {PC::hsl(120, 1, 0.5f), {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    PC out = c.color.to_cmyk();
    // The slots do not tell which space they belong to, so the kind is checked apart from them.
    EXPECT_EQ(out.kind(), PC::Kind::Cmyk);
    expect_near4(out.raw(), c.cmyk);
  }
  // Exactly the rich black, not a rounding of it.
  EXPECT_EQ(PC::luma(0.0f).to_cmyk().raw(), (std::array<float, 4>{0.75f, 0.68f, 0.67f, 0.90f}));
}

TEST(ColorConvert, ToSpaceKeepsOwnSpaceAndGivesTargetVariant) {
  // One sample per process space. The hues 400 and -30 lie outside a full turn on purpose: a
  // conversion that wrapped them would fail the exact comparison below.
  const PC samples[] = {PC::luma(0.3f, 0.5f), PC::oklab(0.5f, 0.1f, -0.1f), PC::oklch(0.5f, 0.1f, 400),
                        PC::rgb(0.2f, 0.4f, 0.6f), PC::linear_rgb(0.2f, 0.4f, 0.6f), PC::cmyk(0.1f, 0.2f, 0.3f, 0.4f),
                        PC::hsl(-30, 0.5f, 0.5f), PC::hsv(30, 0.5f, 0.5f)};
  for (const PC& c : samples) {
    EXPECT_EQ(c.to_space(c.space()).raw(), c.raw());
    // Relies on the spaces being numbered 0 to 7 without gaps. A space added after them would not
    // be reached until this bound grows.
    for (int s = 0; s < 8; ++s) {
      auto space = static_cast<ProcessColorSpace>(s);
      EXPECT_EQ(c.to_space(space).space(), space);
    }
  }
}

TEST(ColorConvert, RoundTrips) {
  // Three different channels and an alpha below 1, so swapped channels or a lost alpha would show.
  // The Oklab routes get a wider tolerance, since they pass through matrices and cube roots in
  // floats.
  PC rgb = PC::rgb(0.2f, 0.4f, 0.6f, 0.5f);
  expect_near4(rgb.to_oklab().to_rgb().raw(), rgb.raw(), 1e-4f);
  expect_near4(rgb.to_oklch().to_rgb().raw(), rgb.raw(), 1e-4f);
  expect_near4(rgb.to_linear_rgb().to_rgb().raw(), rgb.raw(), 1e-5f);
  expect_near4(rgb.to_hsl().to_rgb().raw(), rgb.raw(), 1e-5f);
  expect_near4(rgb.to_hsv().to_rgb().raw(), rgb.raw(), 1e-5f);
  // The direct route between HSL and HSV must agree with the one from RGB. The hue is 210 degrees,
  // where neighbouring floats lie about 1.5e-5 apart, so this tolerance demands the very same hue.
  expect_near4(rgb.to_hsl().to_hsv().raw(), rgb.to_hsv().raw(), 1e-5f);
  expect_near4(rgb.to_hsv().to_hsl().raw(), rgb.to_hsl().raw(), 1e-5f);
}

TEST(ColorConvert, OklabAndOklch) {
  PC white = PC::rgb(1, 1, 1).to_oklab();
  expect_near4(white.raw(), {1, 0, 0, 1}, 1e-3f);
  // The published reference value of sRGB red.
  expect_near4(PC::rgb(1, 0, 0).to_oklab().raw(), {0.62796f, 0.22486f, 0.12585f, 1}, 1e-3f);
  // Hue by atan2(-b, -a) + pi: +a lies at 0 degrees, -a at 180, +b at 90.
  EXPECT_NEAR(PC::oklab(0.5f, 0.1f, 0).to_oklch().raw()[2], 0.0f, 1e-3f);
  // atan2(-0, 0.1) is 0, and adding pi gives 180 degrees. On the next line atan2(-0.1, -0) is -90
  // degrees, which becomes 90.
  EXPECT_NEAR(PC::oklab(0.5f, -0.1f, 0).to_oklch().raw()[2], 180.0f, 1e-3f);
  EXPECT_NEAR(PC::oklab(0.5f, 0, 0.1f).to_oklch().raw()[2], 90.0f, 1e-3f);
  // Chroma is the length of (a, b): sqrt(0.09 + 0.16) = 0.5.
  EXPECT_NEAR(PC::oklab(0.5f, 0.3f, 0.4f).to_oklch().raw()[1], 0.5f, 1e-6f);
  // Lightness and alpha are clamped on the way in; a negative chroma counts as 0.
  expect_near4(PC::oklch(1.5f, -1, 30, 2).to_oklab().raw(), {1, 0, 0, 1});
  // The copy of a colour already in Oklab is not touched.
  EXPECT_EQ(PC::oklab(1.5f, 0, 0, 2).to_oklab().raw()[0], 1.5f);
}

TEST(ColorConvert, LumaAndAlpha) {
  // Conversion to luma drops the alpha and gives an opaque grey, but a colour that is luma already
  // keeps its own.
  EXPECT_EQ(PC::rgb(0.2f, 0.4f, 0.6f, 0.5f).to_luma().raw()[1], 1.0f);
  EXPECT_EQ(PC::luma(0.3f, 0.5f).to_luma().raw()[1], 0.5f);
  EXPECT_NEAR(PC::rgb(1, 1, 1).to_luma().raw()[0], 1.0f, 1e-5f);
  EXPECT_NEAR(PC::oklab(1, 0, 0).to_luma().raw()[0], 1.0f, 1e-3f);
  // Luma is on the encoded scale: an sRGB grey of 0.5 stays 0.5, where its linear light would be
  // about 0.21.
  EXPECT_NEAR(PC::rgb(0.5f, 0.5f, 0.5f).to_luma().raw()[0], 0.5f, 1e-4f);
  // In this direction the alpha survives, moving from slot 1 to slot 3.
  expect_near4(PC::luma(0.5f, 0.25f).to_rgb().raw(), {0.5f, 0.5f, 0.5f, 0.25f});
  // Linear RGB encodes without clamping; Oklab to RGB clamps.
  EXPECT_GT(PC::linear_rgb(2, 0, 0).to_rgb().raw()[0], 1.0f);
  EXPECT_EQ(PC::oklab(1, 0.5f, 0).to_rgb().raw()[0], 1.0f);
}

// With red as the largest channel the hue is 60 * (g - b) / (max - min), which for (1, 0, 0.5) is
// 60 * -0.5 = -30.
TEST(ColorConvert, HsvHslFromRgb) {
  // Magenta-ish red: the hue is not wrapped and may be negative.
  EXPECT_NEAR(PC::rgb(1, 0, 0.5f).to_hsv().raw()[0], -30.0f, 1e-4f);
  // Grey has max equal to min, so hue and saturation must be set to 0 instead of dividing by that
  // difference.
  expect_near4(PC::rgb(0.5f, 0.5f, 0.5f).to_hsl().raw(), {0, 0, 0.5f, 1});
  expect_near4(PC::rgb(0, 0, 1).to_hsv().raw(), {240, 1, 1, 1});
  // A hue beyond a full turn is reduced on the way to RGB: 480 acts as 120, pure green.
  expect_near4(PC::hsv(360 + 120, 1, 1).to_rgb().raw(), {0, 1, 0, 1});
}

TEST(ColorConvert, CmykThroughProfile) {
  // The numbers come from the profile and not from a formula, so paper white and full inks are
  // checked by loose bounds instead of exact values.
  auto white = PC::cmyk(0, 0, 0, 0).to_rgb().raw();
  auto black = PC::cmyk(0, 0, 0, 1).to_rgb().raw();
  auto cyan = PC::cmyk(1, 0, 0, 0).to_rgb().raw();
  for (size_t i = 0; i < 3; ++i) EXPECT_GT(white[i], 0.95f);
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(black[i], 0.1f);
  EXPECT_LT(cyan[0], 0.2f);
  EXPECT_GT(cyan[2], 0.8f);
  // CMYK carries no alpha, so the converted colour has to be opaque.
  EXPECT_EQ(white[3], 1.0f);
  // Luma's rich black stays black through the profile.
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(PC::luma(0).to_cmyk().to_rgb().raw()[i], 0.1f);
}

// The built-in profile declares its intent in the header's big-endian word at byte 64, by the
// same numbers the intent's variants carry.
TEST(ColorConvert, RenderingIntentsByTheirIccNumbers) {
  std::span<const uint8_t> profile = cmyk_profile_bytes();
  // Fatal, because bytes 64 to 67 are indexed next.
  ASSERT_GT(profile.size(), 68u);
  // The most significant byte comes first. Widening to uint32_t before the shift keeps a high
  // first byte out of the sign bit of int.
  uint32_t declared =
      (uint32_t{profile[64]} << 24) | (uint32_t{profile[65]} << 16) | (uint32_t{profile[66]} << 8) | profile[67];
  EXPECT_EQ(declared, static_cast<uint32_t>(RenderingIntent::Perceptual));
  const std::pair<RenderingIntent, std::string_view> names[] = {
      {RenderingIntent::Perceptual, "Perceptual"},
      {RenderingIntent::RelativeColorimetric, "RelativeColorimetric"},
      {RenderingIntent::Saturation, "Saturation"},
      {RenderingIntent::AbsoluteColorimetric, "AbsoluteColorimetric"},
  };
  for (size_t i = 0; i < std::size(names); ++i) {
    // The table is in numeric order, so the index doubles as the expected number, 0 to 3.
    // Reordering the rows or renumbering the variants breaks this.
    EXPECT_EQ(static_cast<size_t>(names[i].first), i);
    EXPECT_EQ(debug_name(names[i].first), names[i].second);
  }
}

TEST(ColorReadout, Vec4) {
  expect_near4(PC::luma(0.5f).to_vec4(), {0.5f, 0.5f, 0.5f, 1});
  struct Case {
    float hue, wrapped;
  };
  // Reading out wraps the hue into [0, 360), unlike raw(): -30 gives 330, and both 360 and 720
  // give 0. The hue sits in slot 0 for HSL and in slot 2 for Oklch.
  for (Case c : {Case{-30, 330}, Case{720, 0}, Case{180, 180}, Case{360, 0}}) {
    EXPECT_FLOAT_EQ(PC::hsl(c.hue, 0.5f, 0.5f).to_vec4()[0], c.wrapped) << c.hue;
    EXPECT_FLOAT_EQ(PC::oklch(0.5f, 0.1f, c.hue).to_vec4()[2], c.wrapped) << c.hue;
  }
  // Values are clamped and then scaled by 255: 0.5 gives 127.5 and rounds to 128, 1.5 stops at 255
  // and -1 at 0.
  EXPECT_EQ(PC::rgb(0.5f, 1.5f, -1, 1).to_vec4_u8(), (std::array<uint8_t, 4>{128, 255, 0, 255}));
  EXPECT_EQ(Color(PC::luma(0.2f)).to_vec4_u8(), (std::array<uint8_t, 4>{51, 51, 51, 255}));
}

TEST(ColorReadout, Hex) {
  struct Case {
    PC color;
    const char* hex;
  };
  // Alpha digits appear only when the colour is not opaque, and 254/255 is enough to bring them
  // out as fe. Linear RGB is clamped before it is written, so (2, -1, 0) reads as pure red.
  const Case cases[] = {
      {PC::rgb(1, 0, 0), "#ff0000"},
      {PC::rgb(1, 0, 0, 0.5f), "#ff000080"},
      {PC::rgb(0.5f, 0.5f, 0.5f), "#808080"},  // ties to even: 127.5 gives 128
      {PC::rgb(0, 0, 0, 254.0f / 255.0f), "#000000fe"},
      {PC::linear_rgb(2, -1, 0), "#ff0000"},
      {PC::luma(1), "#ffffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.color.to_hex().view(), c.hex);
}

TEST(ColorReadout, Components) {
  Array hsl = PC::hsl(-30, 0.5f, 0.25f, 0.75f).components(true);
  ASSERT_EQ(hsl.size(), 4u);
  // The hue comes out as an angle and already wrapped, -30 + 360 = 330.
  EXPECT_NEAR(hsl.as_slice()[0].as<Angle>().to_deg(), 330.0, 1e-9);
  EXPECT_EQ(hsl.as_slice()[3].as<Ratio>().get(), 0.75);
  EXPECT_EQ(PC::hsl(-30, 0.5f, 0.25f, 0.75f).components(false).size(), 3u);
  // The flag drops only an alpha. CMYK has none, so its fourth component, the key, stays.
  EXPECT_EQ(PC::cmyk(0.1f, 0.2f, 0.3f, 0.4f).components(false).size(), 4u);
  Array oklab = PC::oklab(std::numeric_limits<float>::quiet_NaN(), 0.25f, -0.5f).components(false);
  ASSERT_EQ(oklab.size(), 3u);
  EXPECT_EQ(oklab.as_slice()[0].as<Ratio>().get(), 0.0);  // NaN is stored as 0
  // Lightness is a ratio, while a and b are plain floats because they can be negative and are not
  // shares of a whole.
  EXPECT_EQ(oklab.as_slice()[2].as<double>(), -0.5);
}

TEST(ColorParse, HexStrings) {
  PC abc = PC::from_str("#abc").value();
  EXPECT_EQ(abc.kind(), PC::Kind::Rgb);
  // The leading # is optional, letter case does not matter and short forms double each digit, so
  // these three spellings must agree exactly.
  EXPECT_EQ(abc.raw(), PC::from_str("abc").value().raw());
  EXPECT_EQ(abc.raw(), PC::from_str("#AABBCC").value().raw());
  // The digit d doubles to dd, 13 * 17 = 221.
  EXPECT_EQ(PC::from_str("#abcd").value().raw()[3], 221.0f / 255.0f);
  EXPECT_EQ(PC::from_str("#11223344").value().raw()[3], 0x44 / 255.0f);
  EXPECT_EQ(abc.raw()[3], 1.0f);

  struct Case {
    const char* text;
    const char* error;
  };
  // Letters are checked before length: "##" leaves one character after the prefix, wrong on both
  // counts, and is reported for the letter. The row with escapes has six bytes after the prefix, a
  // valid length, so it must fail on its letters.
  const Case cases[] = {
      {"#12345g", "color string contains non-hexadecimal letters"},
      {"##", "color string contains non-hexadecimal letters"},
      {"#\xc3\xa9\xc3\xa9\xc3\xa9", "color string contains non-hexadecimal letters"},
      {"#", "color string has wrong length"},
      {"", "color string has wrong length"},
      {"#12345", "color string has wrong length"},
      {"#1234567", "color string has wrong length"},
  };
  for (const Case& c : cases) {
    auto result = PC::from_str(c.text);
    // Fatal, so that error() is not asked of a parsed colour.
    ASSERT_TRUE(result.is_err()) << c.text;
    EXPECT_EQ(result.error().view(), c.error) << c.text;
  }
}

TEST(ColorEquality, BySpace) {
  struct Case {
    PC a, b;
    bool equal;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // RGB compares in 8 bits: 0.5 and 0.501 scale to 127.5 and 127.755, both 128. Linear RGB
  // compares the floats. Luma compares without its alpha, and hues compare after wrapping, so 10
  // matches 370. Equal numbers in different spaces are never equal, nor is a NaN component equal
  // to itself.
  const Case cases[] = {
      {PC::rgb(0.5f, 0, 0), PC::rgb(0.501f, 0, 0), true},
      {PC::linear_rgb(0.5f, 0, 0), PC::linear_rgb(0.501f, 0, 0), false},
      {PC::luma(0.5f, 1), PC::luma(0.5f, 0.2f), true},
      {PC::oklch(0.5f, 0.1f, 10), PC::oklch(0.5f, 0.1f, 370), true},
      {PC::hsl(-90, 0.5f, 0.5f), PC::hsl(270, 0.5f, 0.5f), true},
      {PC::rgb(1, 1, 1), PC::linear_rgb(1, 1, 1), false},
      {PC::oklab(nan, 0, 0), PC::oklab(nan, 0, 0), false},
      {PC::cmyk(0.0f, 0, 0, 0), PC::cmyk(-0.0f, 0, 0, 0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.a.repr().view() << " vs " << c.b.repr().view();
}

TEST(ColorHash, WritesIndexAndVec4) {
  StableHasher expected;
  expected.write_usize(2);  // Oklch
  // Four 32-bit patterns follow the index, with the hue wrapped from 370 to 10. The digest
  // therefore depends on the order of these writes and on the number of the space, so renumbering
  // the spaces changes the hashes.
  for (float v : {0.5f, 0.1f, 10.0f, 1.0f}) expected.write_u32(std::bit_cast<uint32_t>(v));
  EXPECT_EQ(hash_of(PC::oklch(0.5f, 0.1f, 370)), expected.finish128());
  // The same slots in two spaces: the leading index is what tells them apart.
  EXPECT_NE(hash_of(PC::rgb(1, 0, 0)), hash_of(PC::linear_rgb(1, 0, 0)));
}

TEST(ColorRepr, ProcessForms) {
  struct Case {
    PC color;
    const char* repr;
  };
  // Alpha is printed when it is not 1, and a NaN alpha prints as 0%. Hues are wrapped, so -90
  // reads 270deg and 360 reads 0deg. RGB prints as a hex string, which is why its alpha of 0.5
  // shows as 80 and not as 50%.
  const Case cases[] = {
      {PC::luma(0.5f), "luma(50%)"},
      {PC::luma(0.5f, 0.5f), "luma(50%, 50%)"},
      {PC::oklab(0.5f, 0.1f, -0.25f), "oklab(50%, 0.1, -0.25)"},
      {PC::oklch(0.5f, 0.1f, -90, 0.5f), "oklch(50%, 0.1, 270deg, 50%)"},
      {PC::rgb(1, 0, 0), "rgb(\"#ff0000\")"},
      {PC::rgb(1, 0, 0, 0.5f), "rgb(\"#ff000080\")"},
      {PC::linear_rgb(1, 0.5f, 0), "color.linear-rgb(100%, 50%, 0%)"},
      {PC::cmyk(0.1f, 0.2f, 0.3f, 0.4f), "cmyk(10%, 20%, 30%, 40%)"},
      {PC::hsl(360, 0.5f, 0.25f), "color.hsl(0deg, 50%, 25%)"},
      {PC::hsv(-90, 1, 1, 0.25f), "color.hsv(270deg, 100%, 100%, 25%)"},
      {PC::luma(0.5f, std::numeric_limits<float>::quiet_NaN()), "luma(50%, 0%)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.color.repr().view(), c.repr);
  EXPECT_EQ(Value(Color(PC::luma(0.5f))).repr().view(), "luma(50%)");
}

}  // namespace color_test
}  // namespace runel
