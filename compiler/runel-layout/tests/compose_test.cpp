// Composition: columns side by side, floats at the top or bottom of a column or region, footnote
// entries at the foot of their column, and the columns element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/flow/flow_parts.h"
#include "document_fixture.h"
#include "runel/layout/flow.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_settings.h"

namespace runel::compose_test {

using layout_test::DocumentRun;
using layout_test::text_position;

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

Regions regions_of(Size size, Axes<bool> expand = Axes<bool>(false, false), std::span<const Abs> backlog = {}) {
  return Regions{size, size.y, expand, backlog, std::nullopt};
}

// The markup's content laid out in columns into the regions, under `styles`.
SourceResult<Fragment> columns(DocumentRun& run, uint64_t count, Rel<Abs> gutter, Regions regions,
                               const Styles& styles = Styles()) {
  return flow::layout_fragment_impl(run.engine(), run.content(), Locator::root(), StyleChain(styles), regions, count,
                                    gutter);
}

// The page each text is on (0 when it is on none), in the order asked.
std::vector<size_t> pages_of(const PagedDocument& document, const std::vector<std::string>& texts) {
  std::vector<size_t> out;
  for (const std::string& text : texts) {
    size_t page = 0;
    for (size_t i = 0; i < document.pages.size() && page == 0; i++) {
      if (text_position(document.pages[i].frame, text)) page = i + 1;
    }
    out.push_back(page);
  }
  return out;
}

TEST(Compose, RightToLeftColumnsStartAtTheRight) {
  DocumentRun run("/compose/rtl.rnl", "#set align(left)\nA\n#colbreak()\nB");
  Styles styles;
  styles.push(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  SourceResult<Fragment> fragment = columns(run, 2, Rel<Abs>(Ratio(), Abs::pt(20)), regions_of(pt(400, 100)), styles);
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  const Frame& frame = fragment.value().frames()[0];
  EXPECT_TRUE(text_position(frame, "A")->x.approx_eq(Abs::pt(210)));
  EXPECT_TRUE(text_position(frame, "B")->x.approx_eq(Abs::zero()));
}

TEST(Compose, ARegionThatDoesNotExpandTakesTheTallestColumn) {
  DocumentRun run("/compose/tallest.rnl", "#block(height: 100pt)\n#colbreak()\n#block(height: 150pt)");
  SourceResult<Fragment> fragment = columns(run, 2, Rel<Abs>(), regions_of(pt(200, 300)));
  ASSERT_TRUE(fragment.is_ok());
  EXPECT_EQ(fragment.value().frames()[0].height(), Abs::pt(150));
}

TEST(Compose, ColumnsRepeatEachRegionHeight) {
  // Four forced columns, each text at the foot of its column: two in the 700 pt region, two in
  // the 800 pt one.
  DocumentRun run("/compose/backlog.rnl",
                  "#set align(bottom)\nA\n#colbreak()\nB\n#colbreak()\nC\n#colbreak()\nD");
  std::vector<Abs> backlog = {Abs::pt(800)};
  SourceResult<Fragment> fragment =
      columns(run, 2, Rel<Abs>(), regions_of(pt(200, 700), Axes<bool>(false, true), backlog));
  ASSERT_TRUE(fragment.is_ok());
  const std::vector<Frame>& frames = fragment.value().frames();
  ASSERT_EQ(frames.size(), 2u);
  Abs a = text_position(frames[0], "A")->y;
  EXPECT_TRUE(text_position(frames[0], "B")->y.approx_eq(a));
  EXPECT_TRUE(text_position(frames[1], "C")->y.approx_eq(a + Abs::pt(100)));
  EXPECT_TRUE(text_position(frames[1], "D")->y.approx_eq(a + Abs::pt(100)));
}

TEST(Compose, ATopFloatPushesTheFlowDownByItsHeightAndClearance) {
  DocumentRun plain("/compose/plain.rnl", "A");
  DocumentRun floated("/compose/float.rnl", "#place(top, float: true, clearance: 10pt, block(height: 50pt))\nA");
  Regions regions = regions_of(pt(200, 300));
  Frame without = flow::layout_fragment(plain.engine(), plain.content(), Locator::root(), StyleChain(), regions)
                      .value()
                      .frames()[0];
  Frame with = flow::layout_fragment(floated.engine(), floated.content(), Locator::root(), StyleChain(), regions)
                   .value()
                   .frames()[0];
  EXPECT_TRUE(text_position(with, "A")->y.approx_eq(text_position(without, "A")->y + Abs::pt(60)));
  EXPECT_TRUE(with.height().approx_eq(without.height() + Abs::pt(60)));
}

TEST(Compose, AParentFloatInTheSecondColumnMovesBothColumnsDown) {
  DocumentRun run("/compose/parent.rnl",
                  "A\n#colbreak()\nB\n"
                  "#place(top, float: true, scope: \"parent\", clearance: 0pt, block(width: 100%, height: 40pt))\n");
  SourceResult<Fragment> fragment = columns(run, 2, Rel<Abs>(), regions_of(pt(200, 300)));
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  DocumentRun bare("/compose/parent-bare.rnl", "A\n#colbreak()\nB\n");
  SourceResult<Fragment> reference = columns(bare, 2, Rel<Abs>(), regions_of(pt(200, 300)));
  const Frame& frame = fragment.value().frames()[0];
  const Frame& plain = reference.value().frames()[0];
  for (const char* text : {"A", "B"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(text_position(frame, text)->y.approx_eq(text_position(plain, text)->y + Abs::pt(40)));
    EXPECT_TRUE(text_position(frame, text)->x.approx_eq(text_position(plain, text)->x));
  }
}

}  // namespace runel::compose_test
