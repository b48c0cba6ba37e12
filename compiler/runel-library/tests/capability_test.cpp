/*
 * Checks how elements are asked for optional abilities, first by identity and then through the
 * lookup function in their descriptor. A capability maps to an id, the descriptor answers that id
 * with a table pointer or null, and the counter test calls through such a table to read what an
 * update carries.
 */
#include "runel/library/foundations/capability.h"

#include <gtest/gtest.h>

#include <set>

#include "native_call.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/gen/model/par.gen.h"

namespace runel {
namespace capability_test {

// Written out by hand: the uniqueness test covers just the capabilities listed here, so a new one
// has to be added to be compared.
constexpr Capability kAll[] = {
    Capability::Locatable,  Capability::LocationNeeded, Capability::SelectorExcluded, Capability::MathOnly,
    Capability::LabelSkipped, Capability::FigureBody,   Capability::ShowSet,          Capability::Synthesize,
    Capability::Count,      Capability::PlainText,      Capability::Refable,          Capability::Outlinable,
};

TEST(Capability, EachHasItsOwnIdentityAndAliasesShareIt) {
  // A set drops duplicates, so two capabilities with the same id would leave it smaller than the
  // list of 12.
  std::set<u128> ids;
  for (Capability c : kAll) ids.insert(type_id_of(c));
  EXPECT_EQ(ids.size(), std::size(kAll));
  EXPECT_EQ(type_id_of(capabilities::kTagged), type_id_of(capabilities::kStructureMarker));
  EXPECT_EQ(type_id_of(capabilities::kMathMarker), type_id_of(Capability::MathOnly));
  EXPECT_EQ(name_of(capabilities::kFigureKindSource), "FigureBody");
}

// Nothing reads this value; its address serves as a non-null answer.
const int kLocatableTable = 0;
// Null means the capability is absent, which is what can() turns into false for PlainText below.
const void* locatable_only(u128 id) { return id == type_id_of(Capability::Locatable) ? &kLocatableTable : nullptr; }

TEST(Capability, ElementsAnswerThroughTheirSlot) {
  static const ContentVtable kNone{.name = "plain"};
  static const ContentVtable kLocatable{.name = "marked", .capability = locatable_only};
  EXPECT_FALSE(Element(kNone).can(Capability::Locatable));
  EXPECT_TRUE(Element(kLocatable).can(Capability::Locatable));
  EXPECT_FALSE(Element(kLocatable).can(Capability::PlainText));
}

SourceResult<Value> no_update(Engine&, Context&, Args&) { return Value::none(); }
const NativeFuncData kNoUpdate = test_support::bare_native("no-update", no_update);

// A counter update reports a copy of what it carries; a line marker is counted but steps nothing.
TEST(Capability, CountTablesReportTheUpdates) {
  Counter counter(CounterKey::str("x"));
  CounterUpdate four = CounterUpdate::set(CounterState(CounterState::Numbers{1, 2, 3, 4}));
  Content set = counter.update(test_support::kCall, four);
  const CountImpl* count = capability_table<CountImpl>(set);
  // The table pointer is used for both updates below, so its absence must stop the test.
  ASSERT_NE(count, nullptr);
  std::optional<CounterUpdate> reported = count->update(set);
  ASSERT_TRUE(reported.has_value() && reported->as_set());
  EXPECT_EQ(reported->as_set()->numbers(), (CounterState::Numbers{1, 2, 3, 4}));

  CounterUpdate func = CounterUpdate::func(Func::native(kNoUpdate));
  Content by_func = counter.update(test_support::kCall, func);
  EXPECT_EQ(count->update(by_func), std::optional<CounterUpdate>(func));

  Content marker = pack(ParLineMarker{});
  ASSERT_NE(capability_table<CountImpl>(marker), nullptr);
  // An empty result differs from having no table: the marker takes part in counting but has no
  // update to report.
  EXPECT_EQ(capability_table<CountImpl>(marker)->update(marker), std::nullopt);
}

}  // namespace capability_test
}  // namespace runel
