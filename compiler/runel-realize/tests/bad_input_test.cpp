// Inputs that push realization to its limits: rules feeding each other and very deep content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realize_fixture.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/text/text.gen.h"

namespace runel {
namespace bad_input_test {

using realize_test::RealizeRun;

TEST(RealizeBadInput, RulesFeedingGroupsStop) {
  // Every paragraph becomes text, which forms a paragraph again.
  RealizeRun run("/bad/par_loop.rnl", "#show par: it => [x]\nHello");
  EXPECT_EQ(run.document(), "error: maximum grouping depth exceeded");
}

TEST(RealizeBadInput, DeepContentRealizesWithinTheStack) {
  RealizeRun run("/bad/deep.rnl", "");
  // Sequences nested inside each other, with styles every thousand levels.
  Styles styles = Styles::from(TextElem::set_weight_delta(1));
  Content content = TextElem::packed("deep");
  for (int i = 0; i < 100000; i++) {
    content = Content::sequence({std::move(content), TextElem::packed("x")});
    if (i % 1000 == 0) content = std::move(content).styled_with_map(styles);
  }
  run.set_content(std::move(content));
  std::string out = run.document();
  ASSERT_TRUE(run.result().is_ok()) << out.substr(0, 200);
  // One paragraph between its tags.
  EXPECT_EQ(run.result().value().size(), 3u);
}

}  // namespace bad_input_test
}  // namespace runel
