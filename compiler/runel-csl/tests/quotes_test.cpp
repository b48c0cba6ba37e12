#include "quotes.h"

#include <gtest/gtest.h>

namespace runel::csl {
namespace quotes_test {

TEST(CslQuotes, StraightQuotesBecomeTypographic) {
  struct Case {
    const char* in;
    int depth;
    const char* out;
  } cases[] = {
      {"Plato's thought", 0, "Plato\u2019s thought"},
      {"Speak, 'friend', and enter", 0, "Speak, \u201cfriend\u201d, and enter"},
      {"say \"hi\"", 0, "say \u201chi\u201d"},
      {"say \"hi\"", 1, "say \u2018hi\u2019"},
      {"\"a 'b' c\"", 0, "\u201ca \u2018b\u2019 c\u201d"},
      {"'t Horvath", 0, "\u2019t Horvath"},                       // a lone opening ' is an apostrophe
      {"the Jones' house", 0, "the Jones\u2019 house"},           // so is a closing one without a pair
      {"an \"open quote", 0, "an \"open quote"},                   // a lone " stays
      {"no quotes", 0, "no quotes"},
      {"His \u00ab Anonymous \u00bb Life", 0, "His \u00ab\u202fAnonymous\u202f\u00bb Life"},
      // Quotes the data already curls alternate with their depth too.
      {"\u201cAmazing\u201d", 1, "\u2018Amazing\u2019"},
      {"it\u2019s", 1, "it\u2019s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(typographic_quotes(c.in, QuoteMarks{}, c.depth), c.out);
  }
}

TEST(CslQuotes, PairsSpanRunsOfMarkedText) {
  std::string_view parts[] = {"My \"big ", "and", " bold\" title"};
  std::vector<std::string> out = typographic_quotes_split(parts, QuoteMarks{}, 0);
  EXPECT_EQ(out, (std::vector<std::string>{"My \u201cbig ", "and", " bold\u201d title"}));
}

}  // namespace quotes_test
}  // namespace runel::csl
