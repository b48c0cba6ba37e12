// The shapes of a drawn selection as plain geometry: one band per selected line, grouped where
// neighbouring bands overlap by at least 4 points, with nearly equal edges lined up, and the
// corner points of each group's outline for rounding. Any thread.
#pragma once

#include <QList>
#include <QPointF>

namespace SelectionGeometry {

struct Band {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  bool operator==(const Band&) const = default;
};

// Groups `bands` (top to bottom). Within a group, left edges closer than 10 points move to the
// smaller one and right edges to the larger one, except the left edge of `startBand` (the band
// where the selection starts) and the right edge of `endBand` (where it ends); -1: none.
QList<QList<Band>> groups(const QList<Band>& bands, qsizetype startBand, qsizetype endBand);

// The corners of the union of a group's stacked bands, clockwise from the first band's top left;
// near-equal points (0.01) are dropped.
QList<QPointF> outlinePoints(const QList<Band>& group);

}  // namespace SelectionGeometry
