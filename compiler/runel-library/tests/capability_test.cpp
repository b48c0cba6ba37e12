#include "runel/library/foundations/capability.h"

#include <gtest/gtest.h>

#include <set>

#include "runel/library/foundations/element.h"

namespace runel {
namespace capability_test {

constexpr Capability kAll[] = {
    Capability::Locatable,  Capability::LocationNeeded, Capability::SelectorExcluded, Capability::MathOnly,
    Capability::LabelSkipped, Capability::FigureBody,   Capability::ShowSet,          Capability::Synthesize,
    Capability::Count,      Capability::PlainText,      Capability::Refable,          Capability::Outlinable,
};

TEST(Capability, EachHasItsOwnIdentityAndAliasesShareIt) {
  std::set<u128> ids;
  for (Capability c : kAll) ids.insert(type_id_of(c));
  EXPECT_EQ(ids.size(), std::size(kAll));
  EXPECT_EQ(type_id_of(capabilities::kTagged), type_id_of(capabilities::kStructureMarker));
  EXPECT_EQ(type_id_of(capabilities::kMathMarker), type_id_of(Capability::MathOnly));
  EXPECT_EQ(name_of(capabilities::kFigureKindSource), "FigureBody");
}

const int kLocatableTable = 0;
const void* locatable_only(u128 id) { return id == type_id_of(Capability::Locatable) ? &kLocatableTable : nullptr; }

TEST(Capability, ElementsAnswerThroughTheirSlot) {
  static const ContentVtable kNone{.name = "plain"};
  static const ContentVtable kLocatable{.name = "marked", .capability = locatable_only};
  EXPECT_FALSE(Element(kNone).can(Capability::Locatable));
  EXPECT_TRUE(Element(kLocatable).can(Capability::Locatable));
  EXPECT_FALSE(Element(kLocatable).can(Capability::PlainText));
}

}  // namespace capability_test
}  // namespace runel
