// The symbol palette's table through the C entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runel_bridge.h"

namespace runel::bridge::symbols_test {

namespace {

// Copies each name and text into strings, so the pairs stay valid after the caller frees the
// result. The table is not freed here.
std::vector<std::pair<std::string, std::string>> read_symbols(SymbolTableResult result) {
  std::vector<std::pair<std::string, std::string>> out;
  for (uint64_t i = 0; i < result.count; ++i) out.emplace_back(result.pairs[i].name, result.pairs[i].text);
  return out;
}

TEST(Symbols, ListsEachNamedVariantOnceInNameOrder) {
  SymbolTableResult result = runel_symbols();
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.error, nullptr);
  std::vector<std::pair<std::string, std::string>> pairs = read_symbols(result);
  runel_free_symbols_result(result);
  ASSERT_FALSE(pairs.empty());
  // Strictly smaller, so a name listed twice fails as well as one out of order.
  for (size_t i = 1; i < pairs.size(); ++i) ASSERT_LT(pairs[i - 1].first, pairs[i].first) << "at " << i;
  std::map<std::string, std::string> by_name(pairs.begin(), pairs.end());
  // The variant without modifiers under the bare name, the others dotted; deprecated ones left out.
  EXPECT_EQ(by_name["arrow.r"], "\u2192");
  EXPECT_EQ(by_name["gt"], ">");
  EXPECT_EQ(by_name["gt.closed"], "\u22B3");
  // Absent names are checked with count, because the map's [] would insert an empty entry for
  // them.
  EXPECT_EQ(by_name.count("gt.tri"), 0u);
  EXPECT_EQ(by_name.count("tack.r.double"), 0u);
  EXPECT_EQ(by_name["tack.rr"], "\u22A8");
}

TEST(Symbols, EveryCallGivesItsOwnEqualCopy) {
  SymbolTableResult first = runel_symbols();
  SymbolTableResult second = runel_symbols();
  ASSERT_EQ(first.count, second.count);
  ASSERT_GT(first.count, 0u);
  // Neither the arrays nor the name strings may be shared, otherwise freeing the first result
  // would leave the second with dead pointers.
  EXPECT_NE(first.pairs, second.pairs);
  EXPECT_NE(first.pairs[0].name, second.pairs[0].name);
  EXPECT_EQ(read_symbols(first), read_symbols(second));
  runel_free_symbols_result(first);
  runel_free_symbols_result(second);
  // Releasing an empty table with null pointers is part of what the entry has to accept.
  runel_free_symbols_result(SymbolTableResult{nullptr, 0, nullptr, true});
}

}  // namespace

}  // namespace runel::bridge::symbols_test
