/*
 * Walks the corner points of a group of stacked bands and joins them into one closed path, with a
 * cubic curve in place of each corner.
 */
#include "render/editor/selection_path.h"

#include <algorithm>
#include <cmath>

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QPointF towards(QPointF from, QPointF to, double length) {
  const double d = distance(from, to);
  // Coinciding points give no direction, and dividing by their distance would be a division by
  // zero.
  if (d <= 0) return from;
  return from + (to - from) * (length / d);
}

}  // namespace

QPainterPath roundedOutlinePath(const QList<SelectionGeometry::Band>& group, double radius) {
  QPainterPath path;
  if (group.isEmpty()) return path;
  const QList<QPointF> points = SelectionGeometry::outlinePoints(group);
  // Too few points for an outline: the first band alone is drawn as a rounded rectangle.
  if (points.size() < 3) {
    const SelectionGeometry::Band& band = group.front();
    const QRectF rect(band.left, band.top, band.right - band.left, band.bottom - band.top);
    path.addRoundedRect(rect, std::min(rect.width() / 2, radius), std::min(rect.height() / 2, radius));
    return path;
  }
  const qsizetype n = points.size();
  path.moveTo((points[n - 1] + points[0]) / 2);
  // Each corner: a line to where the rounding starts, then a quarter circle's cubic to where it
  // ends (the corners of stacked bands are right angles).
  constexpr double kappa = 0.5522847498;
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF a = points[(i + n - 1) % n];
    const QPointF p = points[i];
    const QPointF b = points[(i + 1) % n];
    // At most half of either adjoining edge, so curves sharing an edge do not overlap: edges of 6
    // and 20 with radius 5 give 3. The floor of 0.1 keeps r above zero.
    const double r = std::max(std::min({distance(p, b) / 2, distance(a, p) / 2, radius}), 0.1);
    const QPointF in = towards(p, a, r);
    const QPointF out = towards(p, b, r);
    path.lineTo(in);
    path.cubicTo(in + (p - in) * kappa, out + (p - out) * kappa, out);
  }
  path.closeSubpath();
  return path;
}
