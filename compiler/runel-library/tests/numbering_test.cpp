// Numbering patterns: parsing, the numeral systems, applying with and without an engine, one level,
// the trimmed form, the cast and the `numbering` function.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/foundations/context.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/numbering.gen.h"
#include "runel/library/model/numbering.h"
#include "runel/library/model/numeral_system_debug.h"

namespace runel {
namespace numbering_test {

using test_support::EngineFixture;
using test_support::kCall;

// Releases the result unchecked, so use it for valid patterns; invalid ones in these tests go
// through from_value, which returns the error.
NumberingPattern parse(std::string_view text) { return NumberingPattern::from_str(Str(text)).release_value(); }

// The text of the pattern applied with an engine; warnings land in `fixture`.
std::string apply(EngineFixture& fixture, std::string_view text, std::vector<uint64_t> numbers) {
  // With an engine a number the system cannot write falls back to plain digits and a warning, so
  // there is a value to release even then.
  return parse(text).apply(&fixture.engine, kCall, numbers).release_value().str();
}

TEST(NumberingPattern, PiecesAndSuffix) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, NamedNumeralSystem>> pieces;
    const char* suffix;
  };
  // The earliest counting symbol wins, even inside a word: the "i" of "Fig. 1" is read as lower
  // roman, leaving "F" as its prefix and "g. " as the prefix of the 1. What follows the last
  // counting symbol is the suffix, hence "bc" after the "a" of "abc".
  const Case cases[] = {
      {"abc", {{"", NamedNumeralSystem::LowerLatin}}, "bc"},
      {"Fig. 1", {{"F", NamedNumeralSystem::LowerRoman}, {"g. ", NamedNumeralSystem::Arabic}}, ""},
      {"1.a)", {{"", NamedNumeralSystem::Arabic}, {".", NamedNumeralSystem::LowerLatin}}, ")"},
      {"§ 一, ①", {{"§ ", NamedNumeralSystem::LowerSimplifiedChinese}, {", ", NamedNumeralSystem::CircledArabic}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NumberingPattern pattern = parse(c.text);
    // Stops before the loop below could index past the parsed pieces.
    ASSERT_EQ(pattern.pieces().size(), c.pieces.size());
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(pattern.pieces()[i].prefix.view(), c.pieces[i].first);
      EXPECT_EQ(pattern.pieces()[i].system, c.pieces[i].second);
    }
    EXPECT_EQ(pattern.suffix().view(), c.suffix);
    EXPECT_FALSE(pattern.trimmed());
    // The value form is the text, and it parses to the same pattern.
    Value value = into_value(pattern);
    EXPECT_EQ(value.as<Str>().view(), c.text);
    EXPECT_EQ(from_value<NumberingPattern>(value).value(), pattern);
  }
}

// Patterns read one after another, a repeated one among them, each give their own pieces.
TEST(NumberingPattern, ReadInTurnEachGivesItsOwn) {
  // The same text is read first, again at once, and once more after another pattern and a failed
  // read. Any state kept between reads must therefore neither hand back the wrong pieces nor be
  // spoiled by the failure.
  const NumberingPattern first = from_value<NumberingPattern>(test_support::s("1.")).value();
  EXPECT_EQ(from_value<NumberingPattern>(test_support::s("1.")).value(), first);
  const NumberingPattern other = from_value<NumberingPattern>(test_support::s("a)")).value();
  EXPECT_EQ(other.pieces()[0].system, NamedNumeralSystem::LowerLatin);
  EXPECT_EQ(other.suffix().view(), ")");
  EXPECT_FALSE(first == other);
  EXPECT_EQ(test_support::message_of(from_value<NumberingPattern>(test_support::s("xyz"))),
            "invalid numbering pattern");
  const NumberingPattern again = from_value<NumberingPattern>(test_support::s("1.")).value();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again.text().view(), "1.");
  EXPECT_EQ(again.suffix().view(), ".");
}

