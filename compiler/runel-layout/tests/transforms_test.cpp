// The transform layouts straight into one region, compared with their body laid out alone; and
// the blocks that their rules wrap them in.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "runel/layout/flow.h"
#include "runel/layout/transforms.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/layout/transform.gen.h"
#include "runel/test_support/document_run.h"
#include "runel/timing/timing.h"

namespace runel::transforms_test {

using Layout = SourceResult<Frame> (*)(const Content&, Engine&, Locator, StyleChain, LayoutRegion);

// Evaluates a line of markup to a transform element, calls its layout function directly, and
// compares the frame with that of the body laid out alone. Both layouts use the same engine,
// styles and region, so a difference between the frames comes from the transform. Box sizes and
// baselines are checked with and without reflow, then origins, relative offsets, errors and
// extreme factors. The last test instead runs a whole document and looks at the timing events it
// leaves.
Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

// The one transform element that the markup evaluates to.
class TransformRun {
 public:
  // Markup may evaluate to a sequence, and then its first child is taken, so the transform must
  // come first in the markup.
  explicit TransformRun(std::string markup) : m_run("/transforms/elem.rnl", std::move(markup)) {
    m_elem = m_run.content();
    if (m_elem.is<SequenceElem>()) m_elem = unpack<SequenceElem>(m_elem).children.at(0);
  }

  // Returns the result unopened, for tests that expect an error; frame() is for those that expect
  // success.
  SourceResult<Frame> lay_out(Layout layout, Size size = pt(500, 500)) {
    return layout(m_elem, m_run.engine(), Locator::root(), StyleChain(m_styles),
                  LayoutRegion{size, Axes<bool>(false, false)});
  }
  Frame frame(Layout layout, Size size = pt(500, 500)) {
    SourceResult<Frame> frame = lay_out(layout, size);
    // The streamed message is evaluated only when the check fails, so error() is not read on a
    // good result. The test then goes on with an empty frame.
    EXPECT_TRUE(frame.is_ok()) << frame.error()[0].message.str();
    return frame.is_ok() ? frame.value() : Frame();
  }
  // The element's body laid out alone, as the layouts lay it out without reflow.
  Frame body(const Content& body, Size size = pt(500, 500)) {
    SourceResult<Frame> frame = flow::layout_frame(m_run.engine(), body, Locator::root(), StyleChain(m_styles),
                                                   LayoutRegion{size, Axes<bool>(false, false)});
    EXPECT_TRUE(frame.is_ok());
    return frame.is_ok() ? frame.value() : Frame();
  }
  const Content& elem() const { return m_elem; }
  // The element must be one of the four transforms: whatever is not a move, rotate or scale is
  // unpacked as a skew.
  const Content& elem_body() const {
    if (m_elem.is<MoveElem>()) return unpack<MoveElem>(m_elem).body;
    if (m_elem.is<RotateElem>()) return unpack<RotateElem>(m_elem).body;
    if (m_elem.is<ScaleElem>()) return unpack<ScaleElem>(m_elem).body;
    return unpack<SkewElem>(m_elem).body;
  }

