// Space collapsing over hand-built pairs: one row per input, written as short names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/tag.h"
#include "spaces.h"

namespace runel {
namespace spaces_test {

// t: text, s: space, b: line break, g: tag, f: h(1fr), w: weak h(1pt), h: h(1pt).
const Content& item(char name) {
  static const std::map<char, Content> kItems = {
      {'t', TextElem::packed("t")},
      {'s', SpaceElem::shared()},
      {'b', LinebreakElem::shared()},
      {'g', TagElem::packed(Tag::end(Location(1), 0))},
      {'f', pack(HElem{Spacing(Fr(1.0)), std::nullopt})},
      {'w', pack(HElem{Spacing(Rel<Length>(Length(Abs::pt(1)))), true})},
      {'h', pack(HElem{Spacing(Rel<Length>(Length(Abs::pt(1)))), std::nullopt})},
  };
  return kItems.at(name);
}

std::string pruned(const std::string& names, size_t start = 0) {
  RealizedPairs pairs;
  for (char name : names) pairs.emplace_back(&item(name), StyleChain());
  realization::prune_spaces(pairs, start);
  std::string out;
  for (const RealizedPair& pair : pairs) {
    for (char name : std::string("tsbgfwh")) {
      if (pair.first == &item(name)) out += name;
    }
  }
  return out;
}

TEST(PruneSpaces, DropsSpacesNoLineShouldSee) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"sts" "sts", "tst"},  // edges and the second of two adjacent spaces
      {"tsbt", "tbt"},       // before a line break
      {"tbst", "tbt"},       // after a line break
      {"tsgt", "tsgt"},      // tags change nothing
      {"tsgb", "tgb"},       // the tag shifts left when the space before it goes
      {"tsft", "tft"},       // fractional spacing destroys
      {"tswt", "twt"},       // weak spacing destroys
      {"tsht", "tsht"},      // fixed strong spacing leaves the state as it was
      {"thst", "thst"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(pruned(c.input), c.expected);
  }
}

TEST(PruneSpaces, LeavesThePairsBeforeTheStartAlone) {
  EXPECT_EQ(pruned("sstss", 2), "sst");
}

}  // namespace spaces_test
}  // namespace runel
