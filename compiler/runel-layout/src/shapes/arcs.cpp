#include "arcs.h"

#include <cmath>

#include "runel/library/visualize/curve.h"

namespace runel {

std::pair<Point, Point> arc_control_points(Point start, Point center, Point end) {
  Abs ax = start.x - center.x;
  Abs ay = start.y - center.y;
  Abs bx = end.x - center.x;
  Abs by = end.y - center.y;
  double q1 = ax.to_raw() * ax.to_raw() + ay.to_raw() * ay.to_raw();
  double q2 = (q1 + ax.to_raw() * bx.to_raw()) + ay.to_raw() * by.to_raw();
  double k2 =
      1.3333333333333333 * (std::sqrt(2.0 * q1 * q2) - q2) / (ax.to_raw() * by.to_raw() - ay.to_raw() * bx.to_raw());
  // A zero denominator under a non-zero numerator would put the controls at infinity; zero
  // makes the same straight segment that 0 / 0 gives through the NaN rule.
  if (!std::isfinite(k2)) k2 = 0.0;
  Point control1(center.x + ax - k2 * ay, center.y + ay + k2 * ax);
  Point control2(center.x + bx + k2 * by, center.y + by - k2 * bx);
  return {control1, control2};
}

void arc_move(Curve& curve, Point start, Point center, Point end) {
  curve.move_(start);
  arc(curve, start, center, end);
}

void arc_line(Curve& curve, Point start, Point center, Point end) {
  curve.line(start);
  arc(curve, start, center, end);
}

void arc(Curve& curve, Point start, Point center, Point end) {
  auto [control1, control2] = arc_control_points(start, center, end);
  curve.cubic(control1, control2, end);
}

}  // namespace runel
