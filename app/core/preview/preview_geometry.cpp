/*
 * Lays the preview's pages out in one centred column and derives from their frames which pages are
 * visible, where to scroll, how far to zoom and how large to render. layoutPreviewPages makes the
 * frames from top to bottom without overlap, and the page searches depend on that order. The
 * scroll functions return no position when the view need not or cannot move.
 */
#include "core/preview/preview_geometry.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinimalPageSide = 1;
// Beyond this a page is no page a user made; it would only break the arithmetic below.
constexpr double kLargestPageSide = 1e6;

// An infinite side becomes 1, like NaN, zero and negative ones; only finite sides are cut to the
// largest.
double usableSide(double side) {
  if (!std::isfinite(side) || side <= 0) return kMinimalPageSide;
  return std::min(side, kLargestPageSide);
}
}  // namespace

QSizeF previewPageSize(QSizeF size) { return {usableSide(size.width()), usableSide(size.height())}; }

PreviewLayout layoutPreviewPages(const QList<QSizeF>& sizes) {
  PreviewLayout layout;
  layout.frames.reserve(sizes.size());
  for (const QSizeF& size : sizes) layout.widestPage = std::max(layout.widestPage, previewPageSize(size).width());
  const double width = layout.widestPage + 2 * kPreviewMargin;
  double y = kPreviewMargin;
  for (const QSizeF& raw : sizes) {
    const QSizeF size = previewPageSize(raw);
    layout.frames.append(QRectF(QPointF((width - size.width()) / 2, y), size));
    y += size.height() + kPreviewPageGap;
  }
  // The loop leaves a gap after the last page, which the bottom margin replaces here.
  const double height = sizes.isEmpty() ? 2 : y - kPreviewPageGap + kPreviewMargin;
  layout.documentSize = QSizeF(width, std::max(kPreviewMargin, height));
  return layout;
}

