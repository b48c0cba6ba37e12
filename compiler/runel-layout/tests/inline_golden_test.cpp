// Golden paragraphs: a few laid-out paragraphs dumped frame by frame next to the expected
// tests/data/*.frames file. RUNEL_UPDATE_GOLDEN=1 rewrites the expected files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_world.h"
#include "runel/layout/inline_layout.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/destination.h"
#include "runel/library/text/text_elem.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/golden.h"

namespace runel::inline_golden_test {

// Lays out each case's text as a one-child paragraph with layout_inline and compares the dumped
// lines with the golden file named after the case. This prose is shared by the first three cases
// at the same width, so their files differ only through the justification and line breaking
// settings.
constexpr const char* kProse =
    "The quick brown fox jumps over the lazy dog, and then it runs far away into the woods, "
    "where nobody will ever find it again.";

struct Case {
  const char* name;
  const char* text;
  double width_pt;
  // Changes the base styles of a case. It's a plain function pointer, so the lambdas in the table
  // can't capture anything.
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
  test_support::LayoutWorld world;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Styles styles = layout_test::text_styles({"libertinus serif"}, true);
    // Runs before any style chain is built from these styles, so that the children and the
    // paragraph itself see the same settings.
    c.settings(styles);
    Content body = test_support::text(c.text);
    // The pair holds a pointer to the body, which therefore has to stay alive until layout is
    // done.
    std::vector<std::pair<const Content*, StyleChain>> children = {{&body, StyleChain(styles)}};
    SplitLocator locator(0, nullptr);
    Size region(Abs::pt(c.width_pt), Abs::pt(500));
    auto laid_out = layout_inline(world.engine(), children, locator, StyleChain(styles), region, false);
    ASSERT_TRUE(laid_out.is_ok());
    std::string actual;
    // Joins the lines in order into one text, so a changed number of lines shows up as a
    // difference as well.
    for (const Frame& frame : laid_out.value().frames()) actual += test_support::dump_frame(frame);

    test_support::expect_golden("data/" + std::string(c.name) + ".frames", actual);
  }
}

}  // namespace runel::inline_golden_test