TEST(NumberingPattern, WithoutCountingSymbolFailsWhereWritten) {
  // Letters such as "x" or "b" do not count, so none of these texts yields a piece, and a pattern
  // needs at least one.
  for (const char* text : {"xyz", "", "b.c)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(test_support::message_of(from_value<NumberingPattern>(test_support::s(text))),
              "invalid numbering pattern");
    // Numbering also accepts functions, yet a bad string must still report the pattern error and
    // not a general type mismatch.
    EXPECT_EQ(test_support::message_of(from_value<Numbering>(test_support::s(text))), "invalid numbering pattern");
  }
  EXPECT_EQ(test_support::message_of(from_value<NumberingPattern>(Value(int64_t{1}))),
            "expected string, found integer");
  // The pattern is parsed while the heading is constructed, so the mistake surfaces there and not
  // when a number is first shown.
  auto heading = test_support::construct_with(
      HeadingElem::vtable(), {test_support::named("numbering", test_support::s("xyz")),
                              test_support::pos(test_support::s("Intro"))});
  ASSERT_TRUE(heading.is_err());
  EXPECT_EQ(heading.error()[0].message.view(), "invalid numbering pattern");
}

TEST(NumeralSystem, ShorthandsAndNames) {
  EXPECT_EQ(numeral_system_from_shorthand("1"), NamedNumeralSystem::Arabic);
  EXPECT_EQ(numeral_system_from_shorthand("I"), NamedNumeralSystem::UpperRoman);
  EXPECT_EQ(numeral_system_from_shorthand("壹"), NamedNumeralSystem::UpperSimplifiedChinese);
  // Debug names by variant; the last two are plural.
  EXPECT_EQ(numeral_system_debug(*numeral_system_from_shorthand("i")), "LowerRoman");
  EXPECT_EQ(numeral_system_debug(NamedNumeralSystem::Arabic), "Arabic");
  EXPECT_EQ(numeral_system_debug(NamedNumeralSystem::BengaliLetter), "BengaliLetters");
  EXPECT_EQ(numeral_system_debug(NamedNumeralSystem::Symbol), "Symbols");
  // The whole text must be one symbol: "①" selects a system, but "①①" does not.
  for (std::string_view text : {"b", "x", "", "①①"}) EXPECT_EQ(numeral_system_from_shorthand(text), std::nullopt);
  // Every system with a counting symbol is selected by it; the traditional Chinese ones have none.
  for (size_t i = 0; i < kNumeralSystemCount; ++i) {
    // Relies on the enumerators running from zero without gaps up to the count.
    auto system = static_cast<NamedNumeralSystem>(i);
    std::string_view symbol = numeral_system_symbol(system);
    // Comparing two truth values checks both directions: the traditional Chinese systems have no
    // symbol, and no other system lacks one.
    EXPECT_EQ(symbol.empty(), system == NamedNumeralSystem::LowerTraditionalChinese ||
                                  system == NamedNumeralSystem::UpperTraditionalChinese);
    if (!symbol.empty()) {
      // The round trip also requires symbols to be unique, since two systems sharing one could not
      // both be returned for it.
      EXPECT_EQ(numeral_system_from_shorthand(symbol), system) << numeral_system_name(system);
    }
  }
}

