// Golden paragraphs: a few laid-out paragraphs dumped frame by frame next to the expected
// tests/data/*.frames file. RUNEL_UPDATE_GOLDEN=1 rewrites the expected files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame_dump.h"
#include "layout_world.h"
#include "runel/layout/inline_layout.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/destination.h"
#include "runel/library/text/text_elem.h"

namespace runel::inline_golden_test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* kProse =
    "The quick brown fox jumps over the lazy dog, and then it runs far away into the woods, "
    "where nobody will ever find it again.";

struct Case {
  const char* name;
  const char* text;
  double width_pt;
  void (*settings)(Styles&);
};

const Case kCases[] = {
    {"ragged", kProse, 150, [](Styles&) {}},
    {"justified", kProse, 150, [](Styles& s) { s.push(ParElem::set_justify(true)); }},
    {"optimized", kProse, 150,
     [](Styles& s) { s.push(ParElem::set_linebreaks(Smart<Linebreaks>::custom(Linebreaks::Optimized))); }},
    {"linked", "a link across two lines of text", 60,
     [](Styles& s) { s.push(LinkElem::set_current(Destination::url(SharedString("https://example.com")))); }},
    {"mixed_directions", "Latin \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd then Latin again", 80,
     [](Styles&) {}},
};

TEST(InlineGolden, ParagraphsMatchTheirFrames) {
  const char* update_env = std::getenv("RUNEL_UPDATE_GOLDEN");
  const bool update = update_env != nullptr && std::string_view(update_env) == "1";
  layout_test::LayoutWorld world;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Styles styles = layout_test::text_styles({"libertinus serif"}, true);
    c.settings(styles);
    Content body = layout_test::text(c.text);
    std::vector<std::pair<const Content*, StyleChain>> children = {{&body, StyleChain(styles)}};
    SplitLocator locator(0, nullptr);
    Size region(Abs::pt(c.width_pt), Abs::pt(500));
    auto laid_out = layout_inline(world.engine(), children, locator, StyleChain(styles), region, false);
    ASSERT_TRUE(laid_out.is_ok());
    std::string actual;
    for (const Frame& frame : laid_out.value().frames()) actual += layout_test::dump_frame(frame);

    std::filesystem::path path = std::filesystem::path("data") / (std::string(c.name) + ".frames");
    if (update) {
      std::ofstream(path) << actual;
    } else {
      EXPECT_EQ(actual, read_file(path)) << "RUNEL_UPDATE_GOLDEN=1 rewrites " << path;
    }
  }
}

}  // namespace runel::inline_golden_test
