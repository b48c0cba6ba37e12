#include "runel/library/text/smartquote.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/value.h"

namespace runel {
namespace smartquote_test {

Value str(const char* text) { return Value(Str(text)); }

Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  Dict out;
  for (const auto& [key, value] : entries) out.insert(Str(key), value);
  return Value(std::move(out));
}

std::string side(const Smart<SmartQuoteSet>& set) {
  return set.is_auto() ? "auto" : set.custom_value().open.str() + "|" + set.custom_value().close.str();
}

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
  EXPECT_EQ(back.repr().view(), "(double: auto, single: (\"‹\", \"›\"))");
}

TEST(SmartQuoteCast, DebugForms) {
  SmartQuoteDict quotes{Smart<SmartQuoteSet>::custom({"«", "»"}), Smart<SmartQuoteSet>()};
  EXPECT_EQ(quotes.debug(), "SmartQuoteDict { double: Custom(SmartQuoteSet { open: \"«\", close: \"»\" }), single: Auto }");
}

}  // namespace smartquote_test
}  // namespace runel
