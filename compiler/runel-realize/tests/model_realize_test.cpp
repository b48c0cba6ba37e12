// Document-model elements through realization: what show rules read of headings after synthesis.
#include <gtest/gtest.h>

#include <string>

#include "realize_fixture.h"

namespace runel {
namespace model_realize_test {

using realize_test::RealizeRun;

// A show rule sees the synthesized heading: a numeric level and the supplement as content.
TEST(RealizeModel, ShowRulesReadSynthesizedHeadings) {
  RealizeRun run("/model/heading_fields.rnl",
                 "#set text(lang: \"de\")\n"
                 "#set heading(offset: 1)\n"
                 "#show heading: it => [#type(it.level) #(it.level + 1) #type(it.supplement) #it.supplement]\n"
                 "== Title\n");
  std::string out = run.document();
  EXPECT_NE(out.find("text \"int\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"4\""), std::string::npos) << out;
  EXPECT_NE(out.find("text \"content\""), std::string::npos) << out;
  EXPECT_NE(out.find("Abschnitt"), std::string::npos) << out;
  EXPECT_EQ(run.sink().warnings().size(), 0u);
}

// A supplement function receives the heading and its result is shown as content.
TEST(RealizeModel, SupplementFunctionsReceiveTheHeading) {
  RealizeRun run("/model/heading_supplement.rnl",
                 "#set heading(supplement: h => \"Part \" + str(h.depth))\n"
                 "#show heading: it => it.supplement\n"
                 "=== Title\n");
  std::string out = run.document();
  EXPECT_NE(out.find("Part 3"), std::string::npos) << out;
}

}  // namespace model_realize_test
}  // namespace runel
