#include "core/preview/smooth_preview_geometry.h"

#include <algorithm>
#include <cmath>

PreviewPageLayout layoutPreviewPages(const QList<QSizeF>& pageSizes) {
  PreviewPageLayout layout;
  double widest = 0;
  for (const QSizeF& size : pageSizes) widest = std::max(widest, size.width());
  const double width = widest + 12;
  layout.frames.reserve(pageSizes.size());
  double y = 6;
  for (const QSizeF& size : pageSizes) {
    const double w = std::max(0.0, size.width()), h = std::max(0.0, size.height());
    layout.frames.append(QRectF((width - w) / 2, y, w, h));
    y += h + 10;
  }
  const double height = pageSizes.isEmpty() ? 2 : y - 10 + 6;
  layout.documentSize = QSizeF(width, std::max(6.0, height));
  return layout;
}

std::optional<std::pair<qsizetype, qsizetype>> pagesInRange(const QList<QRectF>& frames, const QRectF& range) {
  const auto first = std::partition_point(frames.begin(), frames.end(),
                                          [&](const QRectF& frame) { return frame.bottom() < range.top(); });
  if (first == frames.end()) return std::nullopt;
  qsizetype last = qsizetype(first - frames.begin());
  const qsizetype from = last;
  while (last + 1 < frames.size() && frames[last + 1].top() < range.bottom()) ++last;
  if (frames[from].top() >= range.bottom()) return std::nullopt;
  return std::pair{from, last};
}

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
