// The bounding boxes of shapes: a stroked line goes through the curve's stroker, so they live
// with the curve's queries on cairo.
#include "runel/library/visualize/shape.h"

#include <algorithm>
#include <optional>

#include "runel/library/visualize/curve.h"

namespace runel {

namespace {

CurveBox line_box(Point end, const FixedStroke* stroke) {
  Point origin;
  if (!stroke) {
    return CurveBox{Point(std::min(Abs::zero(), end.x), std::min(Abs::zero(), end.y)),
                    Point(std::max(Abs::zero(), end.x), std::max(Abs::zero(), end.y))};
  }
  // A line of no length has no outline, whatever its caps; cairo would still cap it.
  if (end == origin) return CurveBox{origin, origin};
  Curve line;
  line.move_(origin);
  line.line(end);
  // Only the thickness and the cap shape a straight segment's outline; the rest is fixed.
  FixedStroke outline = FixedStroke::default_();
  outline.thickness = stroke->thickness;
  outline.cap = stroke->cap;
  outline.join = LineJoin::Round;
  return line.bbox(outline);
}

CurveBox rect_box(Size size, const FixedStroke* stroke) {
  Abs thickness = stroke ? stroke->thickness : Abs::zero();
  Abs half = thickness * 0.5;
  Point min(std::min(Abs::zero(), size.x) - half, std::min(Abs::zero(), size.y) - half);
  return CurveBox{min, Point(min.x + size.x.abs() + thickness, min.y + size.y.abs() + thickness)};
}

// A shape's stroke is read in place: only a curve's box takes a copy.
CurveBox geometry_box(const Geometry& geometry, const FixedStroke* stroke) {
  switch (geometry.kind()) {
    case Geometry::Kind::Line:
      return line_box(std::get<Point>(geometry.value), stroke);
    case Geometry::Kind::Rect:
      return rect_box(std::get<Size>(geometry.value), stroke);
    case Geometry::Kind::Curve:
      break;
  }
  const auto& curve = std::get<std::shared_ptr<const Curve>>(geometry.value);
  if (!curve) return CurveBox{};
  return curve->bbox(stroke != nullptr ? std::optional<FixedStroke>(*stroke) : std::nullopt);
}

}  // namespace

CurveBox Geometry::bbox(const std::optional<FixedStroke>& stroke) const {
  if (kind() == Kind::Curve) {
    const auto& curve = std::get<std::shared_ptr<const Curve>>(value);
    return curve ? curve->bbox(stroke) : CurveBox{};
  }
  return geometry_box(*this, stroke ? &*stroke : nullptr);
}

CurveBox Shape::bbox(bool with_stroke) const { return geometry_box(geometry, with_stroke ? stroke.get() : nullptr); }

}  // namespace runel
