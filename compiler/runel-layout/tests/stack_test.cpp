// The stack layout: spacing between children, fractions, direction, the alignment ruler, and
// regions that it cannot close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_run.h"
#include "runel/layout/stack.h"
#include "runel/library/introspection/locator.h"
#include "runel/test_support/document_run.h"
#include "runel/timing/timing.h"

namespace runel::stack_test {

using layout_test::ElementRun;
using layout_test::near;
using layout_test::pt;

// Where each shape of the frame sits, depth first, in the frame's coordinates.
void collect_shapes(const Frame& frame, Point offset, std::vector<Point>& out) {
  // The offset is the origin of the enclosing frame, so positions add up on the way down: a shape
  // at (0, 5) in a group at (10, 20) is recorded at (10, 25). Items that are neither groups nor
  // shapes are passed over and so take no index in the result.
  for (const FrameEntry& entry : frame.items()) {
    Point at(offset.x + entry.first.x, offset.y + entry.first.y);
    if (const GroupItem* group = entry.second.as_group()) {
      collect_shapes(group->frame, at, out);
    } else if (entry.second.kind() == FrameItem::Kind::Shape) {
      out.push_back(at);
    }
  }
}

// Positions come in the order of the frame's items, not sorted by place; the right-to-left case
// below therefore lists x = 20 before x = 0.
std::vector<Point> shapes(const Frame& frame) {
  std::vector<Point> out;
  collect_shapes(frame, Point(), out);
  return out;
}

TEST(Stack, PlacesChildrenAlongItsDirection) {
  // With expand false on an axis the frame shrinks to its content there, unless a fraction fills
  // the region.
  struct Case {
    const char* markup;
    Size region;
    Axes<bool> expand;
    Size frame;
    std::vector<Point> shapes;
  };
  auto at = [](double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); };
  // Second row: 10 + 3 + 10 + 2 + 10 + 5 + 10 = 50pt, with explicit spacing replacing the 5pt. The
  // 1fr takes the 280pt left of 300pt, so the second shape starts at 290pt. 50% of the 200pt
  // region is 100pt, which makes 120pt in total. In the last row 90pt are free, half of them go
  // before the centred child, and the next child follows at 45 + 5 = 50pt.
  const Case kCases[] = {
      {"#stack(spacing: 5pt, rect(width: 10pt, height: 20pt), rect(width: 10pt, height: 20pt))", pt(500, 500),
       Axes<bool>(false, false), pt(10, 45), {at(0, 0), at(0, 25)}},
      // The stack's spacing stands only between two content children.
      {"#stack(spacing: 5pt, rect(width: 10pt, height: 10pt), 3pt, rect(width: 10pt, height: 10pt), "
       "v(2pt), rect(width: 10pt, height: 10pt), rect(width: 10pt, height: 10pt))",
       pt(500, 500), Axes<bool>(false, false), pt(10, 50), {at(0, 0), at(0, 13), at(0, 25), at(0, 40)}},
      {"#stack(dir: ltr, spacing: 5pt, rect(width: 10pt, height: 5pt), h(1pt), rect(width: 10pt, height: 5pt))",
       pt(500, 500), Axes<bool>(false, false), pt(21, 5), {at(0, 0), at(11, 0)}},
      {"#stack(dir: ltr, rect(width: 10pt, height: 5pt), 1fr, rect(width: 10pt, height: 5pt))", pt(300, 500),
       Axes<bool>(false, false), pt(300, 5), {at(0, 0), at(290, 0)}},
      {"#stack(dir: rtl, rect(width: 10pt, height: 5pt), rect(width: 20pt, height: 5pt))", pt(500, 500),
       Axes<bool>(false, false), pt(30, 5), {at(20, 0), at(0, 0)}},
      {"#stack(rect(width: 10pt, height: 10pt), 50%, rect(width: 10pt, height: 10pt))", pt(500, 200),
       Axes<bool>(false, false), pt(10, 120), {at(0, 0), at(0, 110)}},
      // A start-aligned child after a centred one stays centred: the ruler never moves back.
      {"#stack(align(horizon, rect(width: 10pt, height: 5pt)), align(top, rect(width: 10pt, height: 5pt)))",
       pt(500, 100), Axes<bool>(false, true), pt(10, 100), {at(0, 45), at(0, 50)}},
  };
  for (const Case& c : kCases) {
    ElementRun run(c.markup);
    SourceResult<Fragment> fragment = run.lay_out(layout_stack, c.region, {}, c.expand);
    ASSERT_TRUE(fragment.is_ok()) << c.markup << ": " << layout_test::message(fragment);
    const std::vector<Frame>& frames = fragment.value().frames();
    ASSERT_EQ(frames.size(), 1u) << c.markup;
    EXPECT_TRUE(near(frames[0].size(), c.frame)) << c.markup << ": " << frames[0].debug();
    std::vector<Point> placed = shapes(frames[0]);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(placed.size(), c.shapes.size()) << c.markup;
    for (size_t i = 0; i < placed.size(); i++) {
      EXPECT_TRUE(near(placed[i], c.shapes[i]))
          << c.markup << " #" << i << ": " << placed[i].x.to_pt() << ", " << placed[i].y.to_pt();
    }
  }
}

