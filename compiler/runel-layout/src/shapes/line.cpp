// A line from its start, to its end or along its length at its angle.
#include "runel/layout/shapes.h"

#include <memory>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"
#include "shape_parts.h"

namespace runel {

SourceResult<Frame> layout_line(const Content& shape, Engine&, Locator, StyleChain styles, LayoutRegion region) {
  TimingScope timing("layout_line", shape.span().raw());
  const LineElem& elem = unpack<LineElem>(shape);
  Point start = shapes::resolve_point(elem.start_with(styles), styles, region.size);
  Point delta;
  if (std::optional<Axes<Rel<Length>>> end = elem.end_with(styles)) {
    Point to = shapes::resolve_point(*end, styles, region.size);
    delta = Point(to.x - start.x, to.y - start.y);
  } else {
    Rel<Length> length = elem.length_with(styles);
    Angle angle = elem.angle_with(styles);
    Abs amount = length.abs.resolve(styles);
    delta = Point(amount * angle.cos() + (length.rel * angle.cos()).of(region.size.x),
                  amount * angle.sin() + (length.rel * angle.sin()).of(region.size.y));
  }
  FixedStroke stroke = elem.stroke_with(styles).resolve(styles).unwrap_or_default();

  Size size(start.x.max(start.x + delta.x).max(Abs::zero()), start.y.max(start.y + delta.y).max(Abs::zero()));
  if (!size.x.is_finite() || !size.y.is_finite()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(shape.span(), "cannot create line with infinite length")});
  }
  // A line that runs up or left of its start is not shifted: that part lies outside the frame.
  Frame frame = Frame::soft(size);
  Shape line{Geometry::line(delta), std::nullopt, FillRule::NonZero, std::move(stroke), shape.span()};
  frame.push(start, FrameItem{std::move(line)});
  return frame;
}

}  // namespace runel
