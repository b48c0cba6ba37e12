// The entry tree of an outline: included entries nest below the last lower one, and excluded
// entries bound how far later ones may nest.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/model/outline.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace outline_tree_test {

// Each node as its entry's text, children in parentheses: "a(b(c) d)".
std::string shape(const std::vector<OutlineNode>& nodes) {
  std::string out;
  for (const OutlineNode& node : nodes) {
    if (!out.empty()) out += ' ';
    out += unpack<TextElem>(node.entry).text.view();
    if (!node.children.empty()) out += "(" + shape(node.children) + ")";
  }
  return out;
}

struct Item {
  const char* name;
  uint64_t level;
  bool included;
};

TEST(OutlineTree, EntriesNestByLevelAroundExcludedOnes) {
  struct Case {
    std::vector<Item> items;
    const char* shape;
  };
  Case cases[] = {
      {{}, ""},
      {{{"a", 1, true}, {"b", 2, true}, {"c", 3, true}, {"d", 2, true}}, "a(b(c) d)"},
      // A skipped level 2 lets the level-3 entry hang below level 1.
      {{{"a", 1, true}, {"b", 2, false}, {"c", 3, true}}, "a(c)"},
      // A skipped level 1 ends the first entry's subtree: the level-2 entry is a root.
      {{{"a", 1, true}, {"b", 1, false}, {"c", 2, true}}, "a c"},
  };
  for (const Case& c : cases) {
    std::vector<OutlineItem> items;
    for (const Item& item : c.items)
      items.push_back(OutlineItem{TextElem::packed(Str(item.name)), item.level, item.included});
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(shape(build_outline_tree(std::move(items))), c.shape);
  }
}

// The records of measured prefixes come from outlines alone.
TEST(OutlineTree, PrefixInfoCannotBeMadeByHand) {
  test_support::EngineFixture fixture;
  Args args(test_support::kCall);
  SourceResult<Content> made = PrefixInfo::vtable().construct(fixture.engine, args);
  ASSERT_TRUE(made.is_err());
  test_support::expect_one_error(made.error(), "cannot be constructed manually", test_support::kCall);
}

}  // namespace outline_tree_test
}  // namespace runel
