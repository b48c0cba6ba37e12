#include "runel/csl/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace runel::csl {
namespace collation_test {

std::vector<std::string> sorted(std::vector<std::string> words, std::string_view code) {
  const Collator& c = Collator::for_locale(code);
  std::stable_sort(words.begin(), words.end(),
                   [&](const std::string& a, const std::string& b) { return c.compare(a, b) < 0; });
  return words;
}

TEST(CslCollation, OrdersByTheLocale) {
  // Case and accents count after the letters, unlike byte order.
  EXPECT_EQ(sorted({"zebra", "Apple", "apple", "Zoo", "äb"}, "en-US"),
            (std::vector<std::string>{"äb", "apple", "Apple", "zebra", "Zoo"}));
  // Swedish sorts "ä" after "z".
  EXPECT_EQ(sorted({"zebra", "äpple", "apple"}, "sv-SE"), (std::vector<std::string>{"apple", "zebra", "äpple"}));
  // One collator per code; an unknown code orders as the root locale.
  EXPECT_EQ(&Collator::for_locale("de-DE"), &Collator::for_locale("de-DE"));
  EXPECT_LT(Collator::for_locale("not a code!").compare("a", "b"), 0);
  EXPECT_EQ(Collator::for_locale("").compare("x", "x"), 0);
  // A code that reads only in part is unknown too, not its readable start.
  EXPECT_EQ(sorted({"zebra", "äpple", "apple"}, "sv-SE-!"), (std::vector<std::string>{"apple", "äpple", "zebra"}));
  // Punctuation and spaces count last: a quoted title files under its first word.
  EXPECT_EQ(sorted({"c", "\"b\"", "a"}, "en"), (std::vector<std::string>{"a", "\"b\"", "c"}));
}

}  // namespace collation_test
}  // namespace runel::csl
