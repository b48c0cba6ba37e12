// The string methods that work by position, called as the evaluator calls a method (the receiver
// first among the positional arguments), and the operations behind them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/str_methods.h"
#include "runel/library/gen/foundations/str.gen.h"

#include "native_call.h"

namespace runel {
namespace str_test {

using namespace test_support;

// Clusters worth segmenting: an accent, a pirate flag (an emoji joined with U+200D), a family.
constexpr const char* kAcute = "e\u0301";
// One cluster made of four code points, which take 4 + 3 + 3 + 3 = 13 bytes in UTF-8.
// LengthCountsBytes depends on that sum, so changing this text changes the expected length there.
constexpr const char* kFlag = "\U0001F3F4\u200D\u2620\uFE0F";
// Five code points, three emoji with two joiners between them, that must come out as a single
// cluster.
constexpr const char* kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";


// The result as text: the string, or "error: " + the message and where it landed.
std::string outcome(const SourceResult<Value>& result) {
  // Only the first diagnostic is read, so any further ones in the same result would go unnoticed.
  if (result.is_err()) {
    const CompilerDiagnostic& d = result.error()[0];
    // Two places are told apart: the span of the whole call, and everything else, which is
    // labelled "argument" without saying which one.
    std::string where = d.span == DiagSpan::from(kCall) ? "call" : "argument";
    // An error therefore reads "error at call: ..." or "error at argument: ...", and the tables
    // spell out that prefix.
    return "error at " + where + ": " + d.message.str();
  }
  // A string comes back bare while other values get the "value: " prefix, so the string "97" and
  // the integer 97 cannot be mistaken for each other in a table.
  if (result->is<Str>()) return result->as<Str>().str();
  return "value: " + result->repr().str();
}

// A row holds its name, the native function, the arguments with the receiver first, and the exact
// text outcome must give.
void run(const std::vector<CallCase>& cases) { run_calls(cases, outcome); }

TEST(StrMethods, LengthCountsBytes) {
  // The length is the number of UTF-8 bytes, neither code points nor clusters: U+00E9 is one
  // character but counts 2, and the flag is one cluster but counts 13.
  run({
      {"empty", &kStrLen, {pos(Value::str(""))}, "value: 0"},
      {"precomposed", &kStrLen, {pos(Value::str("\u00e9"))}, "value: 2"},
      {"ascii", &kStrLen, {pos(Value::str("abc"))}, "value: 3"},
      {"flag", &kStrLen, {pos(Value::str(kFlag))}, "value: 13"},
  });
}

TEST(StrMethods, FirstAndLastTakeWholeClusters) {
  // The text is e, U+0301, x, e, U+0301. Taking a single code point would give a bare "e" at the
  // front and a bare accent at the back, so both ends show that whole clusters are taken.
  const std::string accented = std::string(kAcute) + "x" + kAcute;
  // The default matters only for an empty string; "ab" ignores it. Its type is checked all the
  // same: none is rejected at the argument, because the default has to be a string here.
  run({
      {"first", &kStrFirst, {pos(Value::str(accented))}, kAcute},
      {"last", &kStrLast, {pos(Value::str(accented))}, kAcute},
      {"last flag", &kStrLast, {pos(Value::str(std::string("a") + kFlag))}, kFlag},
      {"first of crlf", &kStrFirst, {pos(Value::str("\r\nx"))}, "\r\n"},
      {"empty", &kStrFirst, {pos(Value::str(""))}, "error at call: string is empty"},
      {"empty last", &kStrLast, {pos(Value::str(""))}, "error at call: string is empty"},
      {"default", &kStrFirst, {pos(Value::str("")), named("default", Value::str("x"))}, "x"},
      {"default unused", &kStrLast, {pos(Value::str("ab")), named("default", Value::str("x"))}, "b"},
      {"none default", &kStrFirst, {pos(Value::str("")), named("default", Value::none())},
       "error at argument: expected string, found none"},
  });
}

TEST(StrMethods, AtResolvesByteIndices) {
  const Value abc = Value::str("abc");
  const Value combining = Value::str(std::string(kAcute) + "x");
  // A negative index counts from the end: -1 + 3 = 2 gives "c", while -4 + 3 = -1 lies before the
  // start. Index 3 equals the length and is already out of bounds. The message shows the index as
  // it was passed, not the resolved one. A default covers indices out of bounds but not an index
  // inside a character, and an explicit none is a real default, unlike leaving it out. Index 1 of
  // e + U+0301 is a character boundary though not a cluster boundary, so the accent comes back
  // alone.
  run({
      {"negative", &kStrAt, {pos(abc), pos(Value(-1))}, "c"},
      {"end", &kStrAt, {pos(abc), pos(Value(3))},
       "error at call: no default value was specified and string index out of bounds (index: 3, len: 3)"},
      {"end with none", &kStrAt, {pos(abc), pos(Value(3)), named("default", Value::none())}, "value: none"},
      {"before start", &kStrAt, {pos(abc), pos(Value(-4)), named("default", Value(0))}, "value: 0"},
      {"far out", &kStrAt, {pos(abc), pos(Value(std::numeric_limits<int64_t>::min()))},
       "error at call: no default value was specified and string index out of bounds (index: "
       "-9223372036854775808, len: 3)"},
      {"inside a character", &kStrAt, {pos(Value::str("\u00e9")), pos(Value(1)), named("default", Value::str("x"))},
       "error at call: string index 1 is not a character boundary"},
      {"whole cluster", &kStrAt, {pos(combining), pos(Value(0))}, kAcute},
      {"mark alone", &kStrAt, {pos(combining), pos(Value(1))}, "\u0301"},
      {"missing index", &kStrAt, {pos(abc)}, "error at call: missing argument: index"},
  });
}

TEST(StrMethods, SliceByStartEndAndCount) {
  const Value s = Value::str("abcdef");
  // With a count the end is start + count, then resolved like any other index: 1 + 2 = 3 gives
  // "bc", and 1 - 2 = -1 becomes 5 and gives "bcde". Adding the largest int64_t to 1 must saturate
  // instead of wrapping to a negative index, hence 9223372036854775807 in the message. An end
  // before the start gives an empty string rather than an error, and an end of none does not
  // conflict with a count.
  run({
      {"start and end", &kStrSlice, {pos(s), pos(Value(1)), pos(Value(3))}, "bc"},
      {"from the back", &kStrSlice, {pos(s), pos(Value(-2))}, "ef"},
      {"end before start", &kStrSlice, {pos(s), pos(Value(4)), pos(Value(2))}, ""},
      {"count", &kStrSlice, {pos(s), pos(Value(1)), named("count", Value(2))}, "bc"},
      {"none end", &kStrSlice, {pos(s), pos(Value(1)), pos(Value::none()), named("count", Value(2))}, "bc"},
      {"both", &kStrSlice, {pos(s), pos(Value(1)), pos(Value(3)), named("count", Value(2))},
       "error at call: `end` and `count` are mutually exclusive"},
      {"count too far", &kStrSlice, {pos(s), pos(Value(2)), named("count", Value(9))},
       "error at call: string index out of bounds (index: 11, len: 6)"},
      {"negative count", &kStrSlice, {pos(s), pos(Value(1)), named("count", Value(-2))}, "bcde"},
      {"start too far", &kStrSlice, {pos(s), pos(Value(7))},
       "error at call: string index out of bounds (index: 7, len: 6)"},
      {"huge count", &kStrSlice, {pos(s), pos(Value(1)), named("count", Value(std::numeric_limits<int64_t>::max()))},
       "error at call: string index out of bounds (index: 9223372036854775807, len: 6)"},
      {"inside a character", &kStrSlice, {pos(Value::str("\u00e9")), pos(Value(0)), pos(Value(1))},
       "error at call: string index 1 is not a character boundary"},
      {"end is no string", &kStrSlice, {pos(s), pos(Value(1)), pos(Value::str("x"))},
       "error at argument: expected integer or none, found string"},
  });
}

std::vector<std::string> texts(const SourceResult<Value>& result) {
  std::vector<std::string> out;
  // The call must have succeeded with an array of strings; callers pass only inputs for which that
  // holds.
  for (const Value& v : result->as<Array>()) out.push_back(v.as<Str>().str());
  return out;
}

TEST(StrMethods, ClustersAndCodepoints) {
  // One text with both of its expected splits, so the two methods are compared on the same input.
  struct Split {
    const char* name;
    std::string text;
    std::vector<std::string> clusters;
    std::vector<std::string> codepoints;
  };
  // Regional indicators pair up from the front, so three of them give one pair and one left alone.
  // CR followed by LF is a single cluster, whereas the CR at the very end stands by itself.
  const Split cases[] = {
      {"empty", "", {}, {}},
      {"combining", "a\u0301b", {"a\u0301", "b"}, {"a", "\u0301", "b"}},
      {"crlf", "a\r\nb\r", {"a", "\r\n", "b", "\r"}, {"a", "\r", "\n", "b", "\r"}},
      {"family", std::string(kFamily) + "!",
       {kFamily, "!"},
       {"\U0001F468", "\u200D", "\U0001F469", "\u200D", "\U0001F467", "!"}},
      {"regional indicators", "\U0001F1E9\U0001F1EA\U0001F1EB",
       {"\U0001F1E9\U0001F1EA", "\U0001F1EB"},
       {"\U0001F1E9", "\U0001F1EA", "\U0001F1EB"}},
  };
  for (const Split& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(call(kStrClusters, {pos(Value::str(c.text))})), c.clusters);
    EXPECT_EQ(texts(call(kStrCodepoints, {pos(Value::str(c.text))})), c.codepoints);
  }
}

TEST(StrMethods, UnicodeConversions) {
  // The wrong input is caught in two places. A number that is negative or needs more than 32 bits
  // fails while the argument is cast, so the error lands there; 55296 (0xD800) and 1114112
  // (0x110000) pass the cast and are refused by the method, so the error lands at the call. In the
  // other direction "exactly one character" means one code point: e + U+0301 is one cluster but is
  // refused.
  run({
      {"to", &kStrToUnicode, {pos(Value::str("a"))}, "value: 97"},
      {"to four bytes", &kStrToUnicode, {pos(Value::str("\U0001F3F4"))}, "value: 127988"},
      {"two", &kStrToUnicode, {pos(Value::str("ab"))}, "error at argument: expected exactly one character"},
      {"none", &kStrToUnicode, {pos(Value::str(""))}, "error at argument: expected exactly one character"},
      {"one cluster", &kStrToUnicode, {pos(Value::str(kAcute))}, "error at argument: expected exactly one character"},
      {"no string", &kStrToUnicode, {pos(Value(97))}, "error at argument: expected string, found integer"},
      {"from", &kStrFromUnicode, {pos(Value(97))}, "a"},
      {"from the top", &kStrFromUnicode, {pos(Value(0x10FFFF))}, "\U0010FFFF"},
      {"surrogate", &kStrFromUnicode, {pos(Value(55296))}, "error at call: 0xd800 is not a valid codepoint"},
      {"beyond", &kStrFromUnicode, {pos(Value(1114112))}, "error at call: 0x110000 is not a valid codepoint"},
      {"negative", &kStrFromUnicode, {pos(Value(-1))}, "error at argument: number must be at least zero"},
      {"too large", &kStrFromUnicode, {pos(Value(int64_t{1} << 32))}, "error at argument: number too large"},
  });
}

TEST(StrMethods, RevKeepsClustersIntact) {
  // Reversal works on clusters. Reversing code points would put the accent before its letter,
  // break the flag's joined sequence and turn CR LF into LF CR.
  run({
      {"ascii", &kStrRev, {pos(Value::str("abc"))}, "cba"},
      {"empty", &kStrRev, {pos(Value::str(""))}, ""},
      {"flag", &kStrRev, {pos(Value::str(std::string("Hello ") + kFlag))}, std::string(kFlag) + " olleH"},
      {"accent", &kStrRev, {pos(Value::str(std::string(kAcute) + "x"))}, std::string("x") + kAcute},
      {"crlf", &kStrRev, {pos(Value::str("a\r\nb"))}, "b\r\na"},
  });
}

TEST(StrMethods, Repeat) {
  EXPECT_EQ(str::repeat("ab", 3).value(), "ababab");
  EXPECT_EQ(str::repeat("ab", 0).value(), "");
  // Zero bytes times any count is still zero, so even the largest count must succeed for an empty
  // string.
  EXPECT_EQ(str::repeat("", std::numeric_limits<uint64_t>::max()).value(), "");
  // 2 × (2^64 - 1) does not fit in 64 bits, so the length computation itself overflows.
  MessageResult<Str> overflow = str::repeat("ab", std::numeric_limits<uint64_t>::max());
  ASSERT_TRUE(overflow.is_err());
  EXPECT_EQ(overflow.error(), "cannot repeat this string 18446744073709551615 times");
  // A length that fits in 64 bits but no string can hold fails the same way instead of throwing.
  MessageResult<Str> huge = str::repeat("ab", std::numeric_limits<int64_t>::max());
  // Here the length is 2 × (2^63 - 1) = 2^64 - 2, which passes a plain 64-bit overflow check; a
  // second limit has to refuse it.
  ASSERT_TRUE(huge.is_err());
  EXPECT_EQ(huge.error(), "cannot repeat this string 9223372036854775807 times");
}

TEST(StrMethods, CharacterForm) {
  // A single quote needs no escape between double quotes. A lone combining mark is written as an
  // escape, since it would otherwise attach to the opening quote, while U+00E9 is printed as it
  // is.
  EXPECT_EQ(str::repr_char(U'\''), "\"'\"");
  EXPECT_EQ(str::repr_char(U'\u0301'), "\"\\u{301}\"");
  EXPECT_EQ(str::repr_char(U'\u00e9'), "\"\u00e9\"");
  EXPECT_EQ(str::repr_char(U'\0'), "\"\\u{0}\"");
}

TEST(StrType, ScopeListsTheMethodsInOrder) {
  std::vector<std::string> names;
  for (const Scope::Entry& entry : Type(types::str).scope().entries()) names.push_back(entry.first.str());
  const std::vector<std::string> expected = {
      "len",       "first",    "last",        "at",        "slice", "clusters", "codepoints",
      "to-unicode", "from-unicode", "normalize", "contains", "starts-with", "ends-with", "find",
      "position",  "match",    "matches",     "replace",   "trim",  "split",    "rev"};
  // The comparison covers order and number as well as names, so a method added to or moved within
  // the scope needs the same change in this list.
  EXPECT_EQ(names, expected);
}

TEST(StrType, OptionalParametersHaveNoDefaultUnlessProduced) {
  const auto& slice = *kStrSlice.params;
  ASSERT_EQ(slice.size(), 4u);
  EXPECT_EQ(slice[0].key, "Str::slice::self_");
  const NativeParamInfo& end = slice[2];
  EXPECT_TRUE(end.positional && !end.required && !end.named);
  // The parameter has a function that produces its default, here none. A null function, as for
  // count below, means that an omitted argument has no value to fall back on.
  ASSERT_NE(end.default_, nullptr);
  EXPECT_TRUE(end.default_().is_none());
  EXPECT_EQ(end.input, CastInfo::type(types::int_) + CastInfo::type(types::none));
  const NativeParamInfo& count = slice[3];
  EXPECT_TRUE(count.named && !count.required && count.default_ == nullptr);

  const auto& first = *kStrFirst.params;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].key, "Str::first::default");
  EXPECT_TRUE(first[1].named && !first[1].required && first[1].default_ == nullptr);
  // The default of this method may be of another type than string, so its declared result cannot
  // be narrower than any value.
  EXPECT_EQ(*kStrAt.returns, CastInfo::any());

  const auto& to_unicode = *kStrToUnicode.params;
  ASSERT_EQ(to_unicode.size(), 1u);
  EXPECT_EQ(to_unicode[0].key, "Str::to_unicode::character");
  EXPECT_EQ(to_unicode[0].input, CastInfo::type(types::str));
}

}  // namespace str_test
}  // namespace runel
