// The operator dictionary's lookups: fallback between forms, the two-character operators, negated
// operators, and the character classes.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace runel::mathml_test
