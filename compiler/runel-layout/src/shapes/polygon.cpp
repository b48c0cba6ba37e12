// The points of a polygon's vertices in its region.
#include "runel/layout/measure.h"

#include "runel/library/foundations/styles.h"

namespace runel {

std::vector<Point> polygon_points(std::span<const Axes<Rel<Length>>> vertices, StyleChain styles, Size region) {
  std::vector<Point> points;
  points.reserve(vertices.size());
  for (const Axes<Rel<Length>>& vertex : vertices) {
    points.emplace_back(vertex.x.abs.resolve(styles) + vertex.x.rel.of(region.x),
                        vertex.y.abs.resolve(styles) + vertex.y.rel.of(region.y));
  }
  return points;
}

}  // namespace runel
