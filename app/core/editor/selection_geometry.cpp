/*
 * Prepares selection bands for drawing in two steps: groups splits them into connected runs and
 * evens out their edges, and outlinePoints then walks around one such run. The edges must be
 * evened first, since the walk makes a corner pair wherever neighbouring edges differ by more than
 * half a point.
 */
#include "core/editor/selection_geometry.h"

#include <algorithm>
#include <cmath>

namespace SelectionGeometry {

QList<QList<Band>> groups(const QList<Band>& bands, qsizetype startBand, qsizetype endBand) {
  QList<QList<Band>> result;
  QList<qsizetype> indexes;  // band indexes of the current group
  QList<QList<qsizetype>> groupIndexes;
  for (qsizetype i = 0; i < bands.size(); ++i) {
    if (!result.isEmpty()) {
      const Band& last = result.back().back();
      // Negative when the bands lie apart. Edges are still unadjusted here, so lining them up
      // cannot change the grouping.
      const double overlap = std::min(last.right, bands[i].right) - std::max(last.left, bands[i].left);
      if (overlap >= 4) {
        result.back().append(bands[i]);
        groupIndexes.back().append(i);
        continue;
      }
    }
    result.append(QList<Band>{bands[i]});
    groupIndexes.append(QList<qsizetype>{i});
  }
  // Pairs are taken top to bottom and earlier bands are not revisited: left edges 8, 5, 0 become
  // 5, 0, 0.
  for (qsizetype g = 0; g < result.size(); ++g) {
    QList<Band>& group = result[g];
    const QList<qsizetype>& ids = groupIndexes[g];
    for (qsizetype k = 0; k + 1 < group.size(); ++k) {
      Band& a = group[k];
      Band& b = group[k + 1];
      if (std::abs(a.left - b.left) < 10) {
        const double left = std::min(a.left, b.left);
        // The exempt band keeps its edge but still pulls its neighbour: a start band at 2 moves a
        // next band from 8 to 2.
        if (ids[k] != startBand) a.left = left;
        if (ids[k + 1] != startBand) b.left = left;
      }
      if (std::abs(a.right - b.right) < 10) {
        const double right = std::max(a.right, b.right);
        if (ids[k] != endBand) a.right = right;
        if (ids[k + 1] != endBand) b.right = right;
      }
    }
  }
  return result;
}

QList<QPointF> outlinePoints(const QList<Band>& group) {
  QList<QPointF> points;
  if (group.isEmpty()) return points;
  auto add = [&points](QPointF p) {
    if (!points.isEmpty() && std::abs(points.back().x() - p.x()) <= 0.01 && std::abs(points.back().y() - p.y()) <= 0.01)
      return;
    points.append(p);
  };
  const qsizetype n = group.size();
  add({group[0].left, group[0].top});
  add({group[0].right, group[0].top});
  for (qsizetype i = 0; i + 1 < n; ++i) {
    // Down the right side, a step needs two points, one at each band's edge; smaller differences
    // leave the side straight.
    if (std::abs(group[i].right - group[i + 1].right) > 0.5) {
      add({group[i].right, group[i].bottom});
      add({group[i + 1].right, group[i + 1].top});
    }
  }
  add({group[n - 1].right, group[n - 1].bottom});
  add({group[n - 1].left, group[n - 1].bottom});
  for (qsizetype i = n - 1; i > 0; --i) {
    if (std::abs(group[i].left - group[i - 1].left) > 0.5) {
      add({group[i].left, group[i].top});
      add({group[i - 1].left, group[i - 1].bottom});
    }
  }
  // The outline closes implicitly, so a last point equal to the first goes, as with a band of zero
  // height.
  if (points.size() > 1 && std::abs(points.back().x() - points.front().x()) <= 0.01 &&
      std::abs(points.back().y() - points.front().y()) <= 0.01)
    points.removeLast();
  return points;
}

}  // namespace SelectionGeometry
