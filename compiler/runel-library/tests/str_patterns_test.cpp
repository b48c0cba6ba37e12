// The string methods that take a pattern (a literal or a regex), called as the evaluator calls a
// method: the receiver first among the positional arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/str_patterns.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/gen/foundations/str.gen.h"
#include "runel/library/layout/align.h"
#include "runel/library/text/regex_value.h"

#include "native_call.h"

namespace runel {
namespace str_patterns_test {

using namespace test_support;

// A pattern that does not compile is reported together with its text, which tells apart the many
// patterns built inside the tables.
Value re(std::string_view pattern) {
  MessageResult<Regex> regex = Regex::compile(pattern);
  EXPECT_TRUE(regex.is_ok()) << pattern;
  return into_value<Regex>(regex.release_value());
}

// Taking the general `Alignment` lets callers pass a single `HAlignment` or a pair made by
// `Alignment::both`.
Value align(Alignment alignment) { return into_value<Alignment>(alignment); }

// A dictionary's entries in order, values in their source form: "start: 1, end: 3, ...".
std::string entries(const Dict& dict) {
  // The order of the dictionary is kept, so expected texts pin the order of the keys as well as
  // the values. Source form puts strings in quotes, which keeps an empty match visible as `text:
  // ""`.
  std::string out;
  for (const auto& [key, value] : dict) {
    if (!out.empty()) out += ", ";
    out += key.str() + ": " + value.repr().str();
  }
  return out;
}

// The result as text: a string as it is, a dictionary by its entries, an array of strings or
// dictionaries one item per line in brackets, other values in their source form; a failure as
// "error at " + where it landed + ": " + the message.
std::string outcome(const SourceResult<Value>& result) {
  // Hints are left out of the text here, so these tables say nothing about them.
  if (result.is_err()) {
    const CompilerDiagnostic& d = result.error()[0];
    return "error at " + place(d.span, "argument") + ": " + d.message.str();
  }
  if (result->is<Str>()) return result->as<Str>().str();
  if (result->is<Dict>()) return "{" + entries(result->as<Dict>()) + "}";
  if (result->is<Array>()) {
    std::string out;
    for (const Value& item : result->as<Array>()) {
      // An item that is not a dictionary has to be a string. Items are joined with nothing between
      // them, so the parts "a", "" and "b" read `[a][][b]`.
      out += item.is<Dict>() ? "{" + entries(item.as<Dict>()) + "}" : "[" + item.as<Str>().str() + "]";
    }
    // An empty array gets its own word, which keeps it apart from an empty string result and from
    // an array holding one empty string, which reads `[]`.
    return out.empty() ? "(empty)" : out;
  }
  // Results such as `none` and booleans end here; the prefix keeps a `none` result distinct from
  // the string "none".
  return "value: " + result->repr().str();
}

// Each row names its own function record, so one table can mix several methods.
void run(const std::vector<CallCase>& cases) { run_calls(cases, outcome); }

TEST(StrPatterns, LiteralSearch) {
  // The receiver counts as argument 0, so a bad pattern is reported at argument 1. The empty
  // literal is found in every text used here, even an empty one, and its first position is 0. A
  // symbol is accepted as its text, although the error message speaks of strings and regexes only.
  run({
      {"empty in empty", &kStrContains, {pos(s("")), pos(s(""))}, "value: true"},
      {"empty in text", &kStrContains, {pos(s("abc")), pos(s(""))}, "value: true"},
      {"empty starts empty", &kStrStartsWith, {pos(s("")), pos(s(""))}, "value: true"},
      {"empty ends text", &kStrEndsWith, {pos(s("abc")), pos(s(""))}, "value: true"},
      {"contains", &kStrContains, {pos(s("abcd")), pos(s("bc"))}, "value: true"},
      {"contains not", &kStrContains, {pos(s("abcd")), pos(s("x"))}, "value: false"},
      {"starts", &kStrStartsWith, {pos(s("abc")), pos(s("ab"))}, "value: true"},
      {"starts not", &kStrStartsWith, {pos(s("abc")), pos(s("bc"))}, "value: false"},
      {"longer than text", &kStrStartsWith, {pos(s("abc")), pos(s("abcd"))}, "value: false"},
      {"ends", &kStrEndsWith, {pos(s("abc")), pos(s("bc"))}, "value: true"},
      {"ends not", &kStrEndsWith, {pos(s("abc")), pos(s("ab"))}, "value: false"},
      {"symbol as text", &kStrContains, {pos(s("a+b")), pos(Value(Symbol::single("+")))}, "value: true"},
      {"position", &kStrPosition, {pos(s("abcabc")), pos(s("bc"))}, "value: 1"},
      {"position none", &kStrPosition, {pos(s("abcabc")), pos(s("x"))}, "value: none"},
      {"position of empty", &kStrPosition, {pos(s("abc")), pos(s(""))}, "value: 0"},
      {"find", &kStrFind, {pos(s("abcabc")), pos(s("bc"))}, "bc"},
      {"find none", &kStrFind, {pos(s("abcabc")), pos(s("x"))}, "value: none"},
      {"no pattern", &kStrContains, {pos(s("abc")), pos(Value(1))},
       "error at argument 1: expected string or regex, found integer"},
      {"other dynamic value", &kStrFind, {pos(s("abc")), pos(align(HAlignment::Left))},
       "error at argument 1: expected string or regex, found alignment"},
      {"missing", &kStrContains, {pos(s("abc"))}, "error at call: missing argument: pattern"},
  });
}

// Offsets count bytes from 0 and the end is exclusive: "bc" in "abcabc" gives 1 to 3 and 4 to 6.
// The search goes on from the end of the last match, so "aa" matches once in "aaa": after 0 to 2
// only one "a" is left. In the last row U+00E9 fills bytes 0 and 1, which makes 0, 2 and 3 the
// boundaries and skips 1.
TEST(StrPatterns, LiteralMatches) {
  const Value abcabc = s("abcabc");
  run({
      {"match", &kStrMatch, {pos(abcabc), pos(s("bc"))}, "{start: 1, end: 3, text: \"bc\", captures: ()}"},
      {"match none", &kStrMatch, {pos(abcabc), pos(s("x"))}, "value: none"},
      {"matches", &kStrMatches, {pos(abcabc), pos(s("bc"))},
       "{start: 1, end: 3, text: \"bc\", captures: ()}{start: 4, end: 6, text: \"bc\", captures: ()}"},
      {"matches none", &kStrMatches, {pos(abcabc), pos(s("x"))}, "(empty)"},
      {"no overlaps", &kStrMatches, {pos(s("aaa")), pos(s("aa"))}, "{start: 0, end: 2, text: \"aa\", captures: ()}"},
      // The empty literal matches at code point boundaries only.
      {"empty literal", &kStrMatches, {pos(s("\u00e9b")), pos(s(""))},
       "{start: 0, end: 0, text: \"\", captures: ()}{start: 2, end: 2, text: \"\", captures: ()}"
       "{start: 3, end: 3, text: \"\", captures: ()}"},
  });
}

// The end test cannot settle for the first match. When a match stops short of the end, the search
// resumes one character after that match's start, not after its end. With `a.|ab` on "aab" the
// first match is 0 to 2; resuming at 1 finds 1 to 3, which reaches the end, while resuming at 2
// would leave only "b". In the wide character row the first match is bytes 0 to 3 and the next
// search starts at 2, since 1 lies inside U+00E9.
TEST(StrPatterns, RegexSearch) {
  run({
      {"contains", &kStrContains, {pos(s("a1")), pos(re("\\d"))}, "value: true"},
      {"contains not", &kStrContains, {pos(s("ab")), pos(re("\\d"))}, "value: false"},
      {"empty regex", &kStrContains, {pos(s("")), pos(re(""))}, "value: true"},
      // The first match starts at 1, and no later one is looked for.
      {"starts later", &kStrStartsWith, {pos(s("baaa")), pos(re("a+"))}, "value: false"},
      {"starts", &kStrStartsWith, {pos(s("aab")), pos(re("a+"))}, "value: true"},
      {"ends", &kStrEndsWith, {pos(s("baaa")), pos(re("a+"))}, "value: true"},
      // The first match ends at 2; the one that ends at the end is found searching on from 1.
      {"ends on a second search", &kStrEndsWith, {pos(s("abab")), pos(re("ab"))}, "value: true"},
      {"ends overlapping", &kStrEndsWith, {pos(s("aab")), pos(re("a.|ab"))}, "value: true"},
      {"ends not", &kStrEndsWith, {pos(s("aba")), pos(re("ab"))}, "value: false"},
      // The second search starts after the two bytes of the first match's first character.
      {"ends after a wide character", &kStrEndsWith, {pos(s("\u00e9ab")), pos(re("\u00e9.|ab"))}, "value: true"},
      {"find", &kStrFind, {pos(s("ab12c3")), pos(re("\\d+"))}, "12"},
      {"find none", &kStrFind, {pos(s("abc")), pos(re("\\d+"))}, "value: none"},
      {"position", &kStrPosition, {pos(s("ab12c3")), pos(re("\\d+"))}, "value: 2"},
  });
}

// `captures` leaves out the whole match and holds one entry per group in the pattern. A group that
// took no part still keeps its place as `none`, so later groups do not shift. In the first row
// "not a cat" starts at byte 5 and is 9 bytes long, hence the end 14.
TEST(StrPatterns, RegexMatches) {
  const Value pat = re("not (a|an) (apple|cat)");
  run({
      {"groups", &kStrMatch, {pos(s("I am not a cat!")), pos(pat)},
       "{start: 5, end: 14, text: \"not a cat\", captures: (\"a\", \"cat\")}"},
      {"no match", &kStrMatch, {pos(s("I'm a doctor")), pos(pat)}, "value: none"},
      {"group left out", &kStrMatch, {pos(s("b")), pos(re("(a)|b"))},
       "{start: 0, end: 1, text: \"b\", captures: (none,)}"},
      {"matches", &kStrMatches, {pos(s("a1b22")), pos(re("\\d+"))},
       "{start: 1, end: 2, text: \"1\", captures: ()}{start: 3, end: 5, text: \"22\", captures: ()}"},
  });
}

TEST(StrPatterns, ReplaceWithText) {
  const Value banana = s("banana");
  // Without `count` every match is replaced; a count above the number of matches does the same,
  // and 0 returns the text unchanged. "banana" with "an" removed twice leaves "b" and "a". The
  // empty literal matches at 0, 1 and 2 in "ab", which puts a dash before, between and after the
  // letters. The count is argument 3, after the receiver, the pattern and the replacement.
  run({
      {"count 2", &kStrReplace, {pos(banana), pos(s("a")), pos(s("x")), named("count", Value(2))}, "bxnxna"},
      {"count 0", &kStrReplace, {pos(banana), pos(s("a")), pos(s("x")), named("count", Value(0))}, "banana"},
      {"all", &kStrReplace, {pos(banana), pos(s("a")), pos(s("x"))}, "bxnxnx"},
      {"count beyond", &kStrReplace, {pos(banana), pos(s("an")), pos(s("")), named("count", Value(9))}, "ba"},
      {"no match", &kStrReplace, {pos(banana), pos(s("x")), pos(s("y"))}, "banana"},
      {"empty literal", &kStrReplace, {pos(s("ab")), pos(s("")), pos(s("-"))}, "-a-b-"},
      {"regex", &kStrReplace, {pos(s("a1b22")), pos(re("\\d+")), pos(s("#"))}, "a#b#"},
      // Group references are not expanded.
      {"text as it is", &kStrReplace, {pos(s("ab")), pos(re("(a)")), pos(s("$1\\1"))}, "$1\\1b"},
      {"symbol replacement", &kStrReplace, {pos(s("a-b")), pos(s("-")), pos(Value(Symbol::single("+")))}, "a+b"},
      {"negative count", &kStrReplace, {pos(banana), pos(s("a")), pos(s("x")), named("count", Value(-1))},
       "error at argument 3: number must be at least zero"},
      {"bad replacement", &kStrReplace, {pos(banana), pos(s("a")), pos(Value(1))},
       "error at argument 2: expected string or function, found integer"},
  });
}

// A replacement function: each call's dictionary is kept, and the result is the matched text in
// brackets; with the text "int" it returns an integer, with "fail" an error at `kFailSpan`.
std::vector<std::string> g_calls;
// This span belongs to no argument of the calls below, so `place` reports it as "elsewhere".
const Span kFailSpan = Span::from_raw(0x0001'0000'0000'0099);

// Serves as the replacement callback: it receives one match dictionary per call, and its result
// stands in for the matched text.
SourceResult<Value> bracket_entry(Engine&, Context&, Args& args) {
  Dict dict = RUNEL_TRY(args.expect_positional<Dict>("match"));
  // Comes after the one expected argument has been taken; an error here leaves before the call is
  // recorded.
  RUNEL_TRY(finish_native_args(args));
  // Recorded before the special texts are looked at, so calls that go on to return an integer or
  // an error show up in `g_calls` too.
  g_calls.push_back(entries(dict));
  std::string text = dict.get("text")->as<Str>().str();
  if (text == "int") return Value(int64_t{7});
  if (text == "fail") return Err(Diagnostics{CompilerDiagnostic::error_at_str(kFailSpan, "it failed")});
  return Value::str("<" + text + ">");
}

// The list is empty although `bracket_entry` takes one positional argument; the entry reads its
// arguments itself, and the calls below work without a description.
std::vector<NativeParamInfo> bracket_params() { return {}; }
// `any` also covers the integer returned for "int", so that it is left to `replace` to reject it.
CastInfo bracket_returns() { return CastInfo::any(); }

// Lives at namespace scope and so outlasts the function values the tests build from it.
const NativeFuncData kBracket{
    .function = bracket_entry,
    .name = "bracket",
    .title = "Bracket",
    .docs = {},
    .keywords = {},
    .file = "test",
    .ident = "bracket",
    .params = Lazy<std::vector<NativeParamInfo>>(bracket_params),
    .returns = Lazy<CastInfo>(bracket_returns),
};

TEST(StrPatterns, ReplaceWithFunction) {
  const Value bracket = Value(Func::native(kBracket));
  // Adds to an ordinary row the dictionaries the callback must have received, in order. An empty
  // `calls` means that it must not have run.
  struct FuncCase {
    const char* name;
    std::vector<Item> items;
    std::string expected;
    std::vector<std::string> calls;
  };
  // In the "result is no string" row the first call succeeds and the second returns 7. The whole
  // replacement then fails, and nothing of the partial text comes back. The error falls on
  // argument 2, the function, whereas an error raised inside the callback keeps its own span.
  const FuncCase cases[] = {
      {"each match in order",
       {pos(s("banana")), pos(s("an")), pos(bracket)},
       "b<an><an>a",
       {"start: 1, end: 3, text: \"an\", captures: ()", "start: 3, end: 5, text: \"an\", captures: ()"}},
      {"count",
       {pos(s("banana")), pos(s("an")), pos(bracket), named("count", Value(1))},
       "b<an>ana",
       {"start: 1, end: 3, text: \"an\", captures: ()"}},
      {"count 0 calls nothing", {pos(s("banana")), pos(s("an")), pos(bracket), named("count", Value(0))}, "banana", {}},
      {"regex groups",
       {pos(s("x1y")), pos(re("(\\d)|z")), pos(bracket)},
       "x<1>y",
       {"start: 1, end: 2, text: \"1\", captures: (\"1\",)"}},
      {"result is no string",
       {pos(s("a int")), pos(re("[a-z]+")), pos(bracket)},
       "error at argument 2: expected string, found integer",
       {"start: 0, end: 1, text: \"a\", captures: ()", "start: 2, end: 5, text: \"int\", captures: ()"}},
      {"error passes through",
       {pos(s("fail")), pos(s("fail")), pos(bracket)},
       "error at elsewhere: it failed",
       {"start: 0, end: 4, text: \"fail\", captures: ()"}},
  };
  for (const FuncCase& c : cases) {
    SCOPED_TRACE(c.name);
    // `g_calls` is shared by all rows and tests. Without this, the calls of earlier rows would be
    // compared as if they were this row's.
    g_calls.clear();
    SourceResult<Value> result = call(kStrReplace, c.items);
    EXPECT_EQ(outcome(result), c.expected);
    // Checks the number and order of the calls, which the resulting text alone would not prove.
    EXPECT_EQ(g_calls, c.calls);
    // "elsewhere" does not tell which foreign span was reported, so the rows that expect it
    // compare the exact span as well.
    if (result.is_err() && c.expected.find("elsewhere") != std::string::npos) {
      EXPECT_EQ(result.error()[0].span, DiagSpan::from(kFailSpan));
    }
  }
}

// Where the complaint about a non-string result lands depends on the function value. Built without
// a span, as in the table above, it is reported at argument 2; built with `own`, it is reported at
// that span.
TEST(StrPatterns, ReplaceFunctionWithItsOwnSpanFailsThere) {
  const Span own = Span::from_raw(0x0001'0000'0000'0042);
  SourceResult<Value> result =
      call(kStrReplace, {pos(s("int")), pos(s("int")), pos(Value(Func::native(kBracket, own)))});
  // Stops here on success, since the next line reads the first diagnostic.
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error()[0].span, DiagSpan::from(own));
}

// Without a pattern, all white space at the chosen ends goes, whatever `repeat` says. With a
// pattern, `repeat` decides between all adjoining matches and a single one at each end: "ababxab"
// without "ab" is "x", or "abx" when trimmed once. Matches away from the ends stay, as in "a1b".
TEST(StrPatterns, Trim) {
  const Value spaced = s("  ab\t");
  // Argument numbers follow what was passed: `at` is argument 1 here because the pattern is left
  // out. `left` is refused although it is a horizontal alignment, since only `start` and `end` are
  // accepted. U+00A0, U+3000, U+2029 and U+0085 count as white space, U+200B does not. An empty
  // literal removes nothing and does not fall back to trimming white space.
  run({
      {"white space", &kStrTrim, {pos(spaced)}, "ab"},
      {"explicit none", &kStrTrim, {pos(spaced), pos(Value::none())}, "ab"},
      {"start", &kStrTrim, {pos(spaced), named("at", align(HAlignment::Start))}, "ab\t"},
      {"end", &kStrTrim, {pos(spaced), named("at", align(HAlignment::End))}, "  ab"},
      {"repeat has no effect", &kStrTrim, {pos(spaced), named("repeat", Value(false))}, "ab"},
      {"unicode white space", &kStrTrim, {pos(s("\u00a0\u3000a b\u2029\u0085"))}, "a b"},
      {"all white space", &kStrTrim, {pos(s(" \n "))}, ""},
      {"not white space", &kStrTrim, {pos(s("\u200bab"))}, "\u200bab"},
      {"left", &kStrTrim, {pos(spaced), named("at", align(HAlignment::Left))},
       "error at argument 1: expected either `start` or `end`"},
      {"two dimensional", &kStrTrim,
       {pos(spaced), named("at", align(Alignment::both(HAlignment::Start, VAlignment::Top)))},
       "error at argument 1: expected either `start` or `end`"},
      {"no alignment", &kStrTrim, {pos(spaced), named("at", Value(1))},
       "error at argument 1: expected alignment, found integer"},
      {"literal", &kStrTrim, {pos(s("ababxab")), pos(s("ab"))}, "x"},
      {"literal once", &kStrTrim, {pos(s("ababxab")), pos(s("ab")), named("repeat", Value(false))}, "abx"},
      {"literal at start", &kStrTrim, {pos(s("ababxab")), pos(s("ab")), named("at", align(HAlignment::Start))}, "xab"},
      {"literal at end", &kStrTrim, {pos(s("ababxab")), pos(s("ab")), named("at", align(HAlignment::End))}, "ababx"},
      {"literal everything", &kStrTrim, {pos(s("abab")), pos(s("ab"))}, ""},
      {"empty literal", &kStrTrim, {pos(s(" a ")), pos(s(""))}, " a "},
      {"regex", &kStrTrim, {pos(s("12a34")), pos(re("\\d"))}, "a"},
      {"regex once", &kStrTrim, {pos(s("12a34")), pos(re("\\d")), named("repeat", Value(false))}, "2a3"},
      {"regex at end", &kStrTrim, {pos(s("12a34")), pos(re("\\d")), named("at", align(HAlignment::End))}, "12a"},
      {"regex at start", &kStrTrim, {pos(s("12a34")), pos(re("\\d")), named("at", align(HAlignment::Start))}, "a34"},
      {"regex inside only", &kStrTrim, {pos(s("a1b")), pos(re("\\d"))}, "a1b"},
      {"regex everything", &kStrTrim, {pos(s("123")), pos(re("\\d"))}, ""},
  });
}

// The two modes treat empty parts differently. Without a pattern, runs of white space separate the
// words and no empty part appears, so blank text gives an empty array. With a pattern, n matches
// give n + 1 parts, empty ones included: ",a," has two matches and gives "", "a" and "". The empty
// literal matches four times in "abc", at both ends too, hence five parts.
TEST(StrPatterns, Split) {
  run({
      {"white space", &kStrSplit, {pos(s(" a  b "))}, "[a][b]"},
      {"unicode white space", &kStrSplit, {pos(s("a\u00a0b\u2003\u3000c\n"))}, "[a][b][c]"},
      {"only white space", &kStrSplit, {pos(s(" \t "))}, "(empty)"},
      {"empty", &kStrSplit, {pos(s(""))}, "(empty)"},
      {"explicit none", &kStrSplit, {pos(s("a b")), pos(Value::none())}, "[a][b]"},
      {"literal", &kStrSplit, {pos(s("a,,b")), pos(s(","))}, "[a][][b]"},
      {"literal at the ends", &kStrSplit, {pos(s(",a,")), pos(s(","))}, "[][a][]"},
      {"empty literal", &kStrSplit, {pos(s("abc")), pos(s(""))}, "[][a][b][c][]"},
      {"empty literal on a wide character", &kStrSplit, {pos(s("\u00e9")), pos(s(""))}, "[][\u00e9][]"},
      {"regex", &kStrSplit, {pos(s("a1b2")), pos(re("\\d"))}, "[a][b][]"},
      {"regex without match", &kStrSplit, {pos(s("ab")), pos(re("\\d"))}, "[ab]"},
  });
}

TEST(StrPatterns, ParameterDescriptions) {
  // Shared by `trim` and `replace`, so both have to describe the pattern with the same types.
  const CastInfo pattern = CastInfo::type(types::str) + CastInfo::type(types::regex);
  const auto& trim = *kStrTrim.params;
  // Four entries because the receiver is listed too, at index 0; the pattern is therefore index 1.
  // The assertion guards the indexing below.
  ASSERT_EQ(trim.size(), 4u);
  EXPECT_EQ(trim[1].key, "Str::trim::pattern");
  EXPECT_TRUE(trim[1].positional && !trim[1].required && !trim[1].named);
  ASSERT_NE(trim[1].default_, nullptr);
  EXPECT_TRUE(trim[1].default_().is_none());
  EXPECT_EQ(trim[1].input, pattern + CastInfo::type(types::none));
  // `at` has no default value to show. Leaving it out means both ends, which neither `start` nor
  // `end` could express.
  EXPECT_TRUE(trim[2].named && trim[2].default_ == nullptr);
  EXPECT_EQ(trim[2].input, CastInfo::type(types::alignment));
  ASSERT_NE(trim[3].default_, nullptr);
  EXPECT_TRUE(trim[3].default_().eq(Value(true)));

  const auto& replace = *kStrReplace.params;
  ASSERT_EQ(replace.size(), 4u);
  EXPECT_EQ(replace[1].input, pattern);
  EXPECT_TRUE(replace[1].required);
  EXPECT_EQ(replace[2].input, CastInfo::type(types::str) + CastInfo::type(types::function));
  // `count` has no default either; leaving it out replaces every match.
  EXPECT_TRUE(replace[3].named && replace[3].default_ == nullptr);
  EXPECT_EQ(replace[3].input, CastInfo::type(types::int_));

  // The three methods that look for a first match include `none` in their return types. `matches`
  // does not, because finding nothing gives an empty array.
  EXPECT_EQ(*kStrFind.returns, CastInfo::type(types::str) + CastInfo::type(types::none));
  EXPECT_EQ(*kStrPosition.returns, CastInfo::type(types::int_) + CastInfo::type(types::none));
  EXPECT_EQ(*kStrMatch.returns, CastInfo::type(types::dictionary) + CastInfo::type(types::none));
  EXPECT_EQ(*kStrMatches.returns, CastInfo::type(types::array));
  // The identifier ends in an underscore, so code that looks the record up by `ident` has to spell
  // it that way.
  EXPECT_EQ(kStrMatch.ident, "Str::match_");
  // A parameter key joins the type, the method and the parameter name with `::`.
  EXPECT_EQ((*kStrStartsWith.params)[1].key, "Str::starts_with::pattern");
}

}  // namespace str_patterns_test
}  // namespace runel
