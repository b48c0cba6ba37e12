// Shape: a geometry drawn into a frame, a line, a rectangle or a curve, with its fill, stroke and
// the span of the element that drew it.
//
// A plain value; frames hold it behind a shared handle, so a copy is rare. The curve and the paints
// are shared handles, and nothing changes once built, so any thread may read a shape.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "runel/library/layout/point.h"
#include "runel/library/layout/size.h"
#include "runel/library/visualize/dash.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/shared_stroke.h"
#include "runel/library/visualize/stroke.h"
#include "runel/syntax/span.h"
#include "runel/utils/counted_ptr.h"
#include "runel/utils/ref_count.h"

namespace runel {

struct Curve;
struct CurveBox;

struct Geometry {
  enum class Kind : uint8_t { Line, Rect, Curve };
  // A line from the origin to the point, a rectangle of the size with a corner at the origin, a curve.
  std::variant<Point, Size, std::shared_ptr<const Curve>> value;

  static Geometry line(Point end) { return {end}; }
  static Geometry rect(Size size) { return {size}; }
  Kind kind() const { return static_cast<Kind>(value.index()); }

  // The box the geometry covers, drawn with `stroke` when given: a line's box counts only the
  // stroke's thickness and cap, a rectangle's only its thickness. The bounding boxes are defined in
  // the part runel-curve-geometry (on cairo), whose users include curve.h for the box.
  CurveBox bbox(const std::optional<FixedStroke>& stroke) const;
};

// A shape's stroke: a table's lines nearly all have one and the same.
using ShapeStroke = SharedStroke;

struct Shape {
  Geometry geometry;
  std::optional<Paint> fill;
  FillRule fill_rule = FillRule::NonZero;
  ShapeStroke stroke;
  // The element that drew it, for jumps from the output back to the source.
  Span span = Span::detached();

  // The geometry's box, with the stroke when `with_stroke` and there is one.
  CurveBox bbox(bool with_stroke) const;
};

}  // namespace runel
