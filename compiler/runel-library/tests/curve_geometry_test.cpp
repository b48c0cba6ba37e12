/*
 * Checks point containment, stroke coverage and bounding boxes of `Curve` on shapes small enough
 * to work out by hand. The helpers build points, strokes and a 100pt line along the x axis, and
 * each test queries curves it made itself, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <optional>

#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/stroke.h"

namespace runel {
namespace curve_geometry_test {

Point pt(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

FixedStroke stroke(double thickness) {
  FixedStroke s = FixedStroke::default_();
  s.thickness = Abs::pt(thickness);
  return s;
}

Curve horizontal_line() {
  Curve line;
  line.move_(pt(0, 0));
  line.line(pt(100, 0));
  return line;
}

TEST(CurveGeometry, OverlapIsInsideUnderNonZeroOnly) {
  // Two squares drawn in the same direction, overlapping in [5, 10] × [5, 10].
  Curve curve = Curve::rect(Size(Abs::pt(10), Abs::pt(10)));
  Curve second = Curve::rect(Size(Abs::pt(10), Abs::pt(10)));
  // The second square now spans [5, 15] on both axes, so (7, 7) is wound twice: non-zero counts
  // that as inside, even-odd as outside. (12, 2) is right of the first square and short of the
  // second, which starts at y = 5.
  second.translate(pt(5, 5));
  curve.items.insert(curve.items.end(), second.items.begin(), second.items.end());
  EXPECT_TRUE(curve.contains(FillRule::NonZero, pt(7, 7)));
  EXPECT_FALSE(curve.contains(FillRule::EvenOdd, pt(7, 7)));
  EXPECT_TRUE(curve.contains(FillRule::EvenOdd, pt(2, 2)));
  EXPECT_FALSE(curve.contains(FillRule::NonZero, pt(12, 2)));
}

TEST(CurveGeometry, StrokeCoversHalfItsThicknessOnEitherSide) {
  Curve line = horizontal_line();
  // The point lies 1pt off the line. Thickness 3 reaches 1.5pt to each side and covers it, while
  // thickness 1 reaches 0.5pt.
  EXPECT_TRUE(line.stroke_contains(stroke(3), pt(50, 1)));
  EXPECT_FALSE(line.stroke_contains(stroke(1), pt(50, 1)));
  EXPECT_FALSE(line.contains(FillRule::NonZero, pt(50, 0.1)));
}

TEST(CurveGeometry, DashGapsAreNotCovered) {
  FixedStroke dashed = stroke(2);
  dashed.dash = DashPattern<Abs, Abs>{{Abs::pt(10), Abs::pt(10)}, Abs::zero()};
  Curve line = horizontal_line();
  // With 10pt on and 10pt off from offset zero, x = 5 is in the first dash and x = 15 in the first
  // gap.
  EXPECT_TRUE(line.stroke_contains(dashed, pt(5, 0)));
  EXPECT_FALSE(line.stroke_contains(dashed, pt(15, 0)));
  // A pattern of zeros strokes solid rather than nothing.
  dashed.dash = DashPattern<Abs, Abs>{{Abs::zero(), Abs::zero()}, Abs::zero()};
  EXPECT_TRUE(line.stroke_contains(dashed, pt(15, 0)));
}

TEST(CurveGeometry, StrokedBoxGrowsAcrossAButtCappedLineOnly) {
  Curve line = horizontal_line();
  EXPECT_EQ(line.bbox(std::nullopt), (CurveBox{pt(0, 0), pt(100, 0)}));
  CurveBox stroked = line.bbox(stroke(4));
  EXPECT_DOUBLE_EQ(stroked.min.x.to_pt(), 0.0);
  EXPECT_DOUBLE_EQ(stroked.max.x.to_pt(), 100.0);
  EXPECT_NEAR(stroked.min.y.to_pt(), -2.0, 1.0 / 256);
  EXPECT_NEAR(stroked.max.y.to_pt(), 2.0, 1.0 / 256);
}

TEST(CurveGeometry, CubicBoxIsTight) {
  Curve arch;
  arch.move_(pt(0, 0));
  arch.cubic(pt(0, 100), pt(100, 100), pt(100, 0));
  CurveBox box = arch.bbox(std::nullopt);
  // At t = 0.5 the height is 3/8 · 100 + 3/8 · 100 = 75. A box around the control points would
  // give 100.
  EXPECT_NEAR(box.max.y.to_pt(), 75.0, 0.01);
}

TEST(CurveGeometry, HugeCoordinatesAreClampedNotWrapped) {
  Curve curve = Curve::rect(Size(Abs::pt(1e300), Abs::pt(1e300)));
  EXPECT_TRUE(curve.contains(FillRule::NonZero, pt(1e6, 1e6)));
  CurveBox box = curve.bbox(std::nullopt);
  EXPECT_GT(box.max.x.to_pt(), 1e6);
  // With no items there is nothing to stroke, so the box stays at zero instead of growing by half
  // the thickness.
  EXPECT_TRUE(Curve().bbox(stroke(1)) == (CurveBox{pt(0, 0), pt(0, 0)}));
}

}  // namespace curve_geometry_test
}  // namespace runel
