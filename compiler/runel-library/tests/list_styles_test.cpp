// The style properties that lists keep for their items (nesting depth, enclosing numbers, the
// term-list flag) and the kinds of the PDF marker tags that lists wrap their parts in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel::list_styles_test {

// Copies the numbers into a vector, which gtest can compare and print.
std::vector<uint64_t> numbers(const EnumParents& parents) {
  return std::vector<uint64_t>(parents.numbers().begin(), parents.numbers().end());
}

// Each link of the chain contributes its own depth and the getter sums them, starting from 0 on an
// empty chain.
TEST(ListStyles, DepthsAddUpThroughTheChain) {
  Styles one = Styles::from(ListElem::set_depth(Depth{1}));
  StyleChain outer(one);
  // Chains the same styles a second time, so the inner depth is 1 + 1 = 2 and not the innermost
  // value 1.
  StyleChain inner = outer.chain(one);
  EXPECT_EQ(ListElem::get_depth(StyleChain()), 0u);
  EXPECT_EQ(ListElem::get_depth(outer), 1u);
  EXPECT_EQ(ListElem::get_depth(inner), 2u);
  EXPECT_EQ(Block::make(Depth{2}).debug(), "Depth(2)");
}

// Like depths, parent numbers accumulate, but by joining: the outer {3} comes before the inner {1,
// 4, 1, 5}. Reversing the order would turn the numbering of nested items around.
TEST(ListStyles, ParentNumbersJoinOuterFirst) {
  uint64_t first[] = {3};
  uint64_t second[] = {1, 4, 1, 5};
  Styles outer_styles = Styles::from(EnumElem::set_parents(EnumParents(first)));
  Styles inner_styles = Styles::from(EnumElem::set_parents(EnumParents(second)));
  StyleChain outer(outer_styles);
  StyleChain inner = outer.chain(inner_styles);
  EXPECT_EQ(numbers(EnumElem::get_parents(StyleChain())), std::vector<uint64_t>{});
  EXPECT_EQ(numbers(EnumElem::get_parents(outer)), (std::vector<uint64_t>{3}));
  // Five numbers: more than are held inline.
  EnumParents all = EnumElem::get_parents(inner);
  EXPECT_EQ(numbers(all), (std::vector<uint64_t>{3, 1, 4, 1, 5}));
  // Compares the joined list with one built in a single step, so equality must not depend on how
  // the numbers came together.
  EXPECT_EQ(all, EnumParents(std::vector<uint64_t>{3, 1, 4, 1, 5}));
  EXPECT_EQ(all.debug(), "[3, 1, 4, 1, 5]");
}

// Unlike depth and parents, this flag does not accumulate: an inner false overrides an outer true,
// and an empty chain reads as false.
TEST(ListStyles, TermListFlagIsTheInnermost) {
  Styles within = Styles::from(TermsElem::set_within(true));
  Styles outside = Styles::from(TermsElem::set_within(false));
  EXPECT_FALSE(TermsElem::get_within(StyleChain()));
  EXPECT_TRUE(TermsElem::get_within(StyleChain(within)));
  StyleChain within_chain(within);
  EXPECT_FALSE(TermsElem::get_within(within_chain.chain(outside)));
}

// All tags share one body, so a difference in hash can come only from the kind. The flag of
// Bibliography is part of it: the second and third tags differ in nothing else.
TEST(ListStyles, MarkerTagsDifferOnlyInTheirKind) {
  Content body = TextElem::packed(Str("x"));
  const Content tags[] = {
      PdfMarkerTag::OutlineBody(body),   PdfMarkerTag::Bibliography(false, body), PdfMarkerTag::Bibliography(true, body),
      PdfMarkerTag::BibEntry(body),      PdfMarkerTag::ListItemLabel(body),       PdfMarkerTag::ListItemBody(body),
      PdfMarkerTag::TermsItemLabel(body), PdfMarkerTag::TermsItemBody(body),      PdfMarkerTag::Label(body),
  };
  for (size_t i = 0; i < std::size(tags); i++) {
    EXPECT_EQ(unpack<PdfMarkerTag>(tags[i]).body, body);
    // Starting at i + 1 compares each pair once, 36 pairs for the nine tags.
    for (size_t j = i + 1; j < std::size(tags); j++) EXPECT_NE(tags[i].elem_hash(), tags[j].elem_hash()) << i << " " << j;
  }
  // The indices follow the order of the array above, so inserting a tag shifts them.
  EXPECT_EQ(unpack<PdfMarkerTag>(tags[2]).kind.debug(), "Bibliography(true)");
  EXPECT_EQ(unpack<PdfMarkerTag>(tags[4]).kind.debug(), "ListItemLabel");
}

}  // namespace runel::list_styles_test
