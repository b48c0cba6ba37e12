/*
 * Checks the boxes that Geometry and Shape report for lines, rectangles and curves, with and
 * without a stroke, and then how a shape's stroke member stores and compares its value. Strokes
 * are built by small helpers from the default stroke, and boxes that may come from the curve code
 * are compared with a tolerance by a shared helper. Lengths are in points, and a stroke widens a
 * box by half its thickness.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"

namespace runel {
namespace shape_bbox_test {

Point pt(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

// Starts from the default stroke, so two calls with equal arguments give strokes that compare
// equal.
FixedStroke stroke(double thickness, LineCap cap) {
  FixedStroke s = FixedStroke::default_();
  s.thickness = Abs::pt(thickness);
  s.cap = cap;
  return s;
}

// A line's box ignores the dash: this one would end at 52pt on a line of 100pt.
FixedStroke dashed(double thickness) {
  FixedStroke s = stroke(thickness, LineCap::Butt);
  // One point on and 50 off, from offset zero: ink at 0 to 1 and 51 to 52, then a gap up to 102,
  // past the end of the line.
  s.dash = DashPattern<Abs, Abs>{{Abs::pt(1), Abs::pt(50)}, Abs::zero()};
  return s;
}

// cairo answers in 24.8 fixed point.
void expect_box(const CurveBox& box, Point min, Point max) {
  // Eight fractional bits make the smallest step 1/256 pt, so a coordinate may be off by that
  // much.
  constexpr double kFixed = 1.0 / 256;
  EXPECT_NEAR(box.min.x.to_pt(), min.x.to_pt(), kFixed);
  EXPECT_NEAR(box.min.y.to_pt(), min.y.to_pt(), kFixed);
  EXPECT_NEAR(box.max.x.to_pt(), max.x.to_pt(), kFixed);
  EXPECT_NEAR(box.max.y.to_pt(), max.y.to_pt(), kFixed);
}

TEST(ShapeBbox, Lines) {
  struct Case {
    const char* name;
    Point end;
    std::optional<FixedStroke> stroke;
    Point min, max;
  };
  // A thickness of 4 adds 2 across the line; square caps add the same 2 past both ends, giving -2
  // to 102. Corners are sorted by coordinate, so an end at (-10, 5) gives a minimum of (-10, 0). A
  // line without length keeps an empty box even with square caps.
  const Case cases[] = {
      {"unstroked, up and left", pt(-10, 5), std::nullopt, pt(-10, 0), pt(0, 5)},
      {"butt caps end at the points", pt(100, 0), stroke(4, LineCap::Butt), pt(0, -2), pt(100, 2)},
      {"the dash is ignored", pt(100, 0), dashed(4), pt(0, -2), pt(100, 2)},
      {"square caps reach past them", pt(100, 0), stroke(4, LineCap::Square), pt(-2, -2), pt(102, 2)},
      {"round caps too", pt(0, -30), stroke(2, LineCap::Round), pt(-1, -31), pt(1, 1)},
      {"no length, no outline", pt(0, 0), stroke(4, LineCap::Square), pt(0, 0), pt(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_box(Geometry::line(c.end).bbox(c.stroke), c.min, c.max);
    // The same line through a Shape must give the same box as the bare geometry.
    Shape shape;
    shape.geometry = Geometry::line(c.end);
    shape.stroke = c.stroke;
    expect_box(shape.bbox(true), c.min, c.max);
  }
}

TEST(ShapeBbox, RectGrowsByHalfTheThicknessWhateverItsSigns) {
  Geometry rect = Geometry::rect(Size(Abs::pt(-20), Abs::pt(10)));
  // The negative width spans -20 to 0, and half of 2 moves each side out by 1: -21 to 1, and -1 to
  // 11.
  EXPECT_EQ(rect.bbox(stroke(2, LineCap::Butt)), (CurveBox{pt(-21, -1), pt(1, 11)}));
  EXPECT_EQ(rect.bbox(std::nullopt), (CurveBox{pt(-20, 0), pt(0, 10)}));
}

TEST(ShapeBbox, ShapeCountsItsStrokeOnlyWhenAsked) {
  auto curve = std::make_shared<Curve>(Curve::rect(Size(Abs::pt(10), Abs::pt(10))));
  Shape shape;
  shape.geometry = Geometry{curve};
  shape.stroke = stroke(2, LineCap::Butt);
  // The stroke is set but left out of the box on request. Further down, asking for it when none is
  // set adds nothing.
  expect_box(shape.bbox(false), pt(0, 0), pt(10, 10));
  expect_box(shape.bbox(true), pt(-1, -1), pt(11, 11));
  shape.stroke.reset();
  expect_box(shape.bbox(true), pt(0, 0), pt(10, 10));
}

// Shapes drawn with one stroke after another share its record; a different stroke gets its own,
// and each reads, converts and compares like the optional it stands for.
TEST(ShapeBbox, EqualStrokesInTurnShareOneRecord) {
  Shape a, b, c, d, none;
  a.stroke = stroke(1, LineCap::Butt);
  b.stroke = stroke(1, LineCap::Butt);
  c.stroke = stroke(2, LineCap::Butt);
  d.stroke = std::optional<FixedStroke>(stroke(1, LineCap::Butt));
  none.stroke = std::optional<FixedStroke>();
  // Compares addresses, not values. d is assigned after c's different stroke, so for it just
  // equality by value is checked.
  EXPECT_EQ(a.stroke.get(), b.stroke.get());
  EXPECT_NE(a.stroke.get(), c.stroke.get());
  EXPECT_EQ(c.stroke->thickness, Abs::pt(2));
  EXPECT_EQ(a.stroke, d.stroke);
  EXPECT_NE(a.stroke, c.stroke);
  EXPECT_NE(a.stroke, none.stroke);
  EXPECT_FALSE(none.stroke.has_value());
  EXPECT_EQ(none.stroke.get(), nullptr);
  EXPECT_EQ(std::optional<FixedStroke>(a.stroke), std::optional<FixedStroke>(stroke(1, LineCap::Butt)));
  EXPECT_EQ(std::optional<FixedStroke>(none.stroke), std::nullopt);
  // Resetting the original must not disturb the copy, which still reads the thickness of 2.
  Shape copy = c;
  c.stroke.reset();
  EXPECT_EQ(copy.stroke->thickness, Abs::pt(2));
  EXPECT_FALSE(c.stroke);
}

}  // namespace shape_bbox_test
}  // namespace runel
