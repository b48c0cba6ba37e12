// One page run on its own: the page settings it resolves and the pages it hands to finalisation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "runel/layout/pages.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel::page_run_test {

using test_support::DocumentRun;

// The pages of a run without children under these page settings.
std::vector<RunPage> blank_run(DocumentRun& run, Styles settings) {
  // The converted styles live in a named local so that they outlast the chain built on them for
  // the whole layout call.
  Styles outside = std::move(settings).outside();
  SourceResult<std::vector<RunPage>> pages = layout_page_run(run.engine(), {}, Locator::root(), StyleChain(outside));
  // A fatal ASSERT cannot be used in a function that returns a value. A failed layout is recorded
  // here and yields an empty vector, which then stops the callers at their page count assertion
  // before they index the first page.
  EXPECT_TRUE(pages.is_ok());
  return pages.is_ok() ? pages.value() : std::vector<RunPage>{};
}

// The body frame excludes the margins, so the paper size has to be put together again from the
// body and the margins on both sides.
Size page_size(const RunPage& page) {
  return Size(page.body.width() + page.margin.left + page.margin.right,
              page.body.height() + page.margin.top + page.margin.bottom);
}

// A4 is 210mm by 297mm, which makes 360 raw units to the millimetre here: 210 * 360 = 75600 and
// 297 * 360 = 106920. The margin of 9000 units is 25mm.
TEST(PageRun, NoSettingsGiveA4With25mmMargins) {
  DocumentRun run("/page-run/a4.rnl", "");
  std::vector<RunPage> pages = blank_run(run, Styles());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(page_size(pages[0]), Size(Abs::raw(75600), Abs::raw(106920)));
  EXPECT_EQ(pages[0].margin, Sides<Abs>::splat(Abs::raw(9000)));
  EXPECT_FALSE(pages[0].two_sided);
  EXPECT_FALSE(pages[0].header || pages[0].footer || pages[0].background || pages[0].foreground);
  EXPECT_TRUE(pages[0].fill.is_auto());
}

// The default margin follows the shorter side. Flipping leaves that side at 75600 units, so the
// margin stays at 75600 * 2.5 / 21 = 9000.
TEST(PageRun, FlippedSwapsTheSidesAndKeepsTheMargins) {
  DocumentRun run("/page-run/flipped.rnl", "");
  Styles styles;
  styles.push(PageElem::set_flipped(true));
  std::vector<RunPage> pages = blank_run(run, std::move(styles));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(page_size(pages[0]), Size(Abs::raw(106920), Abs::raw(75600)));
  EXPECT_EQ(pages[0].margin, Sides<Abs>::splat(Abs::raw(9000)));
}

TEST(PageRun, AnAutoWidthTakesTheDefaultMarginFromTheHeight) {
  DocumentRun run("/page-run/auto-width.rnl", "");
  Styles styles;
  styles.push(PageElem::set_width(Smart<Length>::auto_()));
  std::vector<RunPage> pages = blank_run(run, std::move(styles));
  ASSERT_EQ(pages.size(), 1u);
  // With no width to measure, the height is what remains for the margin: 106920 * 2.5 / 21 is
  // about 12728.6 units. The product is not a whole number, hence the approximate comparison.
  EXPECT_TRUE(pages[0].margin.left.approx_eq(Abs::raw(106920 * 2.5 / 21)));
  // The body takes the width of its (empty) content.
  EXPECT_EQ(pages[0].body.width(), Abs::zero());
}

// The top margin is the default 9000 units, of which the header area keeps 9000 * 0.7 = 6300. Its
// width is that of the body, without the side margins.
TEST(PageRun, TheDefaultHeaderAscentLeavesSeventyPercentOfTheTopMargin) {
  DocumentRun run("/page-run/header.rnl", "");
  Styles styles;
  styles.push(PageElem::set_header(Smart<std::optional<Content>>::custom(TextElem::packed(Str("Header")))));
  std::vector<RunPage> pages = blank_run(run, std::move(styles));
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_TRUE(pages[0].header);
  EXPECT_TRUE(pages[0].header->height().approx_eq(Abs::raw(9000 * 0.7)));
  EXPECT_EQ(pages[0].header->width(), pages[0].body.width());
}

// The margins leave 80pt of height, too little for two 50pt blocks, so three pages come out.
// Header and footer each hold one metadata element, which makes 3 * 2 = 6 locations.
TEST(PageRun, EachOfThreePagesGetsFurnitureOfItsOwn) {
  DocumentRun run("/page-run/three.rnl",
                  "#set page(height: 100pt, margin: 10pt, header: [#metadata(1)], footer: [#metadata(2)])\n"
                  "#block(height: 50pt)\n#block(height: 50pt)\n#block(height: 50pt)\n");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  ASSERT_EQ(document.value().pages.size(), 3u);
  std::vector<Location> locations;
  for (const Page& page : document.value().pages) {
    for (const Tag* tag : layout_test::tags_in(page.frame)) {
      // Start tags alone are counted, since an element also leaves an end tag and would otherwise
      // show up twice.
      if (const Tag::Start* start = tag->as_start(); start && start->elem.elem().name() == "metadata") {
        locations.push_back(tag->location());
      }
    }
  }
  ASSERT_EQ(locations.size(), 6u);
  // If two pages shared a laid-out header or footer, their equal locations would collapse in the
  // set and leave fewer than six.
  std::set<u128> distinct;
  for (Location location : locations) distinct.insert(location.raw());
  EXPECT_EQ(distinct.size(), 6u);
}

}  // namespace runel::page_run_test
