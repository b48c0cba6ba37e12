// Placeholder text: fixed words from the chain, counted without the en dashes between clauses.
#include "runel/library/text/lorem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runel/library/gen/text/lorem.gen.h"

#include "native_call.h"

namespace runel {
namespace lorem_test {

using namespace test_support;

// Splits at whitespace, so punctuation stays on its word, while a dash between spaces becomes an
// entry of its own that counted then leaves out.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

size_t counted(const std::vector<std::string>& words) {
  size_t n = 0;
  for (const std::string& word : words) n += word != "\u2013";
  return n;
}

TEST(Lorem, StartsWithLoremIpsumAndEndsASentence) {
  EXPECT_EQ(lorem_::lorem(0), "");
  EXPECT_EQ(lorem_::lorem(1), "Lorem.");
  EXPECT_EQ(lorem_::lorem(2), "Lorem ipsum.");
  EXPECT_EQ(lorem_::lorem(5), lorem_::lorem(5));

  Str long_text = lorem_::lorem(400);
  std::vector<std::string> words = words_of(long_text);
  EXPECT_EQ(counted(words), 400u);
  EXPECT_EQ(long_text.view().back(), '.');
  // Starts at the second entry because each one is judged by the end of the entry before it: after
  // '.', '!' or '?' a capital must follow.
  for (size_t i = 1; i < words.size(); i++) {
    char last = words[i - 1].back();
    if (last == '.' || last == '!' || last == '?') {
      SCOPED_TRACE(words[i]);
      EXPECT_TRUE(words[i][0] >= 'A' && words[i][0] <= 'Z');
    }
  }
  // Fewer words give a prefix of the same sequence, up to the final punctuation.
  std::vector<std::string> shorter = words_of(lorem_::lorem(120));
  for (size_t i = 0; i + 1 < shorter.size(); i++) EXPECT_EQ(shorter[i], words[i]) << i;
}

TEST(Lorem, WritesClauseBreaksAsUncountedDashes) {
  // The first count whose text holds a dash: the dash stands between spaces and counts nothing.
  for (uint64_t n = 1; n <= 2000; n++) {
    Str text = lorem_::lorem(n);
    size_t dash = text.view().find("\u2013");
    if (dash == std::string_view::npos) continue;
    // The en dash takes three bytes in UTF-8, and one space on each side makes five.
    EXPECT_EQ(text.view().substr(dash - 1, 5), " \u2013 ");
    EXPECT_EQ(counted(words_of(text)), n);
    // The first dash settles the test, so the failure below is reached only when no count up to
    // 2000 produced one.
    return;
  }
  FAIL() << "no clause break within 2000 words";
}

TEST(Lorem, AHugeCountStopsAtTheEndOfTheChain) {
  Str all = lorem_::lorem(std::numeric_limits<uint64_t>::max());
  size_t n = counted(words_of(all));
  EXPECT_GT(n, 400u);
  // Asking for 1000 words more than the chain holds gives the same text, so the end comes from the
  // chain and not from the count.
  EXPECT_EQ(lorem_::lorem(n + 1000), all);
}

TEST(Lorem, TakesOneCountOfWords) {
  // A negative count has to be refused before it becomes unsigned, where -1 would turn into the
  // largest possible count.
  auto negative = call(kLorem, {pos(Value(int64_t{-1}))});
  ASSERT_TRUE(negative.is_err());
  expect_one_error(negative.error(), "number must be at least zero", item_span(0));

  auto fraction = call(kLorem, {pos(Value(2.5))});
  ASSERT_TRUE(fraction.is_err());
  expect_one_error(fraction.error(), "expected integer, found float", item_span(0));

  auto missing = call(kLorem, {});
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error()[0].message, "missing argument: words");

  // The error points at the second item, the surplus one, and not at the valid count before it.
  auto extra = call(kLorem, {pos(Value(int64_t{5})), pos(Value(int64_t{6}))});
  ASSERT_TRUE(extra.is_err());
  expect_one_error(extra.error(), "unexpected argument", item_span(1));

  auto two = call(kLorem, {pos(Value(int64_t{2}))});
  ASSERT_TRUE(two.is_ok());
  EXPECT_EQ(two.value(), Value::str("Lorem ipsum."));
}

}  // namespace lorem_test
}  // namespace runel
