// Inline boxes: their size with the inset, the baseline they ask for, what they draw and clip,
// fractional boxes on a line, and the nesting limit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "container_frame.h"
#include "element_run.h"
#include "inline/box.h"
#include "runel/library/introspection/locator.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"
#include "runel/timing/timing.h"

namespace runel::inline_box_test {

using layout_test::ElementRun;
using layout_test::near;
using layout_test::pt;
using test_support::DocumentRun;

// Checks inline boxes at three levels. laid_out runs markup through layout_box by way of
// box_layout, and its tests read the returned frame directly or as a text dump. The background
// test drives container_frame::Background by hand, with a container that counts reads. Fractional
// boxes and deep nesting go through a whole DocumentRun, since a fraction needs a line to share.
SourceResult<Frame> box_layout(const Content& box, Engine& engine, Locator locator, StyleChain styles,
                               LayoutRegion region) {
  // Takes just the size out of the region; its expand flags go no further.
  return layout_box(engine, box, locator, styles, region.size);
}

// The 300pt × 300pt default is what percentages in the markup resolve against. A failed layout
// marks the test as failed but doesn't stop it: the caller gets an empty Frame, so it has to check
// for items before indexing them.
Frame laid_out(const std::string& markup, Size region = pt(300, 300)) {
  ElementRun run(markup);
  SourceResult<Frame> frame = run.lay_out(box_layout, region);
  EXPECT_TRUE(frame.is_ok()) << markup << ": " << layout_test::message(frame);
  return frame.is_ok() ? frame.value() : Frame();
}

TEST(InlineBox, SizeIncludesTheInset) {
  struct Case {
    const char* markup;
    Size size;
    // Where the body's first item lands.
    std::optional<Point> body;
  };
  // Half of the 300pt region gives 150pt with the inset already inside, while the automatic height
  // adds it: 10 + 5 + 5 = 20pt. In the last case the left side is a pure ratio, so nothing of it
  // remains and the body starts at zero; the right side keeps its 2pt, giving 80 + 2 = 82pt.
  const Case kCases[] = {
      {"#box(width: 2cm, height: 1cm)", Size(Abs::cm(2), Abs::cm(1)), std::nullopt},
      {"#box()", pt(0, 0), std::nullopt},
      // (80 + 0) / (1 - 0.2) wide, 20 / 0.8 high; the body moves by 10% of each.
      {"#box(inset: 10%, block(width: 80pt, height: 20pt))", pt(100, 25), Point(Abs::pt(10), Abs::pt(2.5))},
      {"#box(width: 50%, inset: 5pt, block(width: 10pt, height: 10pt))", pt(150, 20), Point(Abs::pt(5), Abs::pt(5))},
      // Ratios reaching 100% on an axis are dropped there, so the width stays finite.
      {"#box(inset: (left: 60%, right: 40% + 2pt), block(width: 80pt, height: 20pt))", pt(82, 20),
       Point(Abs::zero(), Abs::zero())},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    Frame frame = laid_out(c.markup);
    EXPECT_TRUE(near(frame.size(), c.size)) << frame.debug();
    EXPECT_EQ(frame.kind(), FrameKind::Hard);
    // No expected position means that the frame must hold no items at all, not that the position
    // goes unchecked.
    if (!c.body) {
      EXPECT_TRUE(frame.items().empty()) << frame.debug();
      continue;
    }
    // Stops the test here, because indexing an empty item list is undefined.
    ASSERT_FALSE(frame.items().empty());
    EXPECT_TRUE(near(frame.items()[0].first, *c.body)) << frame.debug();
  }
}

// The expected baselines are distances from the top of the frame. With a 20pt body, a 2pt shift
// gives 20 - 2 = 18. With the inset the box is 30pt high, so -40% is -12pt and the baseline lands
// at 30 + 12 = 42, below the box. An alignment picks the starting point first and the shift is
// then taken off: bottom with 10pt gives 20 - 10 = 10.
TEST(InlineBox, BaselineFromAlignmentAndShift) {
  struct Case {
    const char* markup;
    std::optional<double> baseline;
  };
  // A block body gives no baseline of its own.
  const Case kCases[] = {
      {"#box(block(width: 10pt, height: 20pt))", std::nullopt},
      {"#box(baseline: 2pt, block(width: 10pt, height: 20pt))", 18},
      // 40% of the 30pt including the inset, downwards.
      {"#box(inset: 5pt, baseline: -40%, block(width: 10pt, height: 20pt))", 42},
      {"#box(baseline: top, block(width: 10pt, height: 20pt))", 0},
      {"#box(baseline: horizon, block(width: 10pt, height: 20pt))", 10},
      {"#box(baseline: bottom, block(width: 10pt, height: 20pt))", 20},
      {"#box(baseline: (at: bottom, shift: 10pt), block(width: 10pt, height: 20pt))", 10},
      {"#box(baseline: (at: top, shift: 0pt), block(width: 10pt, height: 20pt))", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    Frame frame = laid_out(c.markup);
    // Compares presence before value: once both sides agree, a baseline expected by the case is
    // also there to dereference.
    ASSERT_EQ(frame.baseline().has_value(), c.baseline.has_value()) << frame.debug();
    if (c.baseline) {
      EXPECT_TRUE(near(*frame.baseline(), Abs::pt(*c.baseline))) << frame.baseline()->to_pt();
    }
  }
  // A shift moves up from where the content put the baseline.
  Frame plain = laid_out("#box[x]");
  Frame shifted = laid_out("#box(baseline: 2pt)[x]");
  ASSERT_TRUE(shifted.baseline().has_value());
  // A frame without a baseline counts as having it at its bottom edge, hence the fallback to the
  // height. This is the same rule by which the 20pt block above ends at 18.
  EXPECT_TRUE(near(*shifted.baseline(), plain.baseline().value_or(plain.height()) - Abs::pt(2)));
}

// The search resumes one character past the start of each match, so overlapping matches count too:
// "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(InlineBox, DrawsAndClipsOnlyWhatItAsksFor) {
  const std::string plain = test_support::dump_frame(laid_out("#box(block(width: 10pt, height: 10pt))"));
  // Without fill, stroke or clip the outset and radius change nothing.
  EXPECT_EQ(test_support::dump_frame(laid_out("#box(outset: 5pt, radius: 3pt, block(width: 10pt, height: 10pt))")),
            plain);
  // Also gives the comparison above its meaning: the two dumps agree on having no background, not
  // on having the same one.
  EXPECT_EQ(count(plain, "rect"), 0u) << plain;
  std::string filled = test_support::dump_frame(laid_out("#box(fill: red, block(width: 10pt, height: 10pt))"));
  EXPECT_EQ(count(filled, "rect"), 1u) << filled;

  // Clipped 1pt inside the 2pt stroke; the background lies beneath the clipped content.
  std::string clipped = test_support::dump_frame(
      laid_out("#box(width: 100pt, height: 50pt, inset: 10pt, clip: true, stroke: 2pt, block(width: 10pt))"));
  // Half of the stroke's 2pt comes off each side: 1 to 99 across the 100pt width and 1 to 49 down
  // the 50pt height. The 10pt inset plays no part in the clip.
  size_t clip = clipped.find("clip [M 1.00,1.00 L 99.00,1.00 L 99.00,49.00 L 1.00,49.00 Z]");
  ASSERT_NE(clip, std::string::npos) << clipped;
  // Position in the dump stands for drawing order. If no rectangle were drawn, find would return
  // npos, the largest value, and this would fail too.
  EXPECT_LT(clipped.find("rect"), clip) << clipped;
}

// A container that counts how often its outset and radius are read.
struct CountingContainer {
  std::optional<Paint> fill;
  bool clip = false;
  // Mutable because the accessors that count are const.
  mutable int outset_reads = 0;
  mutable int radius_reads = 0;