// Each pattern is a lone counting symbol, so prefix and suffix are empty and the output is the
// numeral itself. Several rows pin exceptions: Hebrew writes 15 and 16 as 9+6 and 9+7, also inside
// 115, and roman 9000 is an overlined V followed by an overlined IV.
TEST(NumeralSystem, Representations) {
  struct Case {
    const char* pattern;
    uint64_t n;
    const char* expected;
  };
  // Letter systems have no zero digit: with 26 letters, 27 is 1*26+1 and gives "aa", 702 is
  // 26*26+26 and gives "zz", and 703 needs a third letter. The symbol system repeats one of six
  // marks instead: n uses mark (n-1)%6, written (n-1)/6+1 times. So 8 is the second mark twice,
  // and 13 is the first mark three times.
  const Case cases[] = {
      {"1", 0, "0"},
      {"1", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {"a", 1, "a"},
      {"a", 26, "z"},
      {"a", 27, "aa"},
      {"a", 52, "az"},
      {"a", 702, "zz"},
      {"a", std::numeric_limits<uint64_t>::max(), "gkgwbylwrxtlpo"},
      {"A", 703, "AAA"},
      {"あ", 47, "ああ"},
      {"*", 1, "*"},
      {"*", 6, "‖"},
      {"*", 7, "**"},
      {"*", 8, "††"},
      {"*", 12, "‖‖"},
      {"①", 0, "⓪"},
      {"①", 20, "⑳"},
      {"①", 21, "㉑"},
      {"①", 50, "㊿"},
      {"⓵", 10, "⓾"},
      {"i", 0, "n"},
      {"I", 0, "N"},
      {"i", 14, "xiv"},
      {"i", 1994, "mcmxciv"},
      {"i", 4000, "i̅v̅"},
      {"I", 9000, "V̅I̅V̅"},
      {"α", 0, "𐆊"},
      {"α", 6, "στ"},
      {"α", 2024, "͵βκδ"},
      {"Α", 6, "ΣΤ"},
      {"ա", 10000, "քռ"},
      {"א", 15, "טו"},
      {"א", 16, "טז"},
      {"א", 115, "קטו"},
      {"١", 1024, "١٠٢٤"},
      {"أ", 5, "ه\u200D"},
      {"一", 0, "零"},
      {"一", 10, "十"},
      {"一", 112, "一百一十二"},
      {"一", 1010, "一千零一十"},
      {"一", 100001, "十万零一"},
      {"一", 100000000, "一亿"},
      {"壹", 12, "壹拾贰"},
      {"一", std::numeric_limits<uint64_t>::max(), "一千八百四十四京六千七百四十四兆零七百三十七亿零九百五十五万一千六百一十五"},
      {"ㄱ", 14, "ㅎ"},
      {"ㄱ", 15, "ㄱㄱ"},
      {"أ", 29, "أأ"},
      {"α", 999, "ϡϟθ"},
      {"α", 10000, "͵θ͵α"},
      {"א", 500, "תק"},
      {"א", 800, "תת"},
      {"*", 13, "***"},
      {"i", 3999, "mmmcmxcix"},
  };
  EngineFixture fixture;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.n));
    EXPECT_EQ(apply(fixture, c.pattern, {c.n}), c.expected);
  }
  // One fixture serves every row, so this proves that none of them fell back to plain digits with
  // a warning.
  EXPECT_EQ(fixture.sink.warnings().size(), 0u);
  // This system has no counting symbol and cannot be reached through a pattern, so it is called
  // directly.
  EXPECT_EQ(represent(NamedNumeralSystem::UpperTraditionalChinese, 20002).value().text(), "貳萬零貳");
}

// Every bijective system writes the largest number, and reading the text back with its digits
// (the texts of 1 to k) gives the number again.
TEST(NumeralSystem, BijectiveSystemsWriteTheLargestNumber) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (std::string_view symbol : {"a", "A", "あ", "い", "ア", "イ", "ㄱ", "가", "أ", "ক"}) {
    SCOPED_TRACE(symbol);
    NamedNumeralSystem system = *numeral_system_from_shorthand(symbol);
    std::vector<std::string> digits;
    // Collects the digits by writing 1, 2, 3 and so on until a text starts with the first digit
    // again. For "a" that happens at 27, "aa", leaving 26 digits. It works because no other single
    // digit begins with the text of the first.
    for (uint64_t d = 1;; ++d) {
      std::string text = represent(system, d).value().text();
      if (!digits.empty() && text.starts_with(digits[0])) break;
      digits.push_back(text);
    }
    std::string text = represent(system, kMax).value().text();
    std::string_view rest = text;
    uint64_t value = 0;
    while (!rest.empty()) {
      // Finds which digit the remaining text starts with. The index is zero-based, so the digit's
      // worth is d + 1.
      size_t d = 0;
      while (d < digits.size() && !rest.starts_with(digits[d])) ++d;
      ASSERT_LT(d, digits.size()) << "unreadable text " << text;
      // Multiplies by the number of digits, then adds the digit: "az" goes from 0 to 1 and then to
      // 1*26+26 = 52. The builtins return true on overflow, so a text that stands for too large a
      // number fails here instead of wrapping around.
      ASSERT_FALSE(__builtin_mul_overflow(value, digits.size(), &value)) << text;
      ASSERT_FALSE(__builtin_add_overflow(value, d + 1, &value)) << text;
      rest.remove_prefix(digits[d].size());
    }
    EXPECT_EQ(value, kMax) << text;
  }
}

