// Arcs as single cubics, corner geometry, and the shapes and clip outlines of rounded rectangles
// with a stroke per side.
#include "runel/layout/rect_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/layout/frame.h"
#include "runel/library/visualize/curve.h"
#include "runel/test_support/frame_dump.h"

#include "../src/shapes/arcs.h"
#include "../src/shapes/corners.h"

namespace runel::rect_shapes_test {

// Checks the geometry of rounded rectangles from the bottom up: the control points of single arcs,
// then the radii and points of one corner, then the finished shapes, clip paths and frames. The
// builders make points, sizes and strokes in points, and describe() turns a shape into text, so a
// table row can state a whole outline. Most inputs are a 100pt by 50pt rectangle, whose short side
// bounds the radii at 25pt before strokes are counted. Strokes are centred on the outline, so half
// a stroke's width lies on either side of it.
Abs pt(double v) { return Abs::pt(v); }
Point at(double x, double y) { return Point(pt(x), pt(y)); }
// Takes the length's internal unit, so the arc tests compare numbers that went through no
// conversion from points.
Point raw(double x, double y) { return Point(Abs::raw(x), Abs::raw(y)); }
Size size(double w, double h) { return Size(pt(w), pt(h)); }

const Paint kRed = Color(ProcessColor::rgb(1, 0, 0));
const Paint kBlue = Color(ProcessColor::rgb(0, 0, 1));
const Paint kBlack = Color(ProcessColor::luma(0));

using Strokes = Sides<std::optional<FixedStroke>>;
using Widths = Sides<std::optional<Abs>>;
using Radii = Corners<Rel<Abs>>;

FixedStroke solid(double thickness, Paint paint = kBlack, LineCap cap = LineCap::Butt) {
  FixedStroke stroke = FixedStroke::default_();
  stroke.paint = std::move(paint);
  stroke.thickness = pt(thickness);
  stroke.cap = cap;
  return stroke;
}
FixedStroke dashed(double thickness, Paint paint = kBlack) {
  FixedStroke stroke = solid(thickness, std::move(paint));
  // Dashes of 2pt with gaps of 1pt, starting at the beginning of the pattern.
  stroke.dash = DashPattern<Abs, Abs>{{pt(2), pt(1)}, pt(0)};
  return stroke;
}
// Sides are given in the order left, top, right, bottom, here and in each list of strokes or
// widths below.
Strokes top_only(FixedStroke stroke) { return Strokes(std::nullopt, std::move(stroke), std::nullopt, std::nullopt); }

std::string path(const Curve& curve) { return test_support::curve_path(curve); }

// Throws if the geometry is not a curve. The reference points into the shape and must not outlive
// it.
const Curve& curve_of(const Shape& shape) { return *std::get<std::shared_ptr<const Curve>>(shape.geometry.value); }

// "fill", "stroke" or "fill+stroke", then the geometry: "rect" or the path.
std::string describe(const Shape& shape) {
  std::string out = shape.fill && shape.stroke ? "fill+stroke" : shape.fill ? "fill" : shape.stroke ? "stroke" : "none";
  // A plain rectangle carries no path to print. Whatever is not a rectangle is taken for a curve.
  if (shape.geometry.kind() == Geometry::Kind::Rect) return out + " rect";
  return out + " " + path(curve_of(shape));
}

bool all_finite(const Curve& curve) {
  for (const CurveItem& item : curve.items) {
    // Looks at the points the item counts as its own and leaves the rest of the array aside.
    for (size_t i = 0; i < item.point_count(); i++) {
      if (!item.points[i].x.is_finite() || !item.points[i].y.is_finite()) return false;
    }
  }
  return true;
}

TEST(Arcs, AQuarterTurnHasItsControlsOnTheTangents) {
  struct Case {
    const char* name;
    Point start, end;
    Point control1, control2;
  };
  // The usual factor for a quarter circle, 4/3 * (sqrt(2) - 1) = 0.5522847, times the radius 1270.
  const double k = 701.4016322851078;
  // At (1270, 0) the tangent is vertical, so the first control keeps x = 1270 and moves by k in y.
  // Swapping the ends swaps the controls, so both directions trace the same curve.
  const Case cases[] = {
      {"clockwise on screen", raw(1270, 0), raw(0, 1270), raw(1270, k), raw(k, 1270)},
      {"reversed: k2 is negative", raw(0, 1270), raw(1270, 0), raw(k, 1270), raw(1270, k)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [control1, control2] = arc_control_points(c.start, Point(), c.end);
    EXPECT_DOUBLE_EQ(control1.x.to_raw(), c.control1.x.to_raw());
    EXPECT_DOUBLE_EQ(control1.y.to_raw(), c.control1.y.to_raw());
    EXPECT_DOUBLE_EQ(control2.x.to_raw(), c.control2.x.to_raw());
    EXPECT_DOUBLE_EQ(control2.y.to_raw(), c.control2.y.to_raw());
  }
}

TEST(Arcs, WhatIsNoArcBecomesAStraightSegment) {
  struct Case {
    const char* name;
    Point start, center, end;
  };
  // In each row the offsets of start and end from the centre are parallel or one of them is zero,
  // so their cross product is 0. For the half turn that is 1270 * 0 - 0 * -1270. No single arc can
  // be derived from such input.
  const Case cases[] = {
      {"half turn", raw(1270, 0), raw(0, 0), raw(-1270, 0)},
      {"no turn", raw(1270, 0), raw(0, 0), raw(1270, 0)},
      {"zero radius", raw(5, 5), raw(5, 5), raw(0, 1270)},
      // Only the denominator vanishes here; the formula alone would go to infinity.
      {"end on the centre", raw(1270, 0), raw(0, 0), raw(0, 0)},
      {"ends on one line through the centre", raw(1270, 0), raw(0, 0), raw(2540, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [control1, control2] = arc_control_points(c.start, c.center, c.end);
    // With its controls on its own ends a cubic runs straight, and its points stay finite.
    EXPECT_EQ(control1, c.start);
    EXPECT_EQ(control2, c.end);
  }
}

TEST(Arcs, MoveLineAndBareArcAppendWhatTheySay) {
  Curve moved;
  arc_move(moved, at(10, 0), at(0, 0), at(0, 10));
  // Stops before the indexing below could read past the end of a shorter list.
  ASSERT_EQ(moved.items.size(), 2u);
  EXPECT_EQ(moved.items[0], CurveItem::move_(at(10, 0)));
  EXPECT_EQ(moved.items[1].kind, CurveItem::Kind::Cubic);
  EXPECT_EQ(moved.items[1].end(), at(0, 10));

  // The line-to is written even though the path already stands at the start.
  Curve lined;
  lined.move_(at(10, 0));
  arc_line(lined, at(10, 0), at(0, 0), at(0, 10));
  ASSERT_EQ(lined.items.size(), 3u);
  EXPECT_EQ(lined.items[1], CurveItem::line(at(10, 0)));
  EXPECT_EQ(lined.items[2], moved.items[1]);

  Curve bare;
  arc(bare, at(10, 0), at(0, 0), at(0, 10));
  // The bare arc adds no starting point, so the caller must already have brought the path to the
  // start.
  ASSERT_EQ(bare.items.size(), 1u);
  EXPECT_EQ(bare.items[0], moved.items[1]);
}

TEST(Corners, RadiiAreTakenOfTwiceTheBoundAndClampedToIt) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rel<Abs> radius;
    Widths widths;
    double expected;
  };
  const Widths none;
  // Widths are half the stroke widths, so 1pt stands for a 2pt stroke.
  const Widths two_pt = Widths::splat(pt(1));
  // The short side of 50pt gives a bound of 25pt, and percentages are taken of 50pt: 20% is 10pt,
  // and with 3pt added 13pt. 100% would be 50pt and is cut to 25pt. Half widths of 1pt lift the
  // bound to 26pt.
  const Case cases[] = {
      {"50%", Rel<Abs>(Ratio(0.5)), none, 25},
      {"100%", Rel<Abs>(Ratio(1.0)), none, 25},
      {"40pt", Rel<Abs>(pt(40)), none, 25},
      {"20%", Rel<Abs>(Ratio(0.2)), none, 10},
      {"20% + 3pt", Rel<Abs>(Ratio(0.2), pt(3)), none, 13},
      {"2pt strokes raise the bound by 1pt", Rel<Abs>(pt(26)), two_pt, 26},
      {"1e300pt", Rel<Abs>(pt(1e300)), none, 25},
      {"an infinite ratio counts 0", Rel<Abs>(Ratio(inf), pt(4)), none, 4},
  };
  for (const Case& c : cases) {
    Corners<Abs> radii = clamp_corner_radii(size(100, 50), Radii::splat(c.radius), c.widths, false);
    EXPECT_EQ(radii, Corners<Abs>::splat(pt(c.expected))) << c.name;
  }
  // Clip paths compare the signed sides; the fill and stroke shapes their absolute values.
  EXPECT_EQ(clamp_corner_radii(size(-100, 50), Radii::splat(pt(40)), none, false).top_left, pt(25));
  // By signed values the shorter side is -100pt, so the bound is -50pt and the 40pt radius is cut
  // down to it. By absolute values it is 50pt, which gives the 25pt above.
  EXPECT_EQ(clamp_corner_radii(size(-100, 50), Radii::splat(pt(40)), none, true).top_left, pt(-50));
}

TEST(Corners, ArcsAndPointsOfOneCorner) {
  Strokes no_strokes;
  Corners<Abs> ten = Corners<Abs>::splat(pt(10));
  // Corners are numbered clockwise from the top left, so 1 is the top right. Its arc runs
  // clockwise too, from the top side to the right side.
  CornerInfo top_right = CornerInfo::new_(1, ten, Widths(), size(100, 50), no_strokes);
  EXPECT_EQ(top_right.outer_radius(), pt(10));
  EXPECT_EQ(top_right.mid_radius(), pt(10));
  EXPECT_EQ(top_right.inner_radius(), pt(10));
  EXPECT_EQ(top_right.arc_start(), at(90, 0));
  EXPECT_EQ(top_right.arc_center(), at(90, 10));
  EXPECT_EQ(top_right.arc_end(), at(100, 10));

  // 2pt strokes all round at the largest radius, 26pt.
  Strokes two = Strokes::splat(solid(2));
  CornerInfo bounded = CornerInfo::new_(0, Corners<Abs>::splat(pt(26)), Widths::splat(pt(1)), size(100, 50), two);
  // The radius given is that of the outer edge. The centre line lies one half width further in, 26
  // - 1 = 25, and the inner edge two, 26 - 2 = 24.
  EXPECT_EQ(bounded.mid_radius(), pt(25));
  EXPECT_EQ(bounded.inner_radius(), pt(24));

  // An unstroked side borrows the other's half width only where the corner is round enough.
  Widths top_4pt(std::nullopt, pt(2), std::nullopt, std::nullopt);
  Strokes top_stroke = top_only(solid(4));
  CornerInfo round = CornerInfo::new_(0, ten, top_4pt, size(100, 50), top_stroke);
  // At the top-left corner the side before is the left one and the side after is the top one,
  // following the clockwise order. The left side has no stroke here.
  EXPECT_EQ(round.after_width(), pt(2));
  EXPECT_EQ(round.before_width(), pt(2));
  CornerInfo tight = CornerInfo::new_(0, Corners<Abs>::splat(pt(3)), top_4pt, size(100, 50), top_stroke);
  // For the same 4pt stroke a radius of 10pt is round enough to borrow, and 3pt is not.
  EXPECT_EQ(tight.before_width(), Abs::zero());

  // A negative width mirrors the local x axis.
  CornerInfo mirrored = CornerInfo::new_(0, ten, Widths(), size(-100, 50), no_strokes);
  // The corner's own axes point into the rectangle, so with a negative width a step of 2pt inwards
  // goes to the left.
  EXPECT_EQ(mirrored.to_global(at(2, 0)), at(-2, 0));

  // Without strokes and radius the inner vertex is the outer one: no ray, and the cut starts there.
  CornerInfo sharp = CornerInfo::new_(0, Corners<Abs>(), Widths(), size(100, 50), no_strokes);
  EXPECT_EQ(sharp.outer_mid(), at(0, 0));
}

TEST(Corners, WhenACornerNeedsAFill) {
  struct Case {
    const char* name;
    std::optional<Abs> before, after;
    double radius;
    bool expected;
  };
  // With equal half widths of 1pt the middle arc decides: 10 - 1 = 9 is wider than 1 and can be
  // stroked, while 1.5 - 1 = 0.5 is tighter and needs a filled outline.
  const Case cases[] = {
      {"no strokes", std::nullopt, std::nullopt, 10, false},
      {"one stroke", pt(1), std::nullopt, 10, true},
      {"different widths", pt(1), pt(2), 10, true},
      {"equal, middle arc wider than the half width", pt(1), pt(1), 10, false},
      {"equal, middle arc tighter than the half width", pt(1), pt(1), 1.5, true},
  };
  for (const Case& c : cases) {
    // Designated initializers must follow the order in which the members are declared, so after
    // comes before before, although the table lists them the other way round.
    CornerInfo corner{.after = c.after, .before = c.before, .radius = pt(c.radius), .size = size(100, 50)};
    EXPECT_EQ(corner.needs_fill(), c.expected) << c.name;
  }
}

TEST(RectShapes, ShapesOfRectangles) {
  struct Case {
    const char* name;
    Size size;
    Radii radius;
    std::optional<Paint> fill;
    Strokes strokes;
    std::vector<std::string> shapes;
  };
  const Radii sharp;
  const Radii ten = Radii::splat(pt(10));
  const FixedStroke red = solid(2, kRed);
  const FixedStroke blue = solid(2, kBlue);
  // A 2pt stroke on top covers y from -1 to 1, and square caps add 1pt at each end. Round caps
  // have their controls 1.32pt out, which carries the curve to 3/4 of that, 0.99pt. For the dashed
  // sides the centre line has radius 10 - 1 = 9, so a corner's diagonal meets it at 9 - 9 * 0.7071
  // = 2.64.
  const Case cases[] = {
      {"equal strokes, sharp corners: one rectangle", size(100, 50), sharp, kRed, Strokes::splat(solid(1)),
       {"fill+stroke rect"}},
      {"a rounded fill along the corners", size(100, 50), ten, kRed, Strokes(),
       {"fill M 0.00,10.00 C 0.00,4.48 4.48,0.00 10.00,0.00 L 90.00,0.00 C 95.52,0.00 100.00,4.48 100.00,10.00 "
        "L 100.00,40.00 C 100.00,45.52 95.52,50.00 90.00,50.00 L 10.00,50.00 C 4.48,50.00 0.00,45.52 0.00,40.00 Z"}},
      {"top only, butt", size(100, 50), sharp, std::nullopt, top_only(solid(2)),
       {"fill M 0.00,1.00 L 0.00,-1.00 L 100.00,-1.00 L 100.00,1.00 Z"}},
      {"top only, square caps reach beyond both ends", size(100, 50), sharp, std::nullopt,
       top_only(solid(2, kBlack, LineCap::Square)),
       {"fill M 0.00,1.00 L -1.00,1.00 L -1.00,-1.00 L 0.00,-1.00 L 100.00,-1.00 L 101.00,-1.00 L 101.00,1.00 "
        "L 100.00,1.00 Z"}},
      {"top only, round caps bulge outwards", size(100, 50), sharp, std::nullopt,
       top_only(solid(2, kBlack, LineCap::Round)),
       {"fill M 0.00,1.00 C -1.32,0.99 -1.32,-0.99 0.00,-1.00 L 100.00,-1.00 C 101.32,-0.99 101.32,0.99 "
        "100.00,1.00 Z"}},
      {"left and right red, top and bottom blue: top, right, bottom, left", size(100, 50), sharp, std::nullopt,
       Strokes(red, blue, red, blue),
       {"fill M 1.00,1.00 L -1.00,-1.00 L 101.00,-1.00 L 99.00,1.00 Z",
        "fill M 99.00,1.00 L 101.00,-1.00 L 101.00,51.00 L 99.00,49.00 Z",
        "fill M 99.00,49.00 L 101.00,51.00 L -1.00,51.00 L 1.00,49.00 Z",
        "fill M 1.00,49.00 L -1.00,51.00 L -1.00,-1.00 L 1.00,1.00 Z"}},
      {"dashed sides are stroked, never filled", size(100, 50), ten, std::nullopt,
       Strokes(dashed(2, kRed), dashed(2, kBlue), dashed(2, kRed), dashed(2, kBlue)),
       // From each corner's diagonal to the next one's, along the centre line.
       {"stroke M 2.64,2.64 C 4.32,0.95 6.61,0.00 9.00,0.00 L 91.00,0.00 C 93.39,0.00 95.68,0.95 97.36,2.64",
        "stroke M 97.36,2.64 C 99.05,4.32 100.00,6.61 100.00,9.00 L 100.00,41.00 C 100.00,43.39 99.05,45.68 "
        "97.36,47.36",
        "stroke M 97.36,47.36 C 95.68,49.05 93.39,50.00 91.00,50.00 L 9.00,50.00 C 6.61,50.00 4.32,49.05 2.64,47.36",
        "stroke M 2.64,47.36 C 0.95,45.68 0.00,43.39 0.00,41.00 L 0.00,9.00 C 0.00,6.61 0.95,4.32 2.64,2.64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shapes;
    for (const Shape& shape : rect_shapes(c.size, c.radius, c.fill, c.strokes)) shapes.push_back(describe(shape));
    // Compares the whole list, so a missing, extra or reordered shape fails as well as a wrong
    // path.
    EXPECT_EQ(shapes, c.shapes);
  }
}

TEST(RectShapes, EqualStrokesGoRoundInOneSegment) {
  // Radius 10pt: the centre line from the top-left corner all the way round, left open.
  std::vector<Shape> round = rect_shapes(size(100, 50), Radii::splat(pt(10)), kRed, Strokes::splat(solid(1)));
  // The fill and the stroke are separate shapes here, unlike the sharp rectangle with equal
  // strokes, which needs just one.
  ASSERT_EQ(round.size(), 2u);
  EXPECT_TRUE(round[0].fill && !round[0].stroke);
  ASSERT_TRUE(round[1].stroke && !round[1].fill);
  const Curve& line = curve_of(round[1]);
  ASSERT_FALSE(line.items.empty());
  // The centre line's radius is 10 - 0.5 = 9.5, so its top-left arc ends at x = 9.5 on the top
  // side. The path starts there and comes back to the same point through that arc.
  EXPECT_EQ(line.items.front(), CurveItem::move_(at(9.5, 0)));
  EXPECT_EQ(line.items.back().kind, CurveItem::Kind::Cubic);
  EXPECT_EQ(line.items.back().end(), at(9.5, 0));

  // Radius 0.5pt leaves no middle arc, tighter than the half width: a filled outline.
  std::vector<Shape> tight = rect_shapes(size(100, 50), Radii::splat(pt(0.5)), kRed, Strokes::splat(solid(1)));
  ASSERT_EQ(tight.size(), 2u);
  // The middle radius is 0.5 - 0.5 = 0, below the half width of 0.5, so the stroke is drawn as an
  // area in the stroke's own paint.
  ASSERT_TRUE(tight[1].fill && !tight[1].stroke);
  EXPECT_EQ(*tight[1].fill, kBlack);
  EXPECT_EQ(curve_of(tight[1]).items.back().kind, CurveItem::Kind::Close);
}

TEST(RectShapes, StrokedSegmentsLieBelowFilledOnesAndAboveTheFill) {
  // The top (solid, beside an unstroked left) is filled; the dashed right is stroked.
  Strokes strokes(std::nullopt, solid(2), dashed(2, kRed), std::nullopt);
  std::vector<Shape> shapes = rect_shapes(size(100, 50), Radii(), kBlue, strokes);
  // The order is the paint order, lowest first. The dashed right side comes before the top one
  // here, although the top leads when all sides are drawn alike.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].fill, kBlue);
  ASSERT_TRUE(shapes[1].stroke.has_value());
  EXPECT_EQ(shapes[1].stroke->paint, kRed);
  EXPECT_EQ(shapes[2].fill, kBlack);
  EXPECT_FALSE(shapes[2].stroke.has_value());
}

TEST(RectShapes, HugeRadiiStayWithinTheCornerBound) {
  // Mixes solid, missing and dashed sides, so filled outlines and stroked lines both meet the huge
  // radius.
  Strokes strokes(solid(1, kRed), solid(3), std::nullopt, dashed(2));
  for (const Shape& shape : rect_shapes(size(100, 50), Radii::splat(pt(1e300)), kRed, strokes)) {
    EXPECT_TRUE(all_finite(curve_of(shape))) << describe(shape);
  }
  // The clip path clamps its radii by the signed sides, so it is checked apart from the shapes.
  Curve clip = rounded_clip_path(size(100, 50), Radii::splat(pt(1e300)), strokes, Sides<Rel<Abs>>());
  EXPECT_TRUE(all_finite(clip)) << path(clip);
}

TEST(RectShapes, TheClipFollowsTheStrokesInnerEdge) {
  // Sharp and unstroked: the outline grown by the outset, moved back by it.
  Curve plain = rounded_clip_path(size(100, 50), Radii(), Strokes(), Sides<Rel<Abs>>::splat(Rel<Abs>(pt(5))));
  EXPECT_EQ(path(plain), "M -5.00,-5.00 L 105.00,-5.00 L 105.00,55.00 L -5.00,55.00 Z");
  // 1pt inside a 2pt stroke.
  Curve inside = rounded_clip_path(size(100, 50), Radii(), Strokes::splat(solid(2)), Sides<Rel<Abs>>());
  EXPECT_EQ(path(inside), "M 1.00,1.00 L 99.00,1.00 L 99.00,49.00 L 1.00,49.00 Z");
  // Rounded: the inner arcs, 8pt at a 10pt radius.
  Curve rounded = rounded_clip_path(size(100, 50), Radii::splat(pt(10)), Strokes::splat(solid(2)), Sides<Rel<Abs>>());
  // One move, four arcs, three lines between them and the close make 9 items.
  ASSERT_EQ(rounded.items.size(), 9u);
  // The inner edge lies at x = 1 and its arc has radius 10 - 2 = 8, so the left side ends at y = 1
  // + 8 = 9.
  EXPECT_EQ(rounded.items[0], CurveItem::move_(at(1, 9)));
  EXPECT_EQ(rounded.items[1].end(), at(9, 1));
}

TEST(RectShapes, TheBackgroundGoesBeneathTheItemsOverTheOutset) {
  Frame frame = Frame::soft(size(100, 50));
  Shape line{Geometry::line(at(1, 0)), std::nullopt, FillRule::NonZero, std::nullopt};
  frame.push(at(3, 4), FrameItem{std::move(line)});
  Frame before = frame;
  // Left is 5pt. The top takes 10% of the height, 5pt of 50pt; of the width it would be 10pt.
  // Right and bottom have none.
  Sides<Rel<Abs>> outset(Rel<Abs>(pt(5)), Rel<Abs>(Ratio(0.1)), Rel<Abs>(), Rel<Abs>());
  fill_and_stroke_frame(frame, kRed, top_only(solid(2)), outset, Radii(), Span::detached());
  // The outset widens the background but must leave the frame's size alone, or the layout around
  // it would shift.
  EXPECT_EQ(frame.size(), size(100, 50));
  ASSERT_EQ(frame.items().size(), 3u);
  // Both background shapes start at the outset's corner and come first, so they are painted below
  // the line, which keeps its place at (3, 4).
  EXPECT_EQ(frame.items()[0].first, at(-5, -5));
  EXPECT_EQ(frame.items()[1].first, at(-5, -5));
  EXPECT_EQ(frame.items()[2].first, at(3, 4));
  // The 105pt by 55pt outline: fill, then the top side drawn as a filled outline.
  const Shape& fill = *frame.items()[0].second.as_shape();
  EXPECT_EQ(describe(fill), "fill M 0.00,0.00 L 105.00,0.00 L 105.00,55.00 L 0.00,55.00 Z");
  // The clone that shared the list keeps its one item.
  EXPECT_EQ(before.items().size(), 1u);
}

}  // namespace runel::rect_shapes_test