  std::optional<Paint> fill_with(StyleChain) const { return fill; }
  bool clip_with(StyleChain) const { return clip; }
  // Without a stroke on any side, the fill and the clip flag alone decide what a case asks for.
  Sides<std::optional<std::optional<Stroke>>> stroke_with(StyleChain) const { return {}; }
  Sides<std::optional<Rel<Length>>> outset_with(StyleChain) const {
    outset_reads++;
    return {};
  }
  Corners<std::optional<Rel<Length>>> radius_with(StyleChain) const {
    radius_reads++;
    return {};
  }
};

TEST(InlineBox, ReadsOutsetAndRadiusOnlyToDrawOrClip) {
  struct Case {
    const char* name;
    bool fill;
    bool clip;
    int reads;
  };
  // Filled and clipped still expects one read, not two: clipping and drawing have to share the
  // resolved outset and radius. The plain case expects none, which also covers the constructor and
  // the clips() and drawn() queries.
  const Case kCases[] = {{"plain", false, false, 0}, {"filled", true, false, 1}, {"filled and clipped", true, true, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CountingContainer elem;
    if (c.fill) elem.fill = Paint(Color(ProcessColor::rgb(1, 0, 0)));
    elem.clip = c.clip;
    Content content = Content::empty();
    container_frame::Background<CountingContainer> background(content, elem, StyleChain());
    Frame frame = Frame::hard(pt(10, 10));
    if (background.clips()) background.clip(frame);
    if (background.drawn()) background.draw(frame);
    EXPECT_EQ(elem.outset_reads, c.reads);
    EXPECT_EQ(elem.radius_reads, c.reads);
  }
}

TEST(InlineBox, CarriesItsLabel) {
  Frame frame = laid_out("#box(width: 5pt)[x] <mark>");
  ASSERT_EQ(frame.items().size(), 1u);
  // as_group gives null for an item of another kind, so the pointer is checked before the label is
  // read.
  const GroupItem* group = frame.items()[0].second.as_group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->label, Label::from_name("mark"));
}

// The widths of the rectangles on the first page, in points, in drawing order.
std::vector<double> rect_widths(const std::string& markup) {
  // With no margins the line is exactly 200pt wide, the length that the fractions in the tests
  // divide.
  DocumentRun run("/box/fr.rnl", "#set page(width: 200pt, height: 100pt, margin: 0pt)\n" + markup);
  SourceResult<PagedDocument> document = run.create();
  EXPECT_TRUE(document.is_ok()) << layout_test::message(document);
  if (!document.is_ok()) return {};
  std::string dump = test_support::dump_frame(document.value().pages[0].frame);
  std::vector<double> widths;
  for (size_t at = dump.find("rect "); at != std::string::npos; at = dump.find("rect ", at + 1)) {
    // Skips the five characters of "rect "; stod then stops at the first character that can't
    // continue the number, so only the width is read.
    widths.push_back(std::stod(dump.substr(at + 5)));
  }
  return widths;
}

TEST(InlineBox, FractionalBoxesFillTheirShareOfTheLine) {
  EXPECT_EQ(rect_widths("#box(width: 1fr, fill: gray)[fill]"), (std::vector<double>{200}));
  // The fixed 40pt comes off first, leaving 160pt for 1 + 3 = 4 fractions of 40pt each: 40 and
  // 120. The letters inside the boxes don't change the shares.
  EXPECT_EQ(rect_widths("#box(width: 1fr, fill: gray)[a]#h(40pt)#box(width: 3fr, fill: gray)[b]"),
            (std::vector<double>{40, 120}));
}

TEST(InlineBox, LayoutOpensTheBoxTimingScope) {
  // Discards events recorded before this test, which could otherwise add to the count of boxes.
  timing_events_take();
  set_timing_enabled(true);
  laid_out("#box[a]");
  set_timing_enabled(false);
  size_t boxes = 0;
  for (const TimingEvent& event : timing_events_take()) {
    // Counts openings only, so that a scope's other events don't count the same box again.
    if (std::string(event.name) == "box" && event.kind == TimingEventKind::Start) boxes++;
  }
  EXPECT_EQ(boxes, 1u);
}

TEST(InlineBox, NestingPastTheLayoutDepthLimitFails) {
  std::string markup;
  for (int i = 0; i < 100; i++) markup += "#box[";
  markup += "x";
  // The brackets have to balance: the error is compared as a whole, and a syntax error would hide
  // the one about depth.
  for (int i = 0; i < 100; i++) markup += "]";
  DocumentRun run("/box/deep.rnl", markup);
  EXPECT_EQ(run.error(), "maximum layout depth exceeded");
}

}  // namespace runel::inline_box_test
