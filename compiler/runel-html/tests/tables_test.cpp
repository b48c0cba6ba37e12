/*
 * Checks the static tables of HTML elements and attributes through the lookups that the typed
 * functions build on. An element's attributes are its own rows followed by the global rows, which
 * stand at the start of the shared attribute table; several tests compare row addresses to prove
 * that views lead into that table. Other tests follow an attribute's kind down to its keywords,
 * variants and list items. A kind's tag is generally asserted before its payload is read, because
 * the payload's meaning depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runel/html/tables.h"

namespace runel::html::tables_test {
namespace {

// Scans the rows one by one, so it does not depend on the sort order that other tests check. The
// name must be in the table, as the result refers to a row.
const ElemInfo& element(std::string_view name) {
  const ElemInfo* it = std::find_if(std::begin(HTML_ELEMENTS), std::end(HTML_ELEMENTS),
                                    [&](const ElemInfo& e) { return e.name == name; });
  EXPECT_NE(it, std::end(HTML_ELEMENTS)) << name;
  return *it;
}

// "own", "global" or "none": where the element's lookup of `attr` lands.
std::string lookup(std::string_view elem, std::string_view attr) {
  const AttrEntry* entry = element(elem).get_attr(attr);
  if (!entry) return "none";
  EXPECT_EQ(entry->name, attr);
  // The global rows are the first `HTML_GLOBAL_ATTRIBUTE_COUNT` rows, so the position of the found
  // row tells which group it belongs to.
  return entry < HTML_ATTRIBUTES + HTML_GLOBAL_ATTRIBUTE_COUNT ? "global" : "own";
}

bool has_keyword(const AttrKind& kind, std::string_view keyword) {
  auto rows = kind.keywords();
  return std::any_of(rows.begin(), rows.end(), [&](const AttrKeyword& k) { return k.keyword == keyword; });
}

TEST(HtmlTables, LookupFindsOwnThenGlobalRows) {
  struct Case {
    std::string_view elem, attr, expected;
  };
  const Case cases[] = {
      {"a", "href", "own"},
      {"a", "id", "global"},
      {"a", "colspan", "none"},
      {"th", "abbr", "own"},
      {"th", "scope", "own"},
      {"dialog", "open", "own"},
      {"dialog", "closedby", "none"},
      {"div", "href", "none"},
      {"div", "aria-rowindex", "global"},
      {"input", "accesskey", "global"},
      {"input", "writingsuggestions", "global"},
      {"input", "width", "own"},
      {"wbr", "", "none"},
      {"wbr", "zzz", "none"},
      // Byte-wise: no case folding.
      {"a", "HREF", "none"},
  };
  for (const auto& [elem, attr, expected] : cases) EXPECT_EQ(lookup(elem, attr), expected) << elem << " " << attr;
  // The first and last global rows are found on every element.
  for (const ElemInfo& e : HTML_ELEMENTS) {
    // The two ends of the global range are where a search bound wrong by one row would show, and
    // the elements differ in how many own rows come before it.
    EXPECT_EQ(lookup(e.name, "accesskey"), "global") << e.name;
    EXPECT_EQ(lookup(e.name, "writingsuggestions"), "global") << e.name;
  }
}

TEST(HtmlTables, EveryParameterIsFoundByItsOwnName) {
  // A lookup per row of `attributes()` lands on that very row: the sort orders hold and the own
  // rows come first.
  for (const ElemInfo& e : HTML_ELEMENTS) {
    // Addresses are compared, not names. If an element had an own row with the name of a global
    // one, looking up the global row would land on the own row and fail here.
    for (const AttrEntry& row : e.attributes()) EXPECT_EQ(e.get_attr(row.name), &row) << e.name << " " << row.name;
  }
}

TEST(HtmlTables, AttributesAreOwnRowsThenTheGlobals) {
  EXPECT_EQ(element("div").attributes().size(), 76u);
  EXPECT_EQ(element("div").own_attributes().size(), 0u);
  const ElemInfo& input = element("input");
  EXPECT_EQ(input.own_attributes().size(), 34u);
  ElemAttributes all = input.attributes();
  // 34 own rows and 76 global ones give 110: indexes 0 to 33 are own, 34 is the first global row
  // and 109 the last.
  ASSERT_EQ(all.size(), 34u + 76u);
  EXPECT_EQ(all[0].name, "accept");
  EXPECT_EQ(all[33].name, "width");
  EXPECT_EQ(&all[34], &HTML_ATTRIBUTES[0]);
  EXPECT_EQ(all[109].name, "writingsuggestions");
  size_t n = 0;
  // Iteration and indexing must give the same rows; the count afterwards catches an iteration that
  // ends early.
  for (const AttrEntry& row : all) EXPECT_EQ(&row, &all[n++]);
  EXPECT_EQ(n, all.size());
}

TEST(HtmlTables, KeywordsCompareExactly) {
  const AttrEntry* method = element("form").get_attr("method");
  ASSERT_NE(method, nullptr);
  ASSERT_EQ(method->kind.tag(), AttrKind::KeywordSet);
  EXPECT_TRUE(has_keyword(method->kind, "GET"));
  EXPECT_FALSE(has_keyword(method->kind, "get"));

  const AttrEntry* type = element("ol").get_attr("type");
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->kind.tag(), AttrKind::KeywordSet);
  auto rows = type->kind.keywords();
  std::vector<std::string_view> words;
  for (const AttrKeyword& k : rows) words.push_back(k.keyword);
  // The keywords keep their listed order, with "a" before "A", and the two cases count as
  // different words.
  EXPECT_EQ(words, (std::vector<std::string_view>{"1", "a", "A", "i", "I"}));
}

TEST(HtmlTables, KindPayloadsReachTheirParts) {
  // value on input: the variants in order, the last a comma list of text without shorthand.
  const AttrEntry* value = element("input").get_attr("value");
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->kind.tag(), AttrKind::OneOf);
  auto variants = value->kind.variants();
  // The order of variants matters, since a value is converted by the first one that accepts it.
  // The comma list stands last, after plain text.
  ASSERT_EQ(variants.size(), 5u);
  EXPECT_EQ(variants[0].tag(), AttrKind::Text);
  EXPECT_EQ(variants[3].tag(), AttrKind::Color);
  ASSERT_EQ(variants[4].tag(), AttrKind::TokenList);
  EXPECT_EQ(variants[4].item().tag(), AttrKind::Text);
  EXPECT_EQ(variants[4].separator(), ',');
  EXPECT_FALSE(variants[4].shorthand());

  // rel on a: a space list of keywords with shorthand.
  const AttrEntry* rel = element("a").get_attr("rel");
  ASSERT_NE(rel, nullptr);
  ASSERT_EQ(rel->kind.tag(), AttrKind::TokenList);
  EXPECT_EQ(rel->kind.separator(), ' ');
  // Shorthand means that a plain string is accepted in place of an array, as the typed calls for
  // `class` show.
  EXPECT_TRUE(rel->kind.shorthand());
  ASSERT_EQ(rel->kind.item().tag(), AttrKind::KeywordSet);
  EXPECT_EQ(rel->kind.item().keywords().front().keyword, "alternate");
  EXPECT_EQ(rel->kind.item().keywords().size(), 27u);

  // Accessibility keywords carry their description, others none.
  const AttrEntry* checked = element("div").get_attr("aria-checked");
  ASSERT_NE(checked, nullptr);
  // The keyword set is the second variant here, so its description is reached through the union.
  ASSERT_EQ(checked->kind.variants().size(), 2u);
  EXPECT_EQ(checked->kind.variants()[1].keywords().front().description,
            "An intermediate value between true and false.");
  EXPECT_EQ(element("form").get_attr("method")->kind.keywords().front().description, "");
}

}  // namespace
}  // namespace runel::html::tables_test