 private:
  test_support::DocumentRun m_run;
  Content m_elem;
  Styles m_styles;
};

void expect_size(Size got, Size want) {
  EXPECT_NEAR(got.x.to_pt(), want.x.to_pt(), 1e-6);
  EXPECT_NEAR(got.y.to_pt(), want.y.to_pt(), 1e-6);
}

TEST(Transforms, BoxAndBaselineFollowReflowAndTheTransform) {
  // The body's size and baseline, mapped to what the transformed frame should have.
  enum class Box { Same, Turned, Doubled };
  enum class Baseline { Same, None, HalfWidthLower };
  struct Case {
    const char* markup;
    Layout layout;
    Box box;
    Baseline baseline;
  };
  const Case cases[] = {
      // Without reflow the glyphs turn but the box is the line's.
      {"#rotate(90deg)[a wide line of text]", layout_rotate, Box::Same, Baseline::Same},
      {"#rotate(90deg, reflow: true)[a wide line of text]", layout_rotate, Box::Turned, Baseline::None},
      {"#scale(x: -100%, reflow: true)[mirrored]", layout_scale, Box::Same, Baseline::Same},
      {"#scale(y: -100%, reflow: true)[mirrored]", layout_scale, Box::Same, Baseline::None},
      {"#scale(x: 2cm, y: auto, reflow: true)[#box(width: 1cm, height: 4pt)]", layout_scale, Box::Doubled,
       Baseline::Same},
      // A vertical shear about the top-left corner lowers the baseline's midpoint by half the width.
      {"#skew(ay: 45deg, origin: left + top, reflow: true)[slanted]", layout_skew, Box::Same,
       Baseline::HalfWidthLower},
      {"#move(dx: 5pt, dy: 7pt)[moved]", layout_move, Box::Same, Baseline::Same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    TransformRun run(c.markup);
    Frame body = run.body(run.elem_body());
    Frame frame = run.frame(c.layout);
    // The flow gives its frames no baseline yet; one that is there must come out where it should.
    std::optional<Abs> b = body.baseline();
    switch (c.box) {
      case Box::Same:
        // The shear case keeps Box::Same but grows in height, so its size is checked further down
        // instead.
        if (c.baseline != Baseline::HalfWidthLower) expect_size(frame.size(), body.size());
        break;
      case Box::Turned:
        // A quarter turn with reflow swaps width and height.
        expect_size(frame.size(), Size(body.height(), body.width()));
        break;
      case Box::Doubled:
        // Going from 1cm to 2cm is a factor of 2, and the automatic y axis follows it: 4pt becomes
        // 8pt. The baseline scales along.
        expect_size(frame.size(), Size(body.width() * 2.0, body.height() * 2.0));
        if (b) b = *b * 2.0;
        break;
    }
    if (c.baseline == Baseline::HalfWidthLower) {
      // The tangent of 45 degrees is 1, so the right edge drops by the full width and the
      // baseline's midpoint by half of it.
      expect_size(frame.size(), Size(body.width(), body.height() + body.width()));
      if (b) b = *b + body.width() / 2.0;
    }
    if (c.baseline == Baseline::None || !b) {
      EXPECT_FALSE(frame.baseline().has_value());
    } else {
      ASSERT_TRUE(frame.baseline().has_value());
      EXPECT_NEAR(frame.baseline()->to_pt(), b->to_pt(), 1e-6);
    }
  }
}

// Half of an infinite width counts as nothing, which leaves the 3pt. The height is finite, so 10%
// of 200pt gives 20pt. The move shifts the items but not the frame's size.
TEST(Transforms, MoveTakesNoShareOfAnUnboundedWidth) {
  TransformRun run("#move(dx: 50% + 3pt, dy: 10%)[moved]");
  Frame body = run.body(run.elem_body(), pt(INFINITY, 200));
  Frame frame = run.frame(layout_move, pt(INFINITY, 200));
  // Guards the indexing below, since an empty frame has no first item.
  ASSERT_FALSE(frame.items().empty());
  EXPECT_NEAR(frame.items()[0].first.x.to_pt(), body.items()[0].first.x.to_pt() + 3, 1e-6);
  EXPECT_NEAR(frame.items()[0].first.y.to_pt(), body.items()[0].first.y.to_pt() + 20, 1e-6);
  expect_size(frame.size(), body.size());
}

// The origin must be a fixed point of the group's transform. The second case names no origin and
// so checks that the centre is the default.
TEST(Transforms, TheOriginStaysInPlace) {
  struct Case {
    const char* markup;
    Layout layout;
    // The origin as a share of the body's width and height.
    double fx, fy;
  };
  const Case cases[] = {
      {"#rotate(90deg, origin: bottom + left)[turned]", layout_rotate, 0, 1},
      {"#rotate(30deg)[turned]", layout_rotate, 0.5, 0.5},
      {"#scale(x: 300%, origin: right + top)[wide]", layout_scale, 1, 0},
      {"#skew(ax: 20deg, origin: end + bottom)[slanted]", layout_skew, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    TransformRun run(c.markup);
    Frame frame = run.frame(c.layout);
    ASSERT_EQ(frame.items().size(), 1u);
    const GroupItem* group = frame.items()[0].second.as_group();
    ASSERT_NE(group, nullptr);
    // Without reflow the frame keeps the body's size, so shares of the frame are shares of the
    // body.
    Point origin(frame.width() * c.fx, frame.height() * c.fy);
    Point moved = origin.transform(group->transform);
    EXPECT_NEAR(moved.x.to_pt(), origin.x.to_pt(), 1e-6);
    EXPECT_NEAR(moved.y.to_pt(), origin.y.to_pt(), 1e-6);
    // The top-left corner, not the origin in any case here, moves.
    Point corner;
    Point other = corner.transform(group->transform);
    // An identity transform would also keep the origin in place; this check rules it out.
    EXPECT_GT(std::abs((other.x - corner.x).to_pt()) + std::abs((other.y - corner.y).to_pt()), 1e-3);
  }
}

// A quarter turn maps (x, y) to (-y, x), so the 40 by 10 box spans -10 to 0 across and 0 to 40
// down. An offset of 10 in x brings it back to zero.
TEST(Transforms, BoundingBoxOfATurnedRectangle) {
  TransformedBox box = transform_bounding_box(pt(40, 10), Transform::rotate(Angle::deg(90)));
  expect_size(box.size, pt(10, 40));
  EXPECT_NEAR(box.offset.x.to_pt(), 10, 1e-6);
  EXPECT_NEAR(box.offset.y.to_pt(), 0, 1e-6);
}

TEST(Transforms, BothScaleAxesAutomaticIsAnError) {
  TransformRun run("#scale(x: auto, y: auto)[body]");
  SourceResult<Frame> frame = run.lay_out(layout_scale);
  ASSERT_TRUE(frame.is_err());
  ASSERT_EQ(frame.error().size(), 1u);
  EXPECT_EQ(frame.error()[0].message.str(), "x and y cannot both be auto");
  EXPECT_TRUE(frame.error()[0].hints.empty());
}

// The cases cover a zero factor, factors that overflow, an empty body stretched to a width, and
// shears at or near a right angle. Only finiteness is asked for, not a particular size.
TEST(Transforms, DegenerateOrHugeTransformsGiveFiniteFrames) {
  struct Case {
    const char* markup;
    Layout layout;
  };
  const Case cases[] = {
      {"#scale(x: 0%, reflow: true)[flat]", layout_scale},
      {"#scale(x: 1e300%, y: 1e300%, reflow: true)[huge]", layout_scale},
      {"#scale(x: 3cm, reflow: true)[]", layout_scale},
      {"#scale(y: 0pt, reflow: true)[flat]", layout_scale},
      {"#skew(ax: 90deg, reflow: true)[steep]", layout_skew},
      {"#skew(ax: 89.9999deg, ay: -89.9999deg, reflow: true)[steep]", layout_skew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    TransformRun run(c.markup);
    Frame frame = run.frame(c.layout);
    EXPECT_TRUE(frame.width().is_finite());
    EXPECT_TRUE(frame.height().is_finite());
    if (frame.baseline()) {
      EXPECT_TRUE(frame.baseline()->is_finite());
    }
  }
}

TEST(TransformRules, EachTransformLaysOutInItsOwnTimingScope) {
  test_support::DocumentRun run("/transforms/timing.rnl",
                                "#move(dx: 1pt)[a] #rotate(10deg)[b] #scale(50%)[c] #skew(ax: 5deg)[d]");
  // Drains events that earlier tests in this process may have left, so that only this run's names
  // are collected.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  // Switched off before the assertion, because a failing ASSERT returns at once and would leave
  // timing on for later tests.
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  std::set<std::string> names;
  // A set, because several events may carry the same name and only presence matters.
  for (const TimingEvent& event : timing_events_take()) names.insert(event.name);
  for (const char* name : {"layout_move", "layout_rotate", "layout_scale", "layout_skew"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}

}  // namespace runel::transforms_test
