// CustomRoundedRectangle: a rectangle whose two top corners and two bottom corners are rounded
// with separate radii, each limited to half the height (not the width). A radius of 0 gives
// square corners. Value; any thread.
#pragma once

#include <QPainterPath>
#include <QRectF>

struct CustomRoundedRectangle {
  double topRadius = 0;
  double bottomRadius = 0;

  QPainterPath path(const QRectF& rect) const;
};
