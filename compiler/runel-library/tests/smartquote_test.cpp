/*
 * Checks how quote settings are read from values, which quote characters a language and region
 * select, and how straight quotes become opening, closing, apostrophe or prime marks. The cast
 * tests turn each result into a short text, so one table can hold both successes and errors. For
 * the quoter tests, `quotes_of` picks the characters and `smarten` feeds a text through a new
 * `SmartQuoter`, which keeps a stack of open quotes between calls. Because of that stack, the
 * order of the calls matters wherever a test drives one quoter directly.
 */
#include "runel/library/text/smartquote.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace smartquote_test {

Value str(const char* text) { return Value(Str(text)); }

Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  Dict out;
  // Elements of an initializer list are const, so the values are copied here and cannot be moved
  // out.
  for (const auto& [key, value] : entries) out.insert(Str(key), value);
  return Value(std::move(out));
}

// A custom pair prints as open and close with a bar between them, which shows where a text was
// split: "«»" gives "«|»".
std::string side(const Smart<SmartQuoteSet>& set) {
  return set.is_auto() ? "auto" : set.custom_value().open.str() + "|" + set.custom_value().close.str();
}

// Serves both cast results. The branch is chosen at compile time because the two types have
// different members; a pair prints as "open|close", a dictionary as "double / single".
template <class T>
std::string outcome(const HintedResult<T>& result) {
  if (result.is_err()) return "error: " + result.error().message().str();
  if constexpr (std::is_same_v<T, SmartQuoteSet>) {
    return result.value().open.str() + "|" + result.value().close.str();
  } else {
    return side(result.value().double_) + " / " + side(result.value().single);
  }
}

struct Case {
  const char* name;
  Value input;
  const char* expected;
};

