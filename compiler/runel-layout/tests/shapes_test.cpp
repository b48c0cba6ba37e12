// Shape layouts straight into one region: lines, the four shapes that hold a body, curves and
// polygons; and the blocks that the shape rules wrap them in.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runel/layout/rules.h"
#include "runel/layout/shapes.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"
#include "runel/timing/timing.h"

namespace runel::shapes_test {

using Layout = SourceResult<Frame> (*)(const Content&, Engine&, Locator, StyleChain, LayoutRegion);

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

// The one element that the markup evaluates to, laid out by a shape layout.
class ShapeRun {
 public:
  // Evaluates the markup at once and keeps one element. Markup that gives a sequence is cut down
  // to its first child, so further elements are dropped, and an empty sequence throws at `at(0)`.
  explicit ShapeRun(std::string markup) : m_run("/shapes/shape.rnl", std::move(markup)) {
    m_shape = m_run.content();
    if (m_shape.is<SequenceElem>()) m_shape = unpack<SequenceElem>(m_shape).children.at(0);
  }
  // An element built here instead of by the markup.
  ShapeRun(Content shape) : m_run("/shapes/shape.rnl", ""), m_shape(std::move(shape)) {}

  const Content& shape() const { return m_shape; }
  Engine& engine() { return m_run.engine(); }

  // Calls the layout function directly, without show rules or a surrounding document. The style
  // chain refers to the member styles, which stay empty, so fields that the markup leaves unset
  // take their defaults.
  SourceResult<Frame> lay_out(Layout layout, Size size = pt(500, 500), Axes<bool> expand = Axes<bool>(false, false)) {
    return layout(m_shape, m_run.engine(), Locator::root(), StyleChain(m_styles), LayoutRegion{size, expand});
  }
  // A failed layout fails the test with its first message, then gives an empty frame so that the
  // rest of the test can go on. The message is read only on failure, since the streamed part is
  // not evaluated otherwise.
  Frame frame(Layout layout, Size size = pt(500, 500), Axes<bool> expand = Axes<bool>(false, false)) {
    SourceResult<Frame> frame = lay_out(layout, size, expand);
    EXPECT_TRUE(frame.is_ok()) << frame.error()[0].message.str();
    return frame.is_ok() ? frame.value() : Frame();
  }
  std::string dump(Layout layout, Size size = pt(500, 500), Axes<bool> expand = Axes<bool>(false, false)) {
    return test_support::dump_frame(frame(layout, size, expand));
  }
  // Gives "ok" for a layout that succeeds, so that one comparison covers both outcomes.
  std::string error(Layout layout, Size size = pt(500, 500)) {
    SourceResult<Frame> frame = lay_out(layout, size);
    return frame.is_err() ? frame.error()[0].message.str() : "ok";
  }

