#include "render/sidebar/custom_rounded_rectangle.h"

#include <algorithm>

QPainterPath CustomRoundedRectangle::path(const QRectF& rect) const {
  const double half = rect.height() / 2;
  const double t = std::clamp(topRadius, 0.0, std::max(0.0, half));
  const double b = std::clamp(bottomRadius, 0.0, std::max(0.0, half));
  // Clockwise from the top left in y-down coordinates; Qt's arcs run counter-clockwise for
  // positive sweeps in y-up terms, so each corner sweeps -90 degrees.
  QPainterPath path;
  path.moveTo(rect.left() + t, rect.top());
  path.lineTo(rect.right() - t, rect.top());
  path.arcTo(QRectF(rect.right() - 2 * t, rect.top(), 2 * t, 2 * t), 90, -90);
  path.lineTo(rect.right(), rect.bottom() - b);
  path.arcTo(QRectF(rect.right() - 2 * b, rect.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
  path.lineTo(rect.left() + b, rect.bottom());
  path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
  path.lineTo(rect.left(), rect.top() + t);
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * t, 2 * t), 180, -90);
  return path;
}