TEST(SmartQuoteCast, OnePair) {
  // A single text is split by grapheme clusters and must hold exactly two, so an emoji with its
  // skin tone counts once. Array items are taken whole whatever their length, but there must be
  // two of them. In the messages a count of 0 takes the singular noun, like 1.
  const Case cases[] = {
      {"two clusters", str("«»"), "«|»"},
      {"a symbol stands for its text", Value(Symbol::single("‹›")), "‹|›"},
      {"three clusters", str("«-»"), "error: expected 2 characters, found 3 characters"},
      {"one cluster", str("«"), "error: expected 2 characters, found 1 character"},
      {"empty text", str(""), "error: expected 2 characters, found 0 character"},
      // A thumbs-up with a skin tone and an e with a combining acute: two clusters, kept whole.
      {"clusters of several code points", str("\U0001F44D\U0001F3FDe\u0301"), "\U0001F44D\U0001F3FD|e\u0301"},
      {"an array may hold longer texts", Value(Array{str("««"), str("»»")}), "««|»»"},
      {"three quotes", Value(Array{str("a"), str("b"), str("c")}), "error: expected 2 quotes, found 3 quotes"},
      {"one quote", Value(Array{str("a")}), "error: expected 2 quotes, found 1 quote"},
      {"no quotes", Value(Array{}), "error: expected 2 quotes, found 0 quote"},
      {"a number in the array", Value(Array{str("a"), Value(int64_t{1})}), "error: expected string, found integer"},
      {"another kind", Value(int64_t{2}), "error: expected array or string, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(from_value<SmartQuoteSet>(c.input)), c.expected);
  }
}

TEST(SmartQuoteCast, DoubleAndSingle) {
  // A lone text or array sets the double quotes and leaves the single ones on auto. A dictionary
  // sets the kinds it names, and a missing key means the same as auto. The list of expected types
  // depends on the level: a bad side may also have been auto, a bad outer value may also have been
  // a dictionary.
  const Case cases[] = {
      {"text sets the double quotes", str("<>"), "<|> / auto"},
      {"an array too", Value(Array{str("<<"), str(">>")}), "<<|>> / auto"},
      {"a bad text fails as the pair does", str("<"), "error: expected 2 characters, found 1 character"},
      {"only single", dict({{"single", str("‹›")}}), "auto / ‹|›"},
      {"double auto", dict({{"double", Value::auto_()}}), "auto / auto"},
      {"both", dict({{"double", str("«»")}, {"single", Value(Array{str("<"), str(">")})}}), "«|» / <|>"},
      {"empty dictionary", dict({}), "auto / auto"},
      {"a third key", dict({{"double", str("«»")}, {"triple", str("<>")}}),
       "error: unexpected key \"triple\", valid keys are \"double\" and \"single\""},
      {"a bad side", dict({{"single", Value(int64_t{1})}}), "error: expected array, string, or auto, found integer"},
      {"another kind", Value(true), "error: expected dictionary, array, or string, found boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(from_value<SmartQuoteDict>(c.input)), c.expected);
  }
}

TEST(SmartQuoteCast, BackToAValueListsDoubleThenSingle) {
  SmartQuoteDict quotes = from_value<SmartQuoteDict>(dict({{"single", str("‹›")}})).value();
  Value back = into_value(std::move(quotes));
  ASSERT_EQ(back.kind(), ValueKind::Dict);
  // Both keys are written even when one is auto, and the text given for the single quotes comes
  // back as an array of two.
  EXPECT_EQ(back.repr().view(), "(double: auto, single: (\"‹\", \"›\"))");
}

TEST(SmartQuoteCast, DebugForms) {
  SmartQuoteDict quotes{Smart<SmartQuoteSet>::custom({"«", "»"}), Smart<SmartQuoteSet>()};
  EXPECT_EQ(quotes.debug(), "SmartQuoteDict { double: Custom(SmartQuoteSet { open: \"«\", close: \"»\" }), single: Auto }");
}

// Both helpers take the value out of the parse result without a check, so they are for valid
// codes.
Lang lang(std::string_view code) { return Lang::parse(code).value(); }
std::optional<Region> region(std::string_view code) { return Region::parse(code).value(); }

void append_utf8(std::string& out, char32_t c) {
  // Picks the length by range and puts six bits into each continuation byte. U+00AB needs two
  // bytes: 0xAB >> 6 is 2, giving 0xC2, and the low six bits 0x2B give 0xAB. Shifts bind tighter
  // than `&` and `|`, so the unbracketed shifts are done first.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The last code point of a non-empty UTF-8 text.
char32_t last_code_point(std::string_view text) {
  // An empty text would make this index wrap around, hence the precondition. The loop then walks
  // back over bytes of the form 10xxxxxx until it reaches the lead byte.
  size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) start--;
  // The step through unsigned char matters where char is signed: a byte such as 0xE2 would
  // otherwise be sign-extended and spoil the bits above it.
  auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  size_t len = text.size() - start;
  if (len == 1) return byte(start);
  // The mask strips the length marker from the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For E2 80 9C it leaves 2, and the loop then goes 2, 0x80, 0x201C.
  char32_t c = byte(start) & (0xFF >> (len + 1));
  for (size_t i = start + 1; i < text.size(); i++) c = c << 6 | (byte(i) & 0x3F);
  return c;
}

// One paragraph: each straight quote goes through the quoter, which sees the last character of
// what came out before it.
std::string smarten(std::u32string_view text, const SmartQuotes& quotes) {
  SmartQuoter quoter;
  std::string out;
  for (char32_t c : text) {
    // Read from the output and not from the input, so after a replaced quote the quoter sees the
    // curly mark, or the narrow space that French puts inside it. At the start of the text there
    // is no character before.
    std::optional<char32_t> before = out.empty() ? std::nullopt : std::optional<char32_t>(last_code_point(out));
    if (c == U'"' || c == U'\'') {
      out += quoter.quote(before, quotes, c == U'"');
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

SmartQuotes quotes_of(const char* code, const char* region_code = nullptr, bool alternative = false) {
  std::optional<Region> r = region_code ? region(region_code) : std::nullopt;
  // With auto settings the characters come from the language table alone. A null region code means
  // that no region is set.
  return SmartQuotes::get(Smart<SmartQuoteDict>::auto_(), lang(code), r, alternative);
}

TEST(SmartQuotes, LanguagesRegionsAndAlternatives) {
  struct Case {
    const char* lang;
    const char* region;
    bool alternative;
    const char* expected;  // single open, single close, double open, double close
  };
  // A region can swap the two styles: plain German gives „“ and its alternative »«, while for CH
  // the guillemets «» are the default and „“ the alternative. A code without an entry of its own
  // gets the English quotes, and so does "deu", which is not treated as "de". A region does not
  // stand in for an unknown language, as "xx" with DE shows.
  const Case cases[] = {
      {"en", nullptr, false, "‘’“”"},
      {"en", nullptr, true, "‘’“”"},
      {"de", nullptr, false, "‚‘„“"},
      {"de", nullptr, true, "›‹»«"},
      {"de", "AT", false, "‚‘„“"},
      {"de", "CH", false, "‹›«»"},
      {"de", "LI", false, "‹›«»"},
      {"de", "CH", true, "‚‘„“"},
      {"fr", nullptr, false, "“”«\u202F\u202F»"},
      {"fr", nullptr, true, "‘’“”"},
      {"fr", "CH", false, "‹\u202F\u202F›«\u202F\u202F»"},
      {"la", nullptr, true, "“”«\u202F\u202F»"},
      {"es", nullptr, false, "“”«»"},
      {"es", "ES", false, "“”«»"},
      {"es", "MX", false, "‘’“”"},
      {"deu", nullptr, false, "‘’“”"},
      {"ru", nullptr, true, "„“«»"},
      {"fi", nullptr, true, "’’»»"},
      {"nb", nullptr, false, "’’«»"},
      {"ar", nullptr, true, "’‘”“"},
      {"he", nullptr, false, "’’””"},
      {"ur", nullptr, false, "’‘”“"},
      {"xx", "DE", true, "‘’“”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + (c.region ? c.region : "-") + (c.alternative ? " alternative" : ""));
    SmartQuotes q = quotes_of(c.lang, c.region, c.alternative);
    EXPECT_EQ(std::string(q.single_open) + std::string(q.single_close) + std::string(q.double_open) +
                  std::string(q.double_close),
              c.expected);
  }
}

TEST(SmartQuotes, ExplicitQuotesReplaceTheirKindOnly) {
  // A lone pair stands for the double quotes; the language keeps its single ones.
  Smart<SmartQuoteDict> parens = Smart<SmartQuoteDict>::custom(from_value<SmartQuoteDict>(str("()")).value());
  SmartQuotes q = SmartQuotes::get(parens, lang("de"), std::nullopt, false);
  // The double quotes come from the custom pair, the inner single ones from the plain German row.
  EXPECT_EQ(smarten(U"\"a 'b' c\"", q), "(a ‚b‘ c)");
  // Auto keeps the table's pair, alternative included.
  Smart<SmartQuoteDict> single =
      Smart<SmartQuoteDict>::custom(from_value<SmartQuoteDict>(dict({{"single", str("<>")}})).value());
  q = SmartQuotes::get(single, lang("de"), std::nullopt, true);
  // Here the roles are reversed: the double quotes are the German alternative, the single ones the
  // custom pair.
  EXPECT_EQ(smarten(U"\"a 'b' c\"", q), "»a <b> c«");
}

TEST(SmartQuoter, ChoosesByTheCharacterBefore) {
  struct Case {
    const char* name;
    std::u32string_view text;
    const char* lang;
    const char* expected;
  };
  // At the start or after white space a quote opens, even if one of its kind is already open.
  // After a letter it closes an open quote of its kind, or else a single one becomes an
  // apostrophe. After a digit it closes if the innermost open quote is of its kind and is a prime
  // otherwise: in 'at 6" tall' the open quote is single, so the double mark turns into ″, whereas
  // "route 66" ends with ”.
  const Case cases[] = {
      {"a double pair around a word", U"say \"hi\".", "en", "say “hi”."},
      {"an apostrophe between letters", U"it's", "en", "it’s"},
      {"a quote at the start opens", U"'tis \"so\"", "en", "‘tis “so”"},
      {"German", U"\"Hallo\"", "de", "„Hallo“"},
      {"French keeps its narrow spaces", U"\"Salut\"", "fr", "«\u202FSalut\u202F»"},
      {"primes after digits", U"5' 10\"", "en", "5′ 10″"},
      {"a double prime inside a single quote", U"'at 6\" tall'", "en", "‘at 6″ tall’"},
      {"a digit closes an open quote of its kind", U"\"route 66\"", "en", "“route 66”"},
      {"a parenthesis opens a new double quote", U"\"a (\"b\")\"", "en", "“a (“b”)”"},
      {"a letter closes an open single quote", U"'word'", "en", "‘word’"},
      {"an apostrophe inside a double quote", U"\"don't\"", "en", "“don’t”"},
      {"after a space a quote opens", U"\"a \" b", "en", "“a “ b"},
      {"after a line break a quote opens", U"\"a\n\"", "en", "“a\n“"},
      {"after a line separator a quote opens", U"\"a\u2028\"", "en", "“a\u2028“"},
      {"after an object replacement a single quote is an apostrophe", U"\uFFFC's", "en", "\uFFFC’s"},
      {"a letter of another script", U"\u03B1'", "en", "\u03B1’"},
      {"a digit of another script", U"\u0663' \u2167\"", "en", "\u0663′ \u2167″"},
      {"a combining mark closes", U"\"e\u0301\"", "en", "“e\u0301”"},
      {"no-break space counts as white space", U"\"a\u00A0\"", "en", "“a\u00A0“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `smarten` starts each case with a new quoter, so a quote left open in one case cannot affect
    // the next.
    EXPECT_EQ(smarten(c.text, quotes_of(c.lang)), c.expected);
  }
}

TEST(SmartQuoter, NestingIsCappedAtThirtyTwo) {
  SmartQuotes q = quotes_of("en");
  SmartQuoter quoter;
  // Levels alternate single and double, so the 32nd recorded level is double.
  for (int i = 0; i < 32; i++) EXPECT_EQ(quoter.quote(U' ', q, i % 2 == 1), i % 2 == 1 ? "“" : "‘");
  EXPECT_EQ(quoter.depth(), 32);
  EXPECT_EQ(quoter.quote(U' ', q, false), "‘");  // emitted, not recorded
  EXPECT_EQ(quoter.depth(), 32);
  // A single quote after a letter would close only an open single: the innermost is double.
  EXPECT_EQ(quoter.quote(U'x', q, false), "’");
  // Closes level 32, the innermost recorded one. The single quote emitted beyond the cap left no
  // trace, and the apostrophe before this call closed nothing, so the depth drops by just one.
  EXPECT_EQ(quoter.quote(U'x', q, true), "”");
  EXPECT_EQ(quoter.depth(), 31);
  // The same call gave an apostrophe two steps earlier. Now level 31, a single quote, is
  // innermost, so this ’ really closes it and the depth falls to 30.
  EXPECT_EQ(quoter.quote(U'x', q, false), "’");
  EXPECT_EQ(quoter.depth(), 30);
  // Closing everything returns to an empty quoter.
  for (int i = 29; i >= 0; i--) EXPECT_EQ(quoter.quote(U'.', q, i % 2 == 1), i % 2 == 1 ? "”" : "’");
  EXPECT_EQ(quoter.depth(), 0);
  // After a full stop a quote closes while one of its kind is innermost, as in the loop above;
  // with nothing open the same character lets it open.
  EXPECT_EQ(quoter.quote(U'.', q, true), "“");
}

TEST(SmartQuoter, AnElementFollowsItsStyles) {
  SmartQuoteElem single;
  single.double_ = false;
  SmartQuoter quoter;
  Styles german;
  german.push(TextElem::set_lang(lang("de")));
  german.push(TextElem::set_region(region("CH")));
  // The element reads language and region from the styles, and Swiss German opens with «. This
  // puts the first level on the stack.
  EXPECT_EQ(quoter.quote_elem(SmartQuoteElem{}, StyleChain(german), std::nullopt).view(), "«");
  german.push(SmartQuoteElem::set_alternative(true));
  // The alternative style is added to the same list, and a new chain is built to read it. After a
  // space the single quote opens the second level.
  EXPECT_EQ(quoter.quote_elem(single, StyleChain(german), U' ').view(), "‚");
  Styles dumb;
  dumb.push(SmartQuoteElem::set_enabled(false));
  // With smart quotes disabled the straight character comes back. After a letter an enabled quote
  // could have closed a level; the depth of 2 checked below shows that the stack was not touched.
  EXPECT_EQ(quoter.quote_elem(SmartQuoteElem{}, StyleChain(dumb), U'a').view(), "\"");
  EXPECT_EQ(quoter.quote_elem(single, StyleChain(dumb), U'a').view(), "'");
  EXPECT_EQ(quoter.depth(), 2);
  Styles custom;
  custom.push(SmartQuoteElem::set_quotes(Smart<SmartQuoteDict>::custom(from_value<SmartQuoteDict>(str("()")).value())));
  EXPECT_EQ(SmartQuoter().quote_elem(SmartQuoteElem{}, StyleChain(custom), std::nullopt).view(), "(");
}

}  // namespace smartquote_test
}  // namespace runel
