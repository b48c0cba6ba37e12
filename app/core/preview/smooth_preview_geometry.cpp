#include "core/preview/smooth_preview_geometry.h"

#include <algorithm>
#include <cmath>

double smoothRenderScale(double backing, double magnification) { return backing * std::min(6.0, magnification); }

bool needsRerender(double current, double target, bool isNew) {
  return (isNew || current < target || current > 1.6 * target) && std::abs(current - target) > 0.0001;
}

double snapToDevicePixels(double value, double scale) {
  scale = std::max(0.01, scale);
  return std::round(value * scale) / scale;
}

double revealPageTop(double frameTop, double visibleHeight, double documentHeight) {
  return std::min(std::max(0.0, documentHeight - visibleHeight), std::max(0.0, frameTop - 6));
}

std::optional<QPointF> pointRevealOrigin(const QRectF& visible, QSizeF document, QPointF point) {
  if (visible.adjusted(-12, -12, 12, 12).contains(point)) return std::nullopt;
  return QPointF(std::max(0.0, std::min(document.width() - visible.width(), point.x() - visible.width() / 2)),
                 std::max(0.0, std::min(document.height() - visible.height(), point.y() - visible.height() / 2)));
}
