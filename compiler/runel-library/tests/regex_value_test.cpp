// The regex as a language value: its equality and hash, representation, casts and the `regex`
// constructor.
#include "runel/library/text/regex_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runel/library/foundations/func.h"
#include "runel/library/gen/text/regex.gen.h"
#include "runel/utils/hash.h"

#include "native_call.h"

namespace runel {
namespace regex_value_test {

using namespace test_support;

Regex compiled(std::string_view pattern) {
  MessageResult<Regex> regex = Regex::compile(pattern);
  EXPECT_TRUE(regex.is_ok()) << pattern << "\n" << (regex.is_err() ? regex.error().str() : "");
  return regex.release_value();
}

std::string first_match(const Regex& regex, std::string_view text) {
  std::optional<RegexMatch> m = regex.find_at(text, 0);
  // The word cannot be mistaken for an empty match, which returns "".
  if (!m) return "none";
  return std::string(text.substr(m->start(), m->end() - m->start()));
}

TEST(RegexValue, EqualityAndHashFollowThePatternText) {
  // The two equal values come from separate compilations, so their equality has to come from the
  // pattern and not from a shared object.
  Value plus = into_value(compiled("a+"));
  Value again = into_value(compiled("a+"));
  Value star = into_value(compiled("aa*"));
  EXPECT_EQ(plus, again);
  EXPECT_NE(plus, star);  // the same texts match, but the patterns differ
  auto hash_of = [](const Value& v) {
    StableHasher h;
    v.hash(h);
    return h.finish128();
  };
  EXPECT_EQ(hash_of(plus), hash_of(again));
  EXPECT_NE(hash_of(plus), hash_of(star));
}

TEST(RegexValue, ReprAndDebugQuoteThePattern) {
  Regex digits = compiled("\\d+");
  // The pattern has three characters, \d+. The representation doubles the backslash so that it
  // reads as a string literal in the language, and the C++ literal escapes it once more.
  EXPECT_EQ(RegexValue{digits}.repr().view(), "regex(\"\\\\d+\")");
  EXPECT_EQ(into_value(digits).repr().view(), "regex(\"\\\\d+\")");
  EXPECT_EQ(RegexValue{digits}.debug(), "Regex(\"\\\\d+\")");
  // A quote and a line break in the pattern are escaped too, so the representation stays on one
  // line and its string is not closed early.
  EXPECT_EQ(RegexValue{compiled("\"\n")}.repr().view(), "regex(\"\\\"\\n\")");
  // The pattern itself is returned raw, without the escapes of the two printed forms.
  EXPECT_EQ(digits.pattern(), "\\d+");
}

TEST(RegexValue, CastTakesOnlyRegexValues) {
  Regex regex = compiled("x");
  Value value = into_value(regex);
  EXPECT_EQ(value.ty(), Type(types::regex));
  EXPECT_TRUE(Reflect<Regex>::castable(value));
  HintedResult<Regex> back = from_value<Regex>(value);
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(back.value().pattern(), "x");

  // A string is not compiled on the way through a cast, even if it would be a valid pattern;
  // turning text into a regex is left to the constructor tested below.
  EXPECT_FALSE(Reflect<Regex>::castable(Value::str("x")));
  HintedResult<Regex> wrong = from_value<Regex>(Value::str("x"));
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().message().view(), "expected regex, found string");
}

TEST(RegexConstruct, CompilesThePattern) {
  SourceResult<Value> result = call_positional(kRegexConstruct, {Value::str("\\d+")});
  ASSERT_TRUE(result.is_ok());
  HintedResult<Regex> regex = from_value<Regex>(result.value());
  ASSERT_TRUE(regex.is_ok());
  // The match spans an Arabic-Indic digit and an ASCII one, so the Unicode meaning of \d also
  // holds for a regex built through the constructor.
  EXPECT_EQ(first_match(regex.value(), "ab٣4"), "٣4");
}

TEST(RegexConstruct, ReportsCompileErrorsAtThePattern) {
  SourceResult<Value> result = call_positional(kRegexConstruct, {Value::str("(abc")});
  ASSERT_TRUE(result.is_err());
  ASSERT_EQ(result.error().size(), 1u);
  const CompilerDiagnostic& diag = result.error()[0];
  // The error points at the argument that holds the pattern, not at the call as a whole. The text
  // keeps the layout of the compile error, line breaks and marker included.
  EXPECT_EQ(diag.span, DiagSpan::from(item_span(0)));
  EXPECT_EQ(diag.message.view(), "regex parse error:\n    (abc\n    ^\nerror: missing )");
}

TEST(RegexConstruct, RejectsOtherArguments) {
  SourceResult<Value> not_a_string = call_positional(kRegexConstruct, {Value(int64_t{1})});
  ASSERT_TRUE(not_a_string.is_err());
  EXPECT_EQ(not_a_string.error()[0].message.view(), "expected string, found integer");
  EXPECT_EQ(not_a_string.error()[0].span, DiagSpan::from(item_span(0)));

  // Both a missing pattern and a second positional argument are errors; only the fact is checked,
  // not the wording.
  EXPECT_TRUE(call_positional(kRegexConstruct, {}).is_err());
  EXPECT_TRUE(call_positional(kRegexConstruct, {Value::str("a"), Value::str("b")}).is_err());
}

TEST(RegexConstruct, IsTheConstructorOfTheRegexType) {
  Type regex = types::regex;
  EXPECT_EQ(regex.short_name(), "regex");
  EXPECT_EQ(regex.title(), "Regex");
  EXPECT_TRUE(regex.docs().starts_with("A regular expression."));
  MessageResult<Func> ctor = regex.constructor();
  ASSERT_TRUE(ctor.is_ok());
  // The addresses are compared, so the type must lead to this very function record and not to an
  // equal copy.
  EXPECT_EQ(ctor.value().native_data(), &kRegexConstruct);
  EXPECT_EQ(kRegexConstruct.name, "regex");
  EXPECT_EQ(kRegexConstruct.title, "Construct");
  EXPECT_EQ(*kRegexConstruct.returns, CastInfo::type(types::regex));
  const auto& params = *kRegexConstruct.params;
  // Checked fatally because the lines below index the first parameter.
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].name, "regex");
  EXPECT_EQ(params[0].input, CastInfo::type(types::str));
  // The pattern can be given by position only: it is required, and naming it is not offered.
  EXPECT_TRUE(params[0].positional && params[0].required);
  EXPECT_FALSE(params[0].named || params[0].variadic || params[0].settable);
  EXPECT_TRUE(params[0].docs.starts_with("The regular expression as a string."));
}

}  // namespace regex_value_test
}  // namespace runel
