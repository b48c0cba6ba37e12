// The `str` constructor and the `normalize` method, called through their records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/str_patterns.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/version.h"
#include "runel/library/gen/foundations/str.gen.h"

#include "native_call.h"

namespace runel {
namespace str_construct_test {

using namespace test_support;

// The string, or "error at " + where + ": " + the message, then " | hint: " + each hint.
std::string outcome(const SourceResult<Value>& result) {
  // A string comes back bare, so a row can expect `10`. Other kinds get the prefix "value: ", so a
  // constructor that returned the integer 10 would give `value: 10` and fail its row.
  if (result.is_ok()) return result->is<Str>() ? result->as<Str>().str() : "value: " + result->repr().str();
  // A failed result must hold at least one diagnostic; those after the first do not reach the
  // text.
  const CompilerDiagnostic& d = result.error()[0];
  std::string out = "error at " + place(d.span, "argument") + ": " + d.message.str();
  // Appending the hints also pins their absence: "unary of zero" expects the bare message, so a
  // hint there would fail the row.
  for (const Hint& hint : d.hints) out += " | hint: " + hint.text.str();
  return out;
}

void run(const NativeFuncData& func, const std::vector<ArgsCase>& cases) { run_calls(func, cases, outcome); }

Value bytes(std::vector<uint8_t> data) { return Value(Bytes(std::move(data))); }
Value base(int64_t b) { return Value(b); }

// U+2212, the minus sign, is three bytes in UTF-8 and differs from the ASCII hyphen. As a
// `std::string` it can be joined to a literal with `+`.
const std::string kMinus = "\u2212";

// Worked digits: 4000 is 15 * 256 + 10 * 16 + 0, hence "fa0". INT64_MIN has the magnitude 2^63,
// one more than `int64_t` can hold, so its row covers an input that cannot simply be negated; in
// base 2 it is a 1 and 63 zeros. The unary hint depends on the value as well as the base: 5 gets
// it, 0 and -3 do not.
TEST(StrConstruct, Integers) {
  // Giving a base at all is what a non-integer fails on: 2.5 with base 10 is an error, although 10
  // is the default and 2.7 without a base converts.
  run(kStrConstruct, {
      {"ten", {pos(Value(10))}, "10"},
      {"negative", {pos(Value(-7))}, kMinus + "7"},
      {"hex", {pos(Value(4000)), named("base", base(16))}, "fa0"},
      {"negative hex", {pos(Value(-255)), named("base", base(16))}, kMinus + "ff"},
      {"zero in binary", {pos(Value(0)), named("base", base(2))}, "0"},
      {"top digit", {pos(Value(35)), named("base", base(36))}, "z"},
      {"base 10 given", {pos(Value(12)), named("base", base(10))}, "12"},
      {"smallest", {pos(Value(INT64_MIN)), named("base", base(2))},
       kMinus + "1000000000000000000000000000000000000000000000000000000000000000"},
      {"unary", {pos(Value(5)), named("base", base(1))},
       "error at argument 1: base must be between 2 and 36 | hint: generate a unary representation with `\"1\" * 5`"},
      {"unary of zero", {pos(Value(0)), named("base", base(1))}, "error at argument 1: base must be between 2 and 36"},
      {"unary of a negative", {pos(Value(-3)), named("base", base(1))},
       "error at argument 1: base must be between 2 and 36"},
      {"base 37", {pos(Value(5)), named("base", base(37))}, "error at argument 1: base must be between 2 and 36"},
      {"base 0", {pos(Value(5)), named("base", base(0))}, "error at argument 1: base must be between 2 and 36"},
      {"base of a float", {pos(Value(2.5)), named("base", base(10))},
       "error at argument 1: base is only supported for integers"},
      {"base of a string", {pos(Value::str("ab")), named("base", base(10))},
       "error at argument 1: base is only supported for integers"},
      {"base is no integer", {pos(Value(5)), named("base", Value::str("2"))},
       "error at argument 1: expected integer, found string"},
      {"missing value", {}, "error at call: missing argument: value"},
      {"leftover", {pos(Value(1)), pos(Value(2))}, "error at argument 1: unexpected argument"},
  });
}

TEST(StrConstruct, OtherValues) {
  // The decimal keeps its trailing zero, and 1e8 is written out in plain digits. C3 A9 is the
  // UTF-8 form of U+00E9, while the byte FF occurs in no valid UTF-8, so that row must fail.
  run(kStrConstruct, {
      {"string", {pos(Value::str("ab"))}, "ab"},
      {"symbol", {pos(Value(Symbol::single("+")))}, "+"},
      {"float", {pos(Value(2.7))}, "2.7"},
      {"no exponent", {pos(Value(1e8))}, "100000000"},
      {"negative float", {pos(Value(-1.5))}, kMinus + "1.5"},
      {"decimal", {pos(Value(Decimal::parse("-1.50").value()))}, kMinus + "1.50"},
      {"version", {pos(Value(Version{1, 2, 3}))}, "1.2.3"},
      {"bytes", {pos(bytes({0xC3, 0xA9}))}, "\u00e9"},
      {"invalid bytes", {pos(bytes({0xFF}))}, "error at argument 0: bytes are not valid UTF-8"},
      {"label", {pos(Value(Label::from_name("intro")))}, "intro"},
      {"type", {pos(Value(Type(types::str)))}, "string"},
      {"none", {pos(Value::none())},
       "error at argument 0: expected integer, float, decimal, version, bytes, label, type, or string, found none"},
  });
}

TEST(StrConstruct, Record) {
  // Compares addresses, so the type has to hand out this very record and not an equal copy.
  EXPECT_EQ(Type(types::str).constructor().value().native_data(), &kStrConstruct);
  EXPECT_EQ(kStrConstruct.name, "str");
  EXPECT_EQ(kStrConstruct.title, "Construct");
  const auto& params = *kStrConstruct.params;
  // An assertion that ends the test, because the lines below index both parameters.
  ASSERT_EQ(params.size(), 2u);
  EXPECT_TRUE(params[0].positional && params[0].required);
  // The order matches the list in the error for `none` above: integer first, string last.
  EXPECT_EQ(params[0].input, CastInfo::type(types::int_) + CastInfo::type(types::float_) +
                                 CastInfo::type(types::decimal) + CastInfo::type(types::version) +
                                 CastInfo::type(types::bytes) + CastInfo::type(types::label) +
                                 CastInfo::type(types::type) + CastInfo::type(types::str));
  EXPECT_EQ(params[1].key, "Str::construct::base");
  EXPECT_TRUE(params[1].named && !params[1].required);
  ASSERT_NE(params[1].default_, nullptr);
  EXPECT_TRUE(params[1].default_().eq(Value(10)));
  EXPECT_EQ(*kStrConstruct.returns, CastInfo::type(types::str));
}

// Composition and compatibility are separate choices: NFC leaves the ligature U+FB01 alone, NFKD
// splits it into "fi", and NFKC turns the long s U+017F plus an accent into U+015B. Form names are
// case-sensitive, and an unknown string gets no "found ..." ending, unlike a value of the wrong
// type.
TEST(StrNormalize, Forms) {
  // The decomposed form of U+00E9: the letter e and a combining acute accent, three bytes where
  // the composed form has two.
  const std::string acute = "e\u0301";
  run(kStrNormalize, {
      {"nfd", {pos(Value::str("\u00e9")), named("form", Value::str("nfd"))}, acute},
      {"nfc by default", {pos(Value::str(acute))}, "\u00e9"},
      {"nfc", {pos(Value::str(acute + "x")), named("form", Value::str("nfc"))}, "\u00e9x"},
      {"nfkc", {pos(Value::str("\u017F\u0301")), named("form", Value::str("nfkc"))}, "\u015B"},
      {"nfkd", {pos(Value::str("\uFB01")), named("form", Value::str("nfkd"))}, "fi"},
      {"nfc keeps compatibility forms", {pos(Value::str("\uFB01"))}, "\uFB01"},
      {"empty", {pos(Value::str(""))}, ""},
      {"upper case", {pos(Value::str("x")), named("form", Value::str("NFC"))},
       "error at argument 1: expected \"nfc\", \"nfd\", \"nfkc\", or \"nfkd\""},
      {"no string", {pos(Value::str("x")), named("form", Value(1))},
       "error at argument 1: expected \"nfc\", \"nfd\", \"nfkc\", or \"nfkd\", found integer"},
  });
  const auto& params = *kStrNormalize.params;
  ASSERT_EQ(params.size(), 2u);
  ASSERT_NE(params[1].default_, nullptr);
  EXPECT_TRUE(params[1].default_().eq(Value::str("nfc")));
  // The size is asserted first because index 3 is read next; that member is "nfkd", the last in
  // the order the error message lists.
  ASSERT_EQ(params[1].input.members().size(), 4u);
  EXPECT_EQ(params[1].input.members()[3].docs(), "Like NFD, but using the Unicode compatibility decompositions.");
}

}  // namespace str_construct_test
}  // namespace runel
