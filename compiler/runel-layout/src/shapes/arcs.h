// Circular arcs appended to a curve as one cubic each, for rounded corners and round caps.
//
// Free functions over the library's `Curve`: they only append items to the curve they are given.
#pragma once

#include <utility>

#include "runel/library/layout/point.h"

namespace runel {

struct Curve;

// The two control points of the one-cubic arc from `start` to `end` around `center`, clockwise or
// counter-clockwise as the two points say. Where the arc is no arc (a half turn, no turn, a zero
// radius, or an end on the line through the centre) both equal the end points: a straight segment.
std::pair<Point, Point> arc_control_points(Point start, Point center, Point end);

// A move-to `start`, then the arc.
void arc_move(Curve& curve, Point start, Point center, Point end);
// A line-to `start` (even when the path already stands there), then the arc.
void arc_line(Curve& curve, Point start, Point center, Point end);
// Only the arc's cubic, from wherever the path stands, which the caller has brought to `start`.
void arc(Curve& curve, Point start, Point center, Point end);

}  // namespace runel
