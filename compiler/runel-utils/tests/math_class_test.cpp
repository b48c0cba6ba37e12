/*
 * Checks the lookup from a character to an optional math class at two levels: unicode_math_class,
 * which reads the property table, and default_math_class, which puts a few fixed classes in front
 * of it. Classes are compared by their printed names, with "none" for an empty optional, so a
 * single string column can describe both outcomes. Each table row is traced by its code point,
 * since several of the characters have no visible glyph.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "runel/utils/math_class.h"

namespace runel {
namespace math_class_test {

// "none" is not among the class names listed below, so a missing class cannot pass for a real one.
std::string show(std::optional<MathClass> cls) {
  return cls ? std::string(math_class_name(*cls)) : std::string("none");
}

// Four digits is a minimum width: U'.' gives "U+002E", while U+1D44E keeps its five digits. Even a
// full 32-bit value needs only 11 bytes with its terminator, so the buffer cannot cut the text.
std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

TEST(MathClass, NamesAreTheLibraryNames) {
  // The position in this list is the enumerator's numeric value, so the test pins the order of
  // MathClass as well as the spelling: value 3 must be "closing". A class inserted in the middle
  // shifts those after it and fails here.
  const char* expected[] = {"normal",     "alphabetic", "binary", "closing",     "diacritic",
                            "fence",      "glyph-part", "large",  "opening",     "punctuation",
                            "relation",   "space",      "unary",  "vary",        "special"};
  for (size_t i = 0; i < std::size(expected); i++) {
    EXPECT_EQ(math_class_name(static_cast<MathClass>(i)), expected[i]);
  }
}

// The twelve fixed characters, set against what the property table says of them.
TEST(MathClass, FixedClassesOverrideTheProperty) {
  struct Case {
    char32_t c;
    MathClass fixed;
  };
  const Case cases[] = {
      {U'.', MathClass::Normal},         {U'/', MathClass::Normal},
      {U':', MathClass::Relation},       {U'\u060C', MathClass::Punctuation},
      {U'\u214B', MathClass::Binary},    {U'\u22A5', MathClass::Normal},
      {U'\u22EE', MathClass::Normal},    {U'\u22EF', MathClass::Normal},
      {U'\u22F0', MathClass::Normal},    {U'\u22F1', MathClass::Normal},
      {U'\u23B0', MathClass::Opening},   {U'\u23B1', MathClass::Closing},
      {U'\u27C5', MathClass::Opening},   {U'\u27C6', MathClass::Closing},
      {U'\u27C7', MathClass::Binary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.c));
    // Going through show turns an empty result into a readable mismatch instead of a dereference
    // of an empty optional.
    EXPECT_EQ(show(default_math_class(c.c)), math_class_name(c.fixed));
  }
  // Where the property disagrees, the fixed class must win rather than merely coincide.
  EXPECT_EQ(show(unicode_math_class(U':')), "punctuation");
  EXPECT_EQ(show(unicode_math_class(U'.')), "punctuation");
  EXPECT_EQ(show(unicode_math_class(U'/')), "binary");
}

TEST(MathClass, PropertyTable) {
  struct Case {
    char32_t c;
    const char* cls;
  };
  const Case cases[] = {
      // Table ends and gaps around the binary search.
      {U'\0', "none"},
      {U'\u001F', "none"},
      {U'"', "none"},
      {U'\U0010FFFF', "none"},
      {U'\U0001EEFF', "none"},
      {U'\U0001D455', "none"},  // the hole left for the italic h
      // Filled in over the TeX data.
      {U'a', "alphabetic"},
      {U'z', "alphabetic"},
      {U'A', "alphabetic"},
      {U'`', "none"},
      {U'0', "normal"},
      {U'9', "normal"},
      {U'+', "vary"},
      {U'\u2212', "vary"},
      {U'\u00B1', "vary"},
      {U'\u2213', "vary"},
      {U'\u00AC', "unary"},
      {U' ', "space"},
      {U'\u2000', "space"},
      {U'\u200A', "space"},
      {U'\u200B', "none"},
      {U'\u23B7', "glyph-part"},
      {U'\u23AF', "glyph-part"},
      {U'\u239B', "glyph-part"},
      {U'\u23AD', "glyph-part"},
      {U'\u221A', "large"},
      // Straight from the TeX classes.
      {U'=', "relation"},
      {U'(', "opening"},
      {U']', "closing"},
      {U'|', "fence"},
      {U',', "punctuation"},
      {U'\u2211', "large"},
      {U'\u00D7', "binary"},
      {U'\u0301', "diacritic"},
      {U'\u23DE', "diacritic"},
      {U'\u03B1', "alphabetic"},
      {U'\U0001D44E', "alphabetic"},  // mathematical italic small a
      {U'\u221E', "normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.c));
    EXPECT_EQ(show(unicode_math_class(c.c)), c.cls);
    // Both lookups must agree on these rows, so a character whose fixed class differs from its
    // property cannot be listed here: ':' would need "punctuation" above and "relation" on this
    // line.
    EXPECT_EQ(show(default_math_class(c.c)), c.cls);
  }
}

}  // namespace math_class_test
}  // namespace runel
