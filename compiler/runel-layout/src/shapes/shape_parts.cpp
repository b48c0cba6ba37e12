/*
 * Turns relative points and optional strokes, as the styles give them, into absolute values for
 * the shape layouts.
 */
#include "shape_parts.h"

namespace runel::shapes {

Point resolve_point(const Axes<Rel<Length>>& point, StyleChain styles, Size region) {
  return Point(point.x.abs.resolve(styles) + point.x.rel.of(region.x),
               point.y.abs.resolve(styles) + point.y.rel.of(region.y));
}

std::optional<FixedStroke> shape_stroke(const Smart<std::optional<Stroke>>& stroke, bool filled, StyleChain styles) {
  if (stroke.is_auto()) return filled ? std::nullopt : std::optional<FixedStroke>(FixedStroke::default_());
  // A stroke given as none stays none even without a fill, unlike auto above.
  if (!stroke.custom_value()) return std::nullopt;
  return stroke.custom_value()->resolve(styles).unwrap_or_default();
}

}  // namespace runel::shapes
