// The operator dictionary's lookups: fallback between forms, the two-character operators, negated
// operators, and the character classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "runel/assets/mathml.h"

namespace runel::mathml_test {
namespace {

using Form = OperatorInfo::Form;

TEST(OperatorInfo, RowsByTextAndForm) {
  struct Case {
    std::string_view text;
    Form form;
    bool strict;
    int row;
  };
  const Case cases[] = {
      {"=", Form::Infix, true, 0},
      {"=", Form::Infix, false, 0},
      {"|", Form::Infix, false, 1},
      {"|", Form::Prefix, true, 7},
      {"\u2211", Form::Infix, false, 11},  // infix and postfix fail, prefix answers
      {"\u2211", Form::Infix, true, 0},
      {"+", Form::Infix, true, 3},
      {"*", Form::Infix, true, 4},
      {"(", Form::Prefix, true, 7},
      {")", Form::Postfix, true, 8},
      {"!", Form::Postfix, true, 6},
      {"\u2192", Form::Infix, true, 2},
      {"\u222B", Form::Prefix, true, 9},
      {"\u2061", Form::Infix, true, 12},
      {"\u2208", Form::Infix, true, 0},
      {",", Form::Infix, true, 14},
      {"\u2202", Form::Prefix, true, 13},
      {"\U0001EEF0", Form::Postfix, true, 10},
      {"\U0001EEF0", Form::Infix, true, 0},
      {"<\u0338", Form::Infix, true, static_cast<int>(OperatorInfo::row_of("<", Form::Infix, true))},
      {"\u0320", Form::Infix, false, 0},  // the two-character operators' keys are not characters
      {"abc", Form::Infix, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OperatorInfo::row_of(c.text, c.form, c.strict), c.row);
  }
}

TEST(OperatorInfo, PairsAreKeysOfTheirOwn) {
  // A pair is looked up by a key of its own, not by its characters: "||" prefix does not stretch
  // as "|" does, "&&" infix is spaced though "&" is not listed; "!=" and the not-equal sign both
  // take the default.
  EXPECT_EQ(OperatorInfo::row_of("||", Form::Prefix, true), 5);
  EXPECT_EQ(OperatorInfo::row_of("|", Form::Prefix, true), 7);
  EXPECT_EQ(OperatorInfo::row_of("&&", Form::Infix, true), 3);
  EXPECT_EQ(OperatorInfo::row_of("&", Form::Infix, true), 0);
  EXPECT_EQ(OperatorInfo::row_of("!=", Form::Infix, true), 0);
  EXPECT_EQ(OperatorInfo::row_of("\u2260", Form::Infix, true), 0);
  OperatorInfo equal = OperatorInfo::of("=", Form::Infix, false);
  EXPECT_DOUBLE_EQ(equal.lspace, 5.0 / 18.0);
  EXPECT_DOUBLE_EQ(equal.rspace, 5.0 / 18.0);
  OperatorInfo sum = OperatorInfo::of("\u2211", Form::Prefix, true);
  EXPECT_TRUE(sum.has(OperatorInfo::Largeop));
  EXPECT_TRUE(sum.has(OperatorInfo::Movablelimits));
}

TEST(MathmlPredicates, CharacterClasses) {
  EXPECT_TRUE(mathml::is_fence("||"));
  EXPECT_TRUE(mathml::is_fence("("));
  EXPECT_TRUE(mathml::is_fence("\u2990"));
  EXPECT_FALSE(mathml::is_fence("+"));
  EXPECT_TRUE(mathml::is_separator(","));
  EXPECT_FALSE(mathml::is_separator(",,"));
  EXPECT_TRUE(mathml::will_auto_transform("x"));
  EXPECT_TRUE(mathml::will_auto_transform("\u2202"));
  EXPECT_TRUE(mathml::will_auto_transform("\u03B1"));
  EXPECT_FALSE(mathml::will_auto_transform("xy"));
  EXPECT_FALSE(mathml::will_auto_transform("1"));
  EXPECT_FALSE(mathml::will_auto_transform("\u03A2"));  // the unassigned capital final sigma
  EXPECT_TRUE(mathml::is_stretch_axis_inline(U'='));
  EXPECT_TRUE(mathml::is_stretch_axis_inline(0x2192));
  EXPECT_TRUE(mathml::is_stretch_axis_inline(0x1EEF1));
  EXPECT_FALSE(mathml::is_stretch_axis_inline(U'('));
  // Accents that do not stretch along the line.
  EXPECT_FALSE(mathml::is_stretch_axis_inline(U'"'));
  EXPECT_FALSE(mathml::is_stretch_axis_inline(0xA8));
  EXPECT_TRUE(mathml::is_stretch_axis_inline(0xFE38));
  EXPECT_FALSE(mathml::is_stretch_axis_inline(0x1EEF2));
}

TEST(MathmlPredicates, InlineStretchList) {
  // Arrows, harpoons and the frown that the dictionary stretches along the line (a shorter list
  // once left them out), two characters from outside the dictionary, and vertical arrows.
  const char32_t inline_axis[] = {0x219A, 0x21AE, 0x21CD, 0x21F4, 0x2322, 0x2794, 0x27F4,
                                  0x2900, 0x2962, 0x2B04, 0x2B95, 0x0332, 0x2500};
  for (char32_t c : inline_axis) EXPECT_TRUE(mathml::is_stretch_axis_inline(c)) << std::hex << static_cast<uint32_t>(c);
  const char32_t block_axis[] = {0x2191, 0x2195, 0x21D1, 0x21F5, 0x2912, 0x2B06, 0x2B96, 0xFE39};
  for (char32_t c : block_axis) EXPECT_FALSE(mathml::is_stretch_axis_inline(c)) << std::hex << static_cast<uint32_t>(c);
  // 244 below U+10000 and two above; none from the low bits of a larger code point.
  int below = 0, above = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (mathml::is_stretch_axis_inline(c)) ++(c <= 0xFFFF ? below : above);
  }
  EXPECT_EQ(below, 244);
  EXPECT_EQ(above, 2);
}

}  // namespace
}  // namespace runel::mathml_test