TEST(NumeralSystem, RefusalsWarnWithEngineAndFailWithout) {
  struct Case {
    const char* pattern;
    uint64_t n;
    const char* message;
  };
  const Case cases[] = {
      {"a", 0, "the numeral system `latin` cannot represent zero"},
      {"ա", 0, "the numeral system `armenian` cannot represent zero"},
      {"*", 0, "the numeral system `symbol` cannot represent zero"},
      {"⓵", 0, "the numeral system `arabic.oo` cannot represent zero"},
      {"⓵", 11, "the number 11 is too large to be represented with the `arabic.oo` numeral system"},
      {"①", 51, "the number 51 is too large to be represented with the `arabic.o` numeral system"},
      // The bound on repeated symbols.
      {"*", 60001, "the number 60001 is too large to be represented with the `symbol` numeral system"},
      {"i", std::numeric_limits<uint64_t>::max(),
       "the number 18446744073709551615 is too large to be represented with the `roman` numeral system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.n));
    // A new fixture per row keeps the sink empty, so exactly one warning can be expected below.
    EngineFixture fixture;
    // The fallback is the number in plain digits, whatever system the pattern asked for.
    EXPECT_EQ(apply(fixture, c.pattern, {c.n}), std::to_string(c.n));
    ASSERT_EQ(fixture.sink.warnings().size(), 1u);
    const CompilerDiagnostic& warning = fixture.sink.warnings()[0];
    EXPECT_EQ(warning.severity, Severity::Warning);
    EXPECT_EQ(warning.message.view(), c.message);
    EXPECT_EQ(warning.span, DiagSpan::from(kCall));
    ASSERT_EQ(warning.hints.size(), 1u);
    EXPECT_EQ(warning.hints[0].text.view(), "this will become a hard error in the future");

    // The leading 1 can be written, so the refusal comes from the second number alone and must
    // still fail the whole application. No partial text is returned.
    const std::vector<uint64_t> numbers = {1, c.n};
    auto without = parse(std::string("1.") + c.pattern).apply(nullptr, kCall, numbers);
    ASSERT_TRUE(without.is_err());
    EXPECT_EQ(without.error().view(), c.message);
  }
  // Just inside the bound: ten thousand copies of the sixth symbol.
  std::string most = represent(NamedNumeralSystem::Symbol, 60000).value().text();
  // Sizes are in bytes, so the count of copies is multiplied by the length of one mark. 60000
  // gives (60000-1)/6+1 = 10000 copies, and 60001 would need one more.
  EXPECT_EQ(most.size(), 10000 * std::string_view("‖").size());
  EXPECT_EQ(most.substr(0, 3), "‖");
}

TEST(NumberingPattern, ApplyAllAndOneLevel) {
  struct Case {
    const char* pattern;
    bool trimmed;
    std::vector<uint64_t> numbers;
    const char* expected;
  };
  // With more numbers than pieces, the last piece repeats along with its prefix: "1.1)" on 1, 2, 3
  // gives "1.2.3)". With fewer, unused pieces vanish but the suffix stays, so "(1)" without
  // numbers is just ")". Trimming drops the first prefix and the suffix and keeps the prefixes in
  // between, so "(1.a)" on 2, 3, 4 becomes "2.c.d".
  const Case cases[] = {
      {"1.1)", false, {1, 2, 3}, "1.2.3)"},
      {"1.a.i", false, {1, 2}, "1.b"},
      {"I – 1", false, {12, 2}, "XII – 2"},
      {"1.", false, {1, 2, 3}, "1.2.3."},
      {"(1)", false, {}, ")"},
      {"(1.a)", false, {3}, "(3)"},
      {"1.a", true, {2, 3}, "2.c"},
      {"1.", true, {2, 3}, "2.3"},
      {"(1.a)", true, {2, 3, 4}, "2.c.d"},
  };
  EngineFixture fixture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    NumberingPattern pattern = c.trimmed ? parse(c.pattern).trimmed_form() : parse(c.pattern);
    EXPECT_EQ(pattern.apply(&fixture.engine, kCall, c.numbers).value().view(), c.expected);
  }
  // The level counts from zero and stops at the last piece, so level 5 also uses the "a". The
  // output takes the first piece's prefix and the suffix, not the prefix of the chosen piece:
  // level 1 of "(1.a)" gives "(b)" without the dot.
  EXPECT_EQ(parse("1.a)").apply_kth(fixture.engine, kCall, 1, 2).view(), "b)");
  EXPECT_EQ(parse("1.a)").apply_kth(fixture.engine, kCall, 5, 3).view(), "c)");
  EXPECT_EQ(parse("(1.a)").apply_kth(fixture.engine, kCall, 1, 2).view(), "(b)");
  // Checked before the next call, so the one warning counted afterwards must come from writing
  // zero in letters.
  EXPECT_EQ(fixture.sink.warnings().size(), 0u);
  EXPECT_EQ(parse("1.a)").apply_kth(fixture.engine, kCall, 1, 0).view(), "0)");
  EXPECT_EQ(fixture.sink.warnings().size(), 1u);
}

