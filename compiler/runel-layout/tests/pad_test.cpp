// The pad layout and the region maps it shares with the grid: shrinking regions by a padding and
// growing the body's frames back by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_run.h"
#include "runel/layout/pad.h"
#include "runel/layout/region_maps.h"
#include "runel/library/layout/ratio.h"
#include "runel/test_support/document_run.h"
#include "runel/timing/timing.h"

namespace runel::pad_test {

using layout_test::ElementRun;
using layout_test::near;
using layout_test::pt;

// Both helpers leave one part of the relative length at zero, so a table entry can exercise the
// fixed or the proportional share of a padding on its own.
Rel<Abs> abs_pt(double v) { return Rel<Abs>(Ratio::zero(), Abs::pt(v)); }
Rel<Abs> ratio(double r) { return Rel<Abs>(Ratio(r), Abs::zero()); }

// The first case shrinks 500pt to 480pt, lays the 100pt by 20pt rect out in that and adds 10pt on
// each side, which gives 120pt by 40pt. In the second, a 10% padding on 200pt leaves the rect
// 180pt, and growing back has to divide: 180 / 0.9 = 200pt. Adding 10% of 180pt instead would end
// at 198pt and misplace the body.
TEST(Pad, GrowsEachFrameBackByThePadding) {
  struct Case {
    const char* markup;
    Size region;
    bool expand_x;
    Size frame;
    Point body;
  };
  const Case kCases[] = {
      {"#pad(10pt, rect(width: 100pt, height: 20pt))", pt(500, 500), false, pt(120, 40),
       Point(Abs::pt(10), Abs::pt(10))},
      // The 10% is taken of the shrunk 180pt on the way in and of the grown 200pt on the way out.
      {"#pad(left: 10%, rect(width: 100%, height: 20pt))", pt(200, 500), true, pt(200, 20),
       Point(Abs::pt(20), Abs::zero())},
      {"#pad(0pt, rect(width: 30pt, height: 20pt))", pt(500, 500), false, pt(30, 20), Point()},
  };
  for (const Case& c : kCases) {
    ElementRun run(c.markup);
    // With an empty backlog there is one region to fill, which is why exactly one frame is
    // expected below.
    SourceResult<Fragment> fragment = run.lay_out(layout_pad, c.region, {}, Axes<bool>(c.expand_x, false));
    ASSERT_TRUE(fragment.is_ok()) << c.markup << ": " << layout_test::message(fragment);
    std::vector<Frame> frames = fragment.value().frames();
    ASSERT_EQ(frames.size(), 1u) << c.markup;
    EXPECT_TRUE(near(frames[0].size(), c.frame)) << c.markup << ": " << frames[0].debug();
    ASSERT_FALSE(frames[0].items().empty()) << c.markup;
    EXPECT_TRUE(near(frames[0].items()[0].first, c.body)) << c.markup << ": " << frames[0].debug();
  }
}

// The padding takes 20pt off each of the three 100pt regions, one from the size and two from the
// backlog. The 240pt block therefore breaks into 80pt pieces, 240 / 80 = 3, and each piece grows
// back to 100pt with its content 10pt in from the corner.
TEST(Pad, EveryRegionOfABrokenBodyIsPadded) {
  ElementRun run("#pad(10pt, block(height: 240pt, breakable: true, fill: red))");
  SourceResult<Fragment> fragment = run.lay_out(layout_pad, pt(100, 100), {100, 100});
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  std::vector<Frame> frames = fragment.value().frames();
  ASSERT_EQ(frames.size(), 3u);
  for (const Frame& frame : frames) {
    EXPECT_TRUE(near(frame.height(), Abs::pt(100))) << frame.debug();
    ASSERT_FALSE(frame.items().empty());
    EXPECT_TRUE(near(frame.items()[0].first, Point(Abs::pt(10), Abs::pt(10)))) << frame.debug();
  }
}

TEST(Pad, LayoutOpensItsTimingScope) {
  test_support::DocumentRun run("/pad/timing.rnl", "#pad(x: 1cm)[padded]");
  // Events still pending from earlier work in the process are drained first, so the count below
  // covers this layout alone.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  // Recording is switched off before the assertion, because a failing ASSERT returns at once and
  // would leave it on for the tests that follow.
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  size_t pads = 0;
  for (const TimingEvent& event : timing_events_take()) pads += std::string(event.name) == "layout_pad";
  EXPECT_GE(pads, 1u);
}

// A ratio is taken of each height separately: 10% at top and bottom turns 200pt into 160pt but the
// 100pt backlog entry into 80pt. In the mixed case the width loses 10% of 100pt plus 5pt on both
// sides, 100 - 2 * 15 = 70pt.
TEST(RegionMaps, ShrinkingByPaddingTakesEachRegionsOwnSize) {
    struct Case {
    Sides<Rel<Abs>> padding;
    Size size;
    std::vector<double> backlog;
    Size shrunk;
    std::vector<double> shrunk_backlog;
  };
  const Case kCases[] = {
      {Sides<Rel<Abs>>::splat(abs_pt(10)), pt(100, 200), {300}, pt(80, 180), {280}},
      {Sides<Rel<Abs>>(abs_pt(0), ratio(0.1), abs_pt(0), ratio(0.1)), pt(100, 200), {100}, pt(100, 160), {80}},
      // The relative part of an infinite height counts as nothing.
      {Sides<Rel<Abs>>::splat(Rel<Abs>(Ratio(0.1), Abs::pt(5))), Size(Abs::pt(100), Abs::inf()), {}, Size(Abs::pt(70), Abs::inf()), {}},
  };
  for (const Case& c : kCases) {
    std::vector<Abs> heights;
    for (double h : c.backlog) heights.push_back(Abs::pt(h));
    Regions regions{c.size, c.size.y, Axes<bool>(true, false), heights, Abs::pt(200)};
    // The buffer starts with three stale entries. If they survived, the backlog would be longer
    // than the one or zero heights the cases expect.
    std::vector<Abs> buffer{Abs::pt(1), Abs::pt(2), Abs::pt(3)};
    Regions pod = shrink_regions_by_padding(regions, buffer, c.padding);
    EXPECT_TRUE(near(pod.size, c.shrunk));
    EXPECT_EQ(pod.full, pod.size.y);
    ASSERT_EQ(pod.backlog.size(), c.shrunk_backlog.size());
    // The shrunk backlog is a view into the caller's buffer, so the buffer must outlive the
    // returned regions and stay unmodified while they are in use.
    EXPECT_EQ(pod.backlog.data(), buffer.data());
    for (size_t i = 0; i < c.shrunk_backlog.size(); i++) {
      EXPECT_TRUE(near(pod.backlog[i], Abs::pt(c.shrunk_backlog[i])));
    }
    EXPECT_TRUE(pod.expand.x);
    EXPECT_FALSE(pod.expand.y);
    ASSERT_TRUE(pod.last.has_value());
    // The repeated last height shrinks too, by an amount that differs per case: 200pt becomes
    // 180pt in the first and 160pt in the second.
    EXPECT_LT(*pod.last, Abs::pt(200));
  }
}

// The two repeated heights add up to 30pt, taken from the current height, the full height, the
// backlog and the last height alike: 100pt becomes 70pt and 300pt becomes 270pt. The width of
// 120pt and the expansion flags pass through unchanged.
TEST(RegionMaps, RepeatedRowsComeOffEveryHeight) {
  std::vector<Abs> heights{Abs::pt(100), Abs::pt(300)};
  Regions regions{pt(120, 100), Abs::pt(100), Axes<bool>(true, true), heights, Abs::pt(300)};
  std::vector<Abs> buffer;
  Regions pod = regions_without_repeats(regions, Abs::pt(20), Abs::pt(10), buffer);
  EXPECT_TRUE(near(pod.size, pt(120, 70)));
  EXPECT_TRUE(near(pod.full, Abs::pt(70)));
  ASSERT_EQ(pod.backlog.size(), 2u);
  EXPECT_TRUE(near(pod.backlog[0], Abs::pt(70)));
  EXPECT_TRUE(near(pod.backlog[1], Abs::pt(270)));
  ASSERT_TRUE(pod.last.has_value());
  EXPECT_TRUE(near(*pod.last, Abs::pt(270)));
  EXPECT_TRUE(pod.expand.x && pod.expand.y);
}

}  // namespace runel::pad_test
