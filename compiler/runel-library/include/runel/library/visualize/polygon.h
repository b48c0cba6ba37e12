// The corner points of a regular polygon, which `polygon.regular` stores as the polygon's vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "runel/library/layout/axes.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"

namespace runel {

// The most vertices `polygon.regular` builds: every vertex is held, and laid out into a curve,
// so a larger count is refused at its argument instead of being allocated.
inline constexpr uint64_t kMaxRegularPolygonVertices = 1'000'000;

// The `n` corners of the regular polygon whose circumcircle has the diameter `size`, then the first
// again (n + 1 points): its bottom edge is horizontal, and it is shifted so that its smallest
// coordinates are zero. A size mixing points and ems orders no coordinates, and the shift is then
// the last point's. Ems stay ems; each point is a relative length with no ratio.
std::vector<Axes<Rel<Length>>> regular_polygon_vertices(Length size, uint64_t n);

}  // namespace runel