// Counts its positional arguments and remembers the last one.
Value g_last_argument;
SourceResult<Value> count_arguments(Engine&, Context&, Args& args) {
  Array values = args.to_pos();
  // Empties the record so that no argument is left over for the caller to reject.
  args.items_mut() = SharedVec<Arg>();
  // Without arguments the earlier value stays, so read the global only after a call that passed
  // some.
  if (values.size() > 0) g_last_argument = values.as_slice().back();
  return Value(static_cast<int64_t>(values.size()));
}
const NativeFuncData kCountArguments = test_support::bare_native("count", count_arguments);

TEST(Numbering, ApplyPatternOrFunction) {
  EngineFixture fixture;
  Context context;
  // The second number does not fit a signed 64-bit integer, so the pattern and the function have
  // to treat it differently.
  const std::vector<uint64_t> numbers = {4, std::numeric_limits<uint64_t>::max()};
  Value text = Numbering::pattern(Str("1.")).apply(fixture.engine, context, kCall, numbers).value();
  // A pattern works on the unsigned number directly and writes every digit.
  EXPECT_EQ(text.as<Str>().view(), "4.18446744073709551615.");
  EXPECT_EQ(Numbering::pattern(Str("1.a")).trimmed(), Numbering::pattern(parse("1.a").trimmed_form()));

  Numbering func = Numbering::func(Func::native(kCountArguments));
  // A function has no prefix or suffix to remove, so trimming returns it unchanged.
  EXPECT_EQ(func.trimmed(), func);
  Value count = func.apply(fixture.engine, context, kCall, numbers).value();
  EXPECT_EQ(count.as<int64_t>(), 2);
  // Past the signed range a number is passed as a float.
  EXPECT_EQ(g_last_argument.kind(), ValueKind::Float);
}

TEST(Numbering, TheFunction) {
  using test_support::pos;
  auto text = test_support::call(kNumbering, {pos(test_support::s("1.")), pos(Value(int64_t{1})), pos(Value(int64_t{2}))});
  EXPECT_EQ(text.value().as<Str>().view(), "1.2.");
  auto none = test_support::call(kNumbering, {pos(test_support::s("(1)"))});
  EXPECT_EQ(none.value().as<Str>().view(), ")");
  auto count = test_support::call(kNumbering, {pos(Value(Func::native(kCountArguments))), pos(Value(int64_t{4})),
                                               pos(Value(int64_t{5}))});
  EXPECT_EQ(count.value().as<int64_t>(), 2);

  auto negative = test_support::call(kNumbering, {pos(test_support::s("1")), pos(Value(int64_t{-1}))});
  // The error points at the offending argument, here item 1, not at the whole call. A bad pattern
  // below is blamed on item 0 in the same way.
  test_support::expect_one_error(negative, "number must be at least zero", test_support::item_span(1));
  auto bad = test_support::call(kNumbering, {pos(test_support::s("xyz")), pos(Value(int64_t{1}))});
  test_support::expect_one_error(bad, "invalid numbering pattern", test_support::item_span(0));
}

}  // namespace numbering_test
}  // namespace runel