// Binary search for the first frame whose bottom is not above `y`, so the bottoms must ascend. A
// `y` in a gap gives the page after it; below the last page the result is the number of frames.
qsizetype firstPageIndex(const QList<QRectF>& frames, double y) {
  qsizetype lo = 0, hi = frames.size();
  while (lo < hi) {
    const qsizetype mid = (lo + hi) / 2;
    if (y > frames[mid].bottom()) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

PageRange pagesInRange(const QList<QRectF>& frames, const QRectF& range) {
  PageRange pages;
  pages.first = firstPageIndex(frames, range.top());
  if (pages.first >= frames.size()) return {};
  pages.last = pages.first;
  while (pages.last + 1 < frames.size() && frames[pages.last + 1].top() < range.bottom()) ++pages.last;
  // The first page can still lie wholly below the range, or beside it.
  while (pages.first <= pages.last && !frames[pages.first].intersects(range)) ++pages.first;
  while (pages.last >= pages.first && !frames[pages.last].intersects(range)) --pages.last;
  // A range that lies wholly within a gap loses its only candidate above and ends up here.
  if (pages.isEmpty()) return {};
  return pages;
}

QRectF pageViewRange(const QRectF& visible) {
  return visible.adjusted(0, -kPreviewRangeSlack, 0, kPreviewRangeSlack);
}

qsizetype currentPageIndex(const QList<QRectF>& frames, const QRectF& visible) {
  if (frames.isEmpty()) return -1;
  // Below the last page the search runs one past the end, and the clamp brings it back to the last
  // page.
  return std::clamp<qsizetype>(firstPageIndex(frames, visible.center().y()), 0, frames.size() - 1);
}

double displayListRenderScale(double deviceScale, double magnification) {
  // Grows with the zoom up to a cap: at device scale 2, magnification 1 gives 3, and 4 or more
  // gives 12.
  return deviceScale * std::min(6.0, 1.5 * magnification);
}

bool needsRenderAtScale(double current, double target, bool isNew) {
  // Too coarse renders again at once, too fine only beyond 1.6 times the target: for target 3, 2.9
  // and 5 render but 4.5 stays. The last test also spares a new page that is already at the
  // target.
  return (isNew || current < target || current > 1.6 * target) && std::abs(current - target) > 0.0001;
}

double clampMagnification(double magnification) {
  // std::clamp would let NaN through.
  if (std::isnan(magnification)) return 1;
  return std::clamp(magnification, kMinMagnification, kMaxMagnification);
}

std::optional<double> fitScale(double viewportWidth, double widestPage) {
  if (!(viewportWidth > 1) || !(widestPage > 1)) return std::nullopt;
  return clampMagnification(viewportWidth / (widestPage + 2 * kPreviewMargin));
}

QPointF constrainedOrigin(QPointF origin, QSizeF visibleSize, QSizeF documentSize) {
  auto axis = [](double at, double visible, double document) {
    // A document smaller than the view is centred by a negative origin: 300 in a view of 500 gives
    // -100. This also keeps the clamp's upper bound from falling below its lower one.
    if (visible > document) return (document - visible) / 2;
    return std::clamp(at, 0.0, document - visible);
  };
  return {axis(origin.x(), visibleSize.width(), documentSize.width()),
          axis(origin.y(), visibleSize.height(), documentSize.height())};
}

QPointF originMagnifiedAround(QPointF origin, QPointF fixed, double from, double to) {
  // Keeps `fixed` at the same place on screen: with origin 0 and fixed 100, going from 1 to 2
  // gives 100 - 100 × 0.5 = 50.
  return fixed - (fixed - origin) * (from / to);
}

std::optional<double> scrollLockOriginY(double fraction, double documentHeight, const QRectF& visible) {
  if (!(documentHeight > 1) || !(visible.height() > 1) || !(visible.height() < documentHeight)) return std::nullopt;
  // The fraction marks the view's centre: 0.5 of 1000 with 200 visible gives 400.
  double y = fraction * documentHeight - visible.height() / 2;
  y = std::max(0.0, std::min(y, documentHeight - visible.height()));
  if (std::abs(visible.top() - y) < 1) return std::nullopt;
  return y;
}

// The inverse of scrollLockOriginY, as long as that one is not stopped at an end of the document.
std::optional<double> centreFraction(const QRectF& visible, double documentHeight) {
  if (!(documentHeight > 1)) return std::nullopt;
  return visible.center().y() / documentHeight;
}

std::optional<QPointF> syncScrollOrigin(const QRectF& frame, QPointF point, const QRectF& visible,
                                        QSizeF documentSize) {
  const QPointF target = frame.topLeft() + point;
  const QRectF slack = visible.adjusted(-kPreviewSyncSlack, -kPreviewSyncSlack, kPreviewSyncSlack, kPreviewSyncSlack);
  if (slack.contains(target)) return std::nullopt;
  // The outer maximum wins when the document is smaller than the view, so the origin is then 0.
  return QPointF(
      std::max(0.0, std::min(documentSize.width() - visible.width(), target.x() - visible.width() / 2)),
      std::max(0.0, std::min(documentSize.height() - visible.height(), target.y() - visible.height() / 2)));
}

QSize pageBitmapSize(QSizeF points, double scale) {
  // A page without area or an unusable scale gives an invalid QSize.
  if (!(points.width() > 0) || !(points.height() > 0) || !(scale > 0) || !std::isfinite(scale)) return {};
  double width = std::max(1.0, std::ceil(points.width() * scale));
  double height = std::max(1.0, std::ceil(points.height() * scale));
  if (width * height > kPageBitmapBudget) {
    // Both sides shrink by the root, which keeps the proportions: at twice the budget each is
    // multiplied by about 0.707, then rounded down.
    const double shrink = std::sqrt(kPageBitmapBudget / (width * height));
    width = std::max(1.0, std::floor(width * shrink));
    height = std::max(1.0, std::floor(height * shrink));
  }
  // A page far thinner than it is long could still pass the side limit of an image.
  return {int(std::min(width, 1e7)), int(std::min(height, 1e7))};
}
