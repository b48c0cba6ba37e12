/*
 * Pins the exact wording of the library's error texts and the escaped form of string literals.
 * Errors that carry hints are flattened into a list, message first, so one comparison covers the
 * wording, the order and the number of hints. Builders that return a plain string are compared
 * directly. The tests share no state, so they can run in any order. One of them expects the
 * process to end, which GoogleTest checks in a child process so that the others still run.
 */
#include <gtest/gtest.h>

#include "runel/library/errors.h"
#include "runel/library/foundations/repr.h"

namespace runel {
namespace errors_test {

// Flattens a hinted string into its message followed by its hints. The strings are copied out, so
// the result stays valid after the temporary passed in is gone.
std::vector<std::string> texts(const HintedString& h) {
  std::vector<std::string> out;
  for (const SharedString& s : h.items()) out.push_back(s.str());
  return out;
}

TEST(IndexErrors, Texts) {
  // The index is printed as the caller gave it: -7 stays -7 and is not turned into a position
  // counted from the end.
  EXPECT_EQ(str_index_out_of_bounds(-7, 3), "string index out of bounds (index: -7, len: 3)");
  EXPECT_EQ(str_index_not_boundary(2), "string index 2 is not a character boundary");
  // Strings put the missing default before the bounds text, while bytes and arrays put it after.
  // The builders therefore can't share one suffix without changing a message.
  EXPECT_EQ(str_index_no_default(5, 3),
            "no default value was specified and string index out of bounds (index: 5, len: 3)");
  EXPECT_EQ(byte_index_out_of_bounds(5, 3), "byte index out of bounds (index: 5, len: 3)");
  EXPECT_EQ(byte_index_no_default(5, 3),
            "byte index out of bounds (index: 5, len: 3) and no default value was specified");
  EXPECT_EQ(array_index_out_of_bounds(5, 3), "array index out of bounds (index: 5, len: 3)");
  EXPECT_EQ(array_index_no_default(-4, 3),
            "array index out of bounds (index: -4, len: 3) and no default value was specified");
}

TEST(UnknownVariable, MinusSignHints) {
  // The hint depends on the hyphens in the name. None gives no hint, one gives the singular "minus
  // sign", and two give the plural, with each hyphen spaced out: a-b-c becomes a - b - c.
  EXPECT_EQ(texts(unknown_variable_error("abc")), (std::vector<std::string>{"unknown variable: abc"}));
  EXPECT_EQ(texts(unknown_variable_error("a-b")),
            (std::vector<std::string>{
                "unknown variable: a-b",
                "if you meant to use subtraction, try adding spaces around the minus sign: `a - b`"}));
  EXPECT_EQ(texts(unknown_variable_error("a-b-c")),
            (std::vector<std::string>{
                "unknown variable: a-b-c",
                "if you meant to use subtraction, try adding spaces around the minus signs: `a - b - c`"}));
  EXPECT_EQ(texts(constant_mutation_error("x")), (std::vector<std::string>{"cannot mutate a constant: x"}));
}

TEST(UnknownVariable, InMath) {
  // The name true gets the literal hint in place of the standard library hints, although the flag
  // is the same as for rect below. The literal case has to be decided first.
  EXPECT_EQ(texts(unknown_variable_in_math_error("true", true)),
            (std::vector<std::string>{"unknown variable: true",
                                      "if you meant to use a literal, try adding a hash before it: `#true`"}));
  EXPECT_EQ(texts(unknown_variable_in_math_error("rect", true)),
            (std::vector<std::string>{
                "unknown variable: rect",
                "`rect` is not available directly in math, but is in the standard library",
                "to access `rect` in code mode you can add a hash: `#rect`",
                "or access `rect` in math mode by using the `std` module: `std.rect`"}));
  // With the flag false the hints turn to spelling: spaced letters or quoted text.
  EXPECT_EQ(texts(unknown_variable_in_math_error("abc", false)),
            (std::vector<std::string>{
                "unknown variable: abc",
                "if you meant to display multiple letters as is, try adding spaces between each letter: `a b c`",
                "or if you meant to display this as text, try placing it in quotes: `\"abc\"`"}));
  // Letters, not bytes.
  EXPECT_EQ(unknown_variable_in_math_error("\xCE\xB1\xCE\xB2", false).hints()[0],
            "if you meant to display multiple letters as is, try adding spaces between each letter: "
            "`\xCE\xB1 \xCE\xB2`");
}

TEST(MissingArgument, NamedKeyIsQuoted) {
  EXPECT_EQ(missing_argument_no_default(ArgumentKey(SharedString("fill"))),
            "no named argument \"fill\" and no default value was specified");
  // A positional key is shown as a bare index, while a named key is shown in quotes.
  EXPECT_EQ(missing_argument_no_default(ArgumentKey(int64_t{3})),
            "no positional argument at index 3 and no default value was specified");
}

TEST(IntegerParse, Texts) {
  EXPECT_EQ(texts(integer_parse_error(IntegerParseErrorKind::Empty, std::nullopt)),
            (std::vector<std::string>{"string must not be empty"}));
  EXPECT_EQ(integer_parse_error(IntegerParseErrorKind::InvalidDigit, std::nullopt).message(),
            "string contains invalid digits");
  // Base 10 reads the same as no base at all. Another base, such as 16, is named in the message.
  EXPECT_EQ(integer_parse_error(IntegerParseErrorKind::InvalidDigit, 10).message(), "string contains invalid digits");
  EXPECT_EQ(integer_parse_error(IntegerParseErrorKind::InvalidDigit, 16).message(),
            "string contains invalid digits for a base 16 integer");
  // Both overflow directions carry the same two hints and differ only in "too large" and "too
  // small", so the hints are written once.
  std::vector<std::string> hints{"value does not fit into a signed 64-bit integer", "try using a floating point number"};
  auto large = texts(integer_parse_error(IntegerParseErrorKind::PosOverflow, std::nullopt));
  EXPECT_EQ(large, (std::vector<std::string>{"integer value is too large", hints[0], hints[1]}));
  auto small = texts(integer_parse_error(IntegerParseErrorKind::NegOverflow, std::nullopt));
  EXPECT_EQ(small, (std::vector<std::string>{"integer value is too small", hints[0], hints[1]}));
}

TEST(OtherFailureTexts, Fields) {
  EXPECT_EQ(texts(decimal_float_mismatch()),
            (std::vector<std::string>{
                "cannot apply this operation to a decimal and a float",
                "if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"}));
  EXPECT_EQ(missing_field_error("dictionary", "x"), "dictionary does not contain field \"x\"");
  EXPECT_EQ(fieldless_type_error("integer"), "cannot access fields on type integer");

  // The error holds only its kind; the element and field names are supplied when the text is made.
  // Unknown means the element has no such field, while Unset means the field exists but has no
  // value yet.
  FieldAccessError unknown{FieldAccessError::Kind::Unknown};
  FieldAccessError unset{FieldAccessError::Kind::Unset};
  EXPECT_EQ(unknown.message("heading", "depth"), "heading does not have field \"depth\"");
  EXPECT_EQ(unset.message("heading", "body"), "field \"body\" in heading is not known at this point");
  EXPECT_EQ(unset.message_no_default("heading", "body"),
            "field \"body\" in heading is not known at this point and no default was specified");

  EXPECT_EQ(csl_style_unsuitable("IEEE"), "CSL style \"IEEE\" is not suitable for bibliographies");
  // Without a style name the quoted part is dropped and no empty pair of quotes is left behind.
  EXPECT_EQ(csl_style_unsuitable(std::nullopt), "CSL style is not suitable for bibliographies");
}

TEST(OtherFailureTexts, ContentRefcountOverflowEndsTheProcess) {
  // Passes only if the call ends the process and its error output matches the text, so returning
  // or throwing would fail the test.
  EXPECT_DEATH(content_refcount_overflow(), "reference count overflow");
}

TEST(Repr, StringLiteralForm) {
  struct Case {
    std::string_view text;
    std::string_view repr;
  } cases[] = {
      {"", "\"\""},
      {std::string_view("a\"b\\\t\0", 6), "\"a\\\"b\\\\\\t\\u{0}\""},
      {"'", "\"'\""},
      {"\xCC\x81", "\"\\u{301}\""},     // a combining mark alone
      {"\xC3\xA9", "\"\xC3\xA9\""},     // a precomposed letter stays
      {"a b", "\"a b\""},
      {"\xC2\xA0", "\"\\u{a0}\""},       // a space separator other than U+0020
      {"\n\r", "\"\\n\\r\""},
      {"\xE2\x80\xA8", "\"\\u{2028}\""},  // line separator
      {"\x01", "\"\\u{1}\""},
  };
  for (const Case& c : cases) {
    // The text is printed in escaped form, since some cases hold control characters or a lone
    // combining mark that would be unreadable in the trace.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(repr::repr_str(c.text), c.repr);
  }
}

}  // namespace errors_test
}  // namespace runel
