// A polygon through its vertices, and the points of those vertices in a region.
#include <memory>
#include <utility>

#include "runel/layout/measure.h"
#include "runel/layout/shapes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/visualize/polygon.gen.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"
#include "shape_parts.h"

namespace runel {

// Keeps one point per vertex in the given order, duplicates included, so an empty list gives no
// points.
std::vector<Point> polygon_points(std::span<const Axes<Rel<Length>>> vertices, StyleChain styles, Size region) {
  std::vector<Point> points;
  points.reserve(vertices.size());
  for (const Axes<Rel<Length>>& vertex : vertices) points.push_back(shapes::resolve_point(vertex, styles, region));
  return points;
}

SourceResult<Frame> layout_polygon(const Content& shape, Engine&, Locator, StyleChain styles, LayoutRegion region) {
  TimingScope timing("layout_polygon", shape.span().raw());
  const PolygonElem& elem = unpack<PolygonElem>(shape);
  std::vector<Point> points = polygon_points(elem.vertices, styles, region.size);
  // Starting from the origin, the size only grows: vertices (-10, 5) and (30, 20) give a 30 by 20
  // frame, and the part left of zero lies outside it.
  Point size;
  for (const Point& point : points) size = Point::max(size, point);
  if (!size.x.is_finite() || !size.y.is_finite()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(shape.span(), "cannot create polygon with infinite size")});
  }
  Frame frame = Frame::soft(Size(size.x, size.y));
  // Must come before front() below, which is undefined on an empty vector.
  if (points.empty()) return frame;

  std::optional<Paint> fill = elem.fill_with(styles);
  // Takes whether a fill exists, so the fill is resolved first.
  std::optional<FixedStroke> stroke = shapes::shape_stroke(elem.stroke_with(styles), fill.has_value(), styles);
  auto curve = std::make_shared<Curve>();
  // One move, a line per further vertex and the close: a triangle takes 1 + 2 + 1 = 4 items.
  curve->items.reserve(points.size() + 1);
  curve->move_(points.front());
  for (size_t i = 1; i < points.size(); i++) curve->line(points[i]);
  // Draws the edge from the last vertex back to the first, which the loop leaves out.
  curve->close();
  Shape polygon{Geometry{std::shared_ptr<const Curve>(std::move(curve))}, std::move(fill), elem.fill_rule_with(styles),
                std::move(stroke), shape.span()};
  // Placed at the origin because the curve's points are already in frame coordinates.
  frame.push(Point(), FrameItem{std::move(polygon)});
  return frame;
}

}  // namespace runel