TEST(Stack, ABrokenChildClosesTheRegionBetweenItsFrames) {
  ElementRun run("#stack(rect(width: 10pt, height: 10pt), block(height: 150pt, breakable: true, fill: red))");
  // The square leaves 90pt of the first region, so the 150pt block breaks there and its other 60pt
  // go to the further region of 100pt.
  SourceResult<Fragment> fragment = run.lay_out(layout_stack, pt(100, 100), {100});
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  const std::vector<Frame>& frames = fragment.value().frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(near(frames[0].height(), Abs::pt(100)));
  EXPECT_TRUE(near(frames[1].height(), Abs::pt(60)));
}

TEST(Stack, AnInfiniteRegionItMustFillFails) {
  const char* markup = "#stack(rect(width: 10pt, height: 10pt))";
  Size infinite(Abs::pt(100), Abs::inf());
  ElementRun run(markup);
  // Expanding vertically would mean filling an infinite height, which is an error. Without
  // expansion the same region is fine, as the stack then shrinks to its content.
  EXPECT_EQ(layout_test::message(run.lay_out(layout_stack, infinite, {}, Axes<bool>(false, true))),
            "stack spacing is infinite");
  EXPECT_EQ(layout_test::message(run.lay_out(layout_stack, infinite)), "ok");
}

TEST(Stack, ItemsAreStackedWithTheSpacingBetweenThem) {
  // Captures nothing and gets its data through the context pointer, so the sides have to outlive
  // the layout call.
  auto square = [](const void* context, size_t index, Engine&, Locator, StyleChain, Regions) -> SourceResult<Fragment> {
    const double* sides = static_cast<const double*>(context);
    return Fragment::frame(Frame::soft(pt(sides[index], sides[index])));
  };
  const double kSides[] = {10, 20, 5};
  std::vector<Abs> none;
  Regions regions{pt(100, 100), Abs::pt(100), Axes<bool>(false, false), none, std::nullopt};
  test_support::DocumentRun document("/stack/items.rnl", "");
  SourceResult<Fragment> fragment = layout_item_stack(3, StackItemLayout{square, kSides}, Span::detached(),
                                                      Spacing(Rel<Length>(Length(Abs::pt(4)))), Dir::TTB,
                                                      document.engine(), Locator::root(), StyleChain(), regions);
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  ASSERT_EQ(fragment.value().frames().size(), 1u);
  // Width is the widest item, 20pt; height is 10 + 4 + 20 + 4 + 5 = 43pt, with a gap between items
  // but none at the ends.
  EXPECT_TRUE(near(fragment.value().frames()[0].size(), pt(20, 43)));
}

// Built from markup, so the children pass through argument casting too, which once moved the
// remaining arguments for every child it took.
TEST(Stack, AHundredThousandChildrenAllLand) {
  ElementRun run("#stack(dir: ltr, ..range(100000).map(i => h(1pt)), rect(width: 1pt, height: 1pt))");
  // The infinite width keeps the whole row in one region, so a single frame is expected.
  SourceResult<Fragment> fragment = run.lay_out(layout_stack, Size(Abs::inf(), Abs::pt(100)));
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  ASSERT_EQ(fragment.value().frames().size(), 1u);
  const Frame& frame = fragment.value().frames()[0];
  // 100000 spacings of 1pt and then the 1pt square, which therefore starts at 100000pt.
  EXPECT_TRUE(near(frame.width(), Abs::pt(100001)));
  ASSERT_EQ(shapes(frame).size(), 1u);
  EXPECT_TRUE(near(shapes(frame)[0].x, Abs::pt(100000)));
}

TEST(Stack, LayoutOpensItsTimingScope) {
  test_support::DocumentRun run("/stack/timing.rnl", "#stack(dir: ltr, spacing: 5pt, [a], [b], [c])");
  // Taking the events drops what was recorded earlier, so the count below covers this run alone.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  // Switched off before the first assertion, because a failed one returns at once and would leave
  // timing on for later tests.
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  size_t stacks = 0;
  // The comparison yields a bool that adds 0 or 1. At least one match is asked for, not an exact
  // number, so laying the stack out more than once does not fail the test.
  for (const TimingEvent& event : timing_events_take()) stacks += std::string(event.name) == "layout_stack";
  EXPECT_GE(stacks, 1u);
}

}  // namespace runel::stack_test