 private:
  // Declared before the content, so it is destroyed after it.
  test_support::DocumentRun m_run;
  Content m_shape;
  Styles m_styles;
};

// The path of the frame's first shape, as the dump writes it.
std::string path_of(const std::string& dump) {
  // Takes what stands between the first "[" and the next "]". A dump without a path gives an empty
  // string, which keeps `open + 1` from being computed on npos.
  size_t open = dump.find('[');
  size_t close = dump.find(']', open);
  return open == std::string::npos ? "" : dump.substr(open + 1, close - open - 1);
}

TEST(Line, MostOfItsGeometryComesFromTheRegionAndItsFields) {
  struct Case {
    const char* markup;
    Size region;
    const char* dump;
  };
  // The default is 30pt to the right, which makes a frame without height. At 90 degrees, 100% is
  // the region's height of 200pt; where that height is infinite, the share counts as zero. In the
  // last case 10% of 100pt puts the start at (5, 10), so the line's vector is (25 - 5, 0 - 10) =
  // (20, -10), while the frame reaches from the origin to the largest coordinates, 25 by 10.
  const Case cases[] = {
      {"#line()", pt(500, 500), "frame 30.00 x 0.00\n  shape line to (30.00, 0.00) at (0.00, 0.00) stroke 1.00pt luma(0%)\n"},
      {"#line(angle: 90deg, length: 100%)", pt(500, 200),
       "frame 0.00 x 200.00\n  shape line to (0.00, 200.00) at (0.00, 0.00) stroke 1.00pt luma(0%)\n"},
      {"#line(angle: 90deg, length: 100%)", Size(Abs::pt(500), Abs::inf()),
       "frame 0.00 x 0.00\n  shape line to (0.00, 0.00) at (0.00, 0.00) stroke 1.00pt luma(0%)\n"},
      // Not shifted: the line runs outside its frame.
      {"#line(end: (-10pt, -10pt))", pt(500, 500),
       "frame 0.00 x 0.00\n  shape line to (-10.00, -10.00) at (0.00, 0.00) stroke 1.00pt luma(0%)\n"},
      {"#line(start: (5pt, 10%), end: (25pt, 0pt), stroke: 2pt + red)", pt(500, 100),
       "frame 25.00 x 10.00\n  shape line to (20.00, -10.00) at (5.00, 10.00) stroke 2.00pt rgb(\"#ff4136\")\n"},
  };
  for (const Case& c : cases) {
    ShapeRun run(c.markup);
    EXPECT_EQ(run.dump(layout_line, c.region), c.dump) << c.markup;
  }
}

TEST(Line, AnInfiniteEndFails) {
  LineElem line;
  // The infinity is in the end point itself, not in a share of the region, so it is not turned
  // into zero and must be refused.
  line.end = Axes<Rel<Length>>(Rel<Length>(Length(Abs::inf())), Rel<Length>(Length(Abs::zero())));
  ShapeRun run(pack(std::move(line)));
  EXPECT_EQ(run.error(layout_line), "cannot create line with infinite length");
}

TEST(Container, WithoutABodyTheShapeHasItsDefaultSize) {
  struct Case {
    Layout layout;
    const char* markup;
    const char* dump;
  };
  // A rectangle defaults to 45pt by 30pt, a square and a circle to 30pt each way. With neither
  // fill nor stroke there is no shape item, but the frame keeps its size, so the element still
  // takes up its space.
  const Case cases[] = {
      {layout_rect, "#rect()", "frame 45.00 x 30.00\n  shape rect 45.00 x 30.00 at (0.00, 0.00) stroke 1.00pt luma(0%)\n"},
      // A fill takes the automatic stroke away.
      {layout_rect, "#rect(fill: red)", "frame 45.00 x 30.00\n  shape rect 45.00 x 30.00 at (0.00, 0.00) fill rgb(\"#ff4136\")\n"},
      {layout_square, "#square()", "frame 30.00 x 30.00\n  shape rect 30.00 x 30.00 at (0.00, 0.00) stroke 1.00pt luma(0%)\n"},
      {layout_rect, "#rect(fill: none, stroke: none)", "frame 45.00 x 30.00\n"},
      {layout_circle, "#circle(stroke: none)", "frame 30.00 x 30.00\n"},
  };
  for (const Case& c : cases) {
    ShapeRun run(c.markup);
    EXPECT_EQ(run.dump(c.layout), c.dump) << c.markup;
  }
}

TEST(Container, TheBodySitsInsideTheInset) {
  // The default inset is 5pt on each side: 20 + 2 * 5 = 30 wide and 10 + 2 * 5 = 20 high.
  ShapeRun run("#rect(block(width: 20pt, height: 10pt))");
  Frame frame = run.frame(layout_rect);
  EXPECT_EQ(frame.size(), pt(30, 20));
  // The background first, then the body moved by the inset.
  ASSERT_EQ(frame.items().size(), 2U);
  EXPECT_EQ(frame.items()[1].first, Point(Abs::pt(5), Abs::pt(5)));
}

TEST(Container, ACircleMeasuresItsBodyThenLaysItOutInASquare) {
  // Without an inset, the growth comes from the circle alone.
  ShapeRun run("#circle(inset: 0pt, block(width: 20pt, height: 20pt))");
  Frame frame = run.frame(layout_circle);
  // Inside the inscribed square: the side grows by 1 / (1 - 2 * 0.1464...).
  EXPECT_NEAR(frame.width().to_pt(), 28.2843, 1e-3);
  EXPECT_NEAR(frame.height().to_pt(), 28.2843, 1e-3);
  ASSERT_EQ(frame.items().size(), 2U);
  // The body is centred: (28.2843 - 20) / 2 = 4.1421 on each axis.
  EXPECT_NEAR(frame.items()[1].first.x.to_pt(), 4.1421, 1e-3);
  EXPECT_NEAR(frame.items()[1].first.y.to_pt(), 4.1421, 1e-3);
}

TEST(Container, ASquareExpandingOneWayTakesThatSide) {
  // The body is smaller than the sides expected here, so the region and the expansion decide them.
  ShapeRun run("#square[x]");
  // The expanding side sets both, even where the other then exceeds the region: 100pt wide makes
  // it 100pt high in a region of 40pt. When both expand, the smaller one wins, so that the square
  // fits.
  EXPECT_EQ(run.frame(layout_square, pt(100, 40), Axes<bool>(true, false)).size(), pt(100, 100));
  EXPECT_EQ(run.frame(layout_square, pt(100, 40), Axes<bool>(false, true)).size(), pt(40, 40));
  EXPECT_EQ(run.frame(layout_square, pt(100, 40), Axes<bool>(true, true)).size(), pt(40, 40));
}

TEST(Container, EllipsesPutTheirOutlineBehindTheBodyOverTheOutset) {
  ShapeRun run("#ellipse(outset: 2pt, fill: blue)");
  // The outset widens the outline by 2pt on each side, to 49 by 34, and moves it to (-2, -2),
  // while the frame stays 45 by 30. The path starts at the middle of the left edge, y = 34 / 2 =
  // 17, and goes round in four cubics.
  EXPECT_EQ(run.dump(layout_ellipse),
            "frame 45.00 x 30.00\n  shape curve [M 0.00,17.00 C 0.00,7.62 10.98,0.00 24.50,0.00 C 38.02,0.00 49.00,7.62 "
            "49.00,17.00 C 49.00,26.38 38.02,34.00 24.50,34.00 C 10.98,34.00 0.00,26.38 0.00,17.00] at (-2.00, -2.00) "
            "fill rgb(\"#0074d9\")\n");
}

TEST(Curve, ComponentsBecomeOnePath) {
  struct Case {
    const char* components;
    const char* path;
    // The frame's size, printed as width x height; it reaches from the origin to the farthest
    // point of the drawn curve or of a move.
    const char* size;
  };
  // Quadratics are written as cubics whose controls lie two thirds of the way from each end to the
  // single control. From (0, 0) with the control on the end (30, 30), that gives (20, 20) and (30,
  // 30). A mirrored control is twice the current point minus the last control: 2 * 50 - 20 = 80.
  // Bulges are measured on the curve: with both controls at y = 40 the peak is at half way, 3 * 40
  // * 0.25 = 30, and with one control at y = 5 it is 15 * 4/9 * 1/3 = 2.22.
  const Case cases[] = {
      {"curve.line((50pt, 0pt))", "M 0.00,0.00 L 50.00,0.00", "50.00 x 0.00"},
      // Only the second of two moves is written; a close right after a move writes nothing.
      {"curve.move((10pt, 0pt)), curve.move((20pt, 5pt)), curve.line((30pt, 5pt)), curve.move((0pt, 40pt)), "
       "curve.close()",
       "M 20.00,5.00 L 30.00,5.00", "30.00 x 40.00"},
      // A line after a close starts again at the closed component's start.
      {"curve.move((10pt, 10pt)), curve.line((20pt, 10pt)), curve.close(mode: \"straight\"), curve.line((10pt, 20pt))",
       "M 10.00,10.00 L 20.00,10.00 Z M 10.00,10.00 L 10.00,20.00", "20.00 x 20.00"},
      // An automatic quadratic control after a line is the current point.
      {"curve.line((30pt, 0pt)), curve.quad(auto, (60pt, 0pt))", "M 0.00,0.00 L 30.00,0.00 C 30.00,0.00 40.00,0.00 60.00,0.00",
       "60.00 x 0.00"},
      // The automatic first control mirrors the last one: (20pt, 0pt) through (50pt, 0pt).
      {"curve.cubic(none, (20pt, 0pt), (50pt, 0pt)), curve.cubic(auto, (90pt, 0pt), (100pt, 0pt))",
       "M 0.00,0.00 C 0.00,0.00 20.00,0.00 50.00,0.00 C 80.00,0.00 90.00,0.00 100.00,0.00", "100.00 x 0.00"},
      // No control: the straight segment, its controls on it.
      {"curve.quad(none, (30pt, 30pt))", "M 0.00,0.00 C 20.00,20.00 30.00,30.00 30.00,30.00", "30.00 x 30.00"},
      // Every relative coordinate counts from where the segment starts, controls included.
      {"curve.move((50pt, 0pt)), curve.cubic(none, (10pt, 5pt), (20pt, 0pt), relative: true)",
       "M 50.00,0.00 C 50.00,0.00 60.00,5.00 70.00,0.00", "70.00 x 2.22"},
      // A smooth close after straight lines is a cubic whose controls sit on its end points.
      {"curve.move((0pt, 0pt)), curve.line((20pt, 0pt)), curve.line((20pt, 20pt)), curve.close()",
       "M 0.00,0.00 L 20.00,0.00 L 20.00,20.00 C 20.00,20.00 0.00,0.00 0.00,0.00 Z", "20.00 x 20.00"},
      // Points left of and above the origin do not grow the frame.
      {"curve.move((-10pt, -10pt)), curve.line((-20pt, -5pt))", "M -10.00,-10.00 L -20.00,-5.00", "0.00 x 0.00"},
      // The bulge of a cubic counts, not only its end points.
      {"curve.cubic((0pt, 40pt), (20pt, 40pt), (20pt, 0pt))", "M 0.00,0.00 C 0.00,40.00 20.00,40.00 20.00,0.00",
       "20.00 x 30.00"},
  };
  for (const Case& c : cases) {
    ShapeRun run(std::string("#curve(") + c.components + ")");
    std::string dump = run.dump(layout_curve);
    EXPECT_EQ(path_of(dump), c.path) << c.components;
    // The first line of the dump holds the frame's size, so it is compared apart from the path.
    EXPECT_EQ(dump.substr(0, dump.find('\n')), std::string("frame ") + c.size) << c.components;
  }
}

TEST(Curve, MovesAloneDrawNothing) {
  // The move is not written to a path, yet it still stretches the frame to its point.
  ShapeRun run("#curve(curve.move((10pt, 20pt)))");
  EXPECT_EQ(run.dump(layout_curve), "frame 10.00 x 20.00\n");
  ShapeRun none("#curve()");
  EXPECT_EQ(none.dump(layout_curve), "frame 0.00 x 0.00\n");
}

TEST(Curve, AnInfiniteSizeFails) {
  // 100% of an infinite height does not count as infinite, so this curve is accepted.
  ShapeRun drawn("#curve(curve.line((10pt, 100%)))");
  EXPECT_EQ(drawn.error(layout_curve, Size(Abs::pt(100), Abs::inf())), "ok");
  // One length is drawn to and the other merely moved to. Both fail, because moves count towards
  // the size as well.
  for (const char* markup : {"#curve(curve.line((float.inf * 1pt, 0pt)))", "#curve(curve.move((float.inf * 1pt, 0pt)))"}) {
    ShapeRun run(markup);
    EXPECT_EQ(run.error(layout_curve), "cannot create curve with infinite size") << markup;
  }
}

TEST(Polygon, VerticesBecomeAClosedPath) {
  // A single vertex still gives a path, a move and a close, with the automatic stroke. Without
  // vertices there is no shape item at all.
  ShapeRun one("#polygon((10pt, 5pt))");
  EXPECT_EQ(one.dump(layout_polygon),
            "frame 10.00 x 5.00\n  shape curve [M 10.00,5.00 Z] at (0.00, 0.00) stroke 1.00pt luma(0%)\n");
  ShapeRun none("#polygon()");
  EXPECT_EQ(none.dump(layout_polygon), "frame 0.00 x 0.00\n");
  // 50% of the region's 40pt is x = 20. The vertex at x = -5 stays in the path but does not widen
  // the frame, which is 20 by 20. The fill removes the automatic stroke here too.
  ShapeRun three("#polygon(fill: red, (0pt, 0pt), (50%, 10pt), (-5pt, 20pt))");
  EXPECT_EQ(three.dump(layout_polygon, pt(40, 40)),
            "frame 20.00 x 20.00\n  shape curve [M 0.00,0.00 L 20.00,10.00 L -5.00,20.00 Z] at (0.00, 0.00) fill "
            "rgb(\"#ff4136\")\n");
  ShapeRun infinite("#polygon((0pt, 0pt), (float.inf * 1pt, 0pt))");
  EXPECT_EQ(infinite.error(layout_polygon), "cannot create polygon with infinite size");
}

TEST(ShapeHeight, IsASizing) {
  ShapeRun fraction("#rect(height: 1fr)");
  // A height can hold a fraction of the remaining space. The width below has a type for automatic
  // or relative lengths, with no place for a fraction.
  EXPECT_EQ(unpack<RectElem>(fraction.shape()).height, std::optional<Sizing>(Sizing(Fr(1.0))));
  ShapeRun width("#rect(width: 10pt)");
  EXPECT_EQ(unpack<RectElem>(width.shape()).width,
            std::optional<Smart<Rel<Length>>>(Smart<Rel<Length>>::custom(Rel<Length>(Length(Abs::pt(10))))));
}

TEST(ShapeRules, ShapesBecomeBlocksThatDoNotBreak) {
  NativeRuleMap map = NativeRuleMap::new_();
  // Fills the map; before this call it has no rule to look up.
  rules::register_(map);
  struct Case {
    const char* markup;
    const char* block;
  };
  // The rectangle's unset width and height reach its block as automatic, while the line's block
  // leaves them unset. Fill, stroke, radius, inset and outset stay with the shape and are unset on
  // the block; set on both, they would apply twice. The shape itself becomes the body, laid out as
  // a whole in one region.
  const Case cases[] = {
      {"#rect()",
       "BlockElem { width: Some(Auto), height: Some(Auto), breakable: Some(false), fill: None, stroke: None, radius: "
       "None, inset: None, outset: None, above: None, below: None, clip: None, sticky: None, body: "
       "Some(Some(SingleLayouter(RectElem { width: None, height: None, fill: None, stroke: None, radius: None, inset: "
       "None, outset: None, body: None }))) }"},
      {"#line()",
       "BlockElem { width: None, height: None, breakable: Some(false), fill: None, stroke: None, radius: None, inset: "
       "None, outset: None, above: None, below: None, clip: None, sticky: None, body: Some(Some(SingleLayouter(LineElem "
       "{ start: None, end: None, length: None, angle: None, stroke: None }))) }"},
  };
  for (const Case& c : cases) {
    ShapeRun run(c.markup);
    std::optional<NativeShowRule> rule = map.get(Target::Paged, run.shape());
    // Stops here when no rule is registered, as the next step reads through the optional.
    ASSERT_TRUE(rule) << c.markup;
    SourceResult<Content> shown = rule->apply(run.shape(), run.engine(), StyleChain());
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(shown.value().debug(), c.block) << c.markup;
  }
}

TEST(ShapeRules, ADividerIsADefaultLineAtItsSpan) {
  NativeRuleMap map = NativeRuleMap::new_();
  rules::register_(map);
  ShapeRun run("#divider()");
  std::optional<NativeShowRule> rule = map.get(Target::Paged, run.shape());
  ASSERT_TRUE(rule);
  SourceResult<Content> shown = rule->apply(run.shape(), run.engine(), StyleChain());
  ASSERT_TRUE(shown.is_ok());
  // No field is set, so styles that apply to lines decide how a divider looks.
  EXPECT_EQ(shown.value().debug(), "LineElem { start: None, end: None, length: None, angle: None, stroke: None }");
  // The new line takes over the divider's span, so that messages about it lead to the markup that
  // was written.
  EXPECT_EQ(shown.value().span(), run.shape().span());
  // Two detached spans would also be equal, so this shows that the comparison above had a real
  // span to compare.
  EXPECT_FALSE(run.shape().span().is_detached());
}

TEST(ShapeRules, EachShapeLaysOutInItsOwnTimingScope) {
  // Each shape appears once and goes through the whole document run, show rules included, unlike
  // the direct calls of ShapeRun.
  test_support::DocumentRun run("/shapes/timing.rnl",
                                "#line() #rect() #square() #ellipse() #circle() #curve(curve.line((1pt, 1pt))) "
                                "#polygon((1pt, 1pt))");
  // Takes out events that earlier code left behind, which could otherwise supply a name this run
  // did not record.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  // Timing is a global switch, so it is turned off before the assertion: a failed ASSERT returns
  // at once and would leave it on for later tests.
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  // A layout may run more than once for one element, so the names are gathered in a set and not
  // counted.
  std::set<std::string> names;
  for (const TimingEvent& event : timing_events_take()) names.insert(event.name);
  for (const char* name : {"layout_line", "layout_rect", "layout_square", "layout_ellipse", "layout_circle",
                           "layout_curve", "layout_polygon"}) {
    // A missing name is reported and the loop goes on, so one run shows all the scopes that are
    // absent.
    EXPECT_TRUE(names.count(name)) << name;
  }
}

}  // namespace runel::shapes_test
