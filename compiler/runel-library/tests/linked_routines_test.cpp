#include "runel/library/engine/linked_routines.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"

namespace runel {
namespace linked_routines_test {

// Serves by its address: the tests compare the pointer in the table with it and do not call it.
SourceResult<Frame> part_layout_frame(Engine&, const Content&, const Locator&, StyleChain, Size, Axes<bool>) {
  return Frame::soft(Size());
}

TEST(LinkRoutines, UnlinkedEntriesAnswerAnInternalErrorNamingWhatIsMissing) {
  Routines table = link_routines({});
  check_complete(table);
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, table};
  SourceResult<Frame> frame =
      table.layout_frame(engine, Content(), Locator::root(), StyleChain(), Size(), Axes<bool>::splat(false));
  ASSERT_TRUE(frame.is_err());
  std::string message = frame.error()[0].message.str();
  EXPECT_TRUE(message.starts_with("internal error: layout is not linked into this program")) << message;
  HintedResult<Module> html = table.html_module();
  ASSERT_TRUE(html.is_err());
  EXPECT_TRUE(html.error().message().str().starts_with("internal error: the html module is not available"));
  // No part brings rules, so the table has the library's own, like a map made by `new_`.
  StableHasher own;
  // The two maps are separate objects, so they are compared by content through their hashes and
  // not by pointer.
  NativeRuleMap::new_().hash(own);
  StableHasher linked;
  table.rules->hash(linked);
  EXPECT_EQ(linked.finish128(), own.finish128());
}

TEST(LinkRoutines, TakesEachEntryFromThePartThatSetsIt) {
  // Allocated once and not freed, so the pointer that the table takes over stays good until the
  // process ends.
  static const NativeRuleMap* const kRules = new NativeRuleMap(NativeRuleMap::new_());
  const Routines rules_part{.rules = kRules};
  const Routines layout_part{.layout_frame = part_layout_frame};
  Routines table = link_routines({&rules_part, &layout_part});
  EXPECT_EQ(table.rules, kRules);
  EXPECT_EQ(table.layout_frame, &part_layout_frame);
  EXPECT_NE(table.realize, nullptr);
}

// Giving the same part twice is enough: a second setting counts as a clash even if both pointers
// are equal.
TEST(LinkRoutinesDeathTest, TwoPartsSettingOneEntryEndTheProcess) {
  const Routines part{.layout_frame = part_layout_frame};
  EXPECT_DEATH(link_routines({&part, &part}), "two parts of the routine table set layout_frame");
}

}  // namespace linked_routines_test
}  // namespace runel
