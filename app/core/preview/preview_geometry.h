// The geometry of the preview's document view, as pure functions of plain values: pages stacked
// top to bottom in one column, in points, origin at the top left, y down. Zoom never changes these
// rectangles; the view multiplies by its magnification when it places widgets. Any thread.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

inline constexpr double kPreviewMargin = 6;       // around the column of pages
inline constexpr double kPreviewPageGap = 10;     // between two pages
inline constexpr double kPreviewRangeSlack = 400; // page views exist this far above and below the viewport
inline constexpr double kPreviewSyncSlack = 12;   // a sync point this close outside the viewport is in view
inline constexpr double kMinMagnification = 0.1;
inline constexpr double kMaxMagnification = 10;
// Bitmaps never exceed this many pixels; larger pages are drawn coarser.
inline constexpr double kPageBitmapBudget = 64.0 * 1024 * 1024;

struct PreviewLayout {
  QList<QRectF> frames;  // one per page, ordered by y
  QSizeF documentSize;
  double widestPage = 0;
};

// A size the layout can use: a side that is not a positive finite number becomes one point.
QSizeF previewPageSize(QSizeF size);

// Linear in the number of pages.
PreviewLayout layoutPreviewPages(const QList<QSizeF>& sizes);

// The first page whose bottom edge is at or below y (bisection); frames.size() when y lies below
// every page, so a line in the gap between two pages counts for the lower one.
qsizetype firstPageIndex(const QList<QRectF>& frames, double y);

// The pages whose frames intersect `range`, first to last inclusive; empty when last < first.
struct PageRange {
  qsizetype first = 0;
  qsizetype last = -1;
  bool isEmpty() const { return last < first; }
  bool operator==(const PageRange&) const = default;
};
PageRange pagesInRange(const QList<QRectF>& frames, const QRectF& range);

// The visible rectangle extended by the slack above and below: where page views exist.
QRectF pageViewRange(const QRectF& visible);

// The page under the visible rectangle's vertical centre, or -1 without pages.
qsizetype currentPageIndex(const QList<QRectF>& frames, const QRectF& visible);

// Device pixels per point a display-list page is drawn at: oversampled by 1.5, at most 6 per
// device pixel.
double displayListRenderScale(double deviceScale, double magnification);
// A bitmap at `current` stays while it holds between 1 and 1.6 times the pixels wanted.
bool needsRenderAtScale(double current, double target, bool isNew);

// Device pixels per point while a view has no window.
inline constexpr double kDefaultDeviceScale = 2;

double clampMagnification(double magnification);

// The magnification at which the widest page and its side margins fill the viewport's width;
// none without pages or for a viewport or page of at most one point.
std::optional<double> fitScale(double viewportWidth, double widestPage);

// The scroll origin that keeps the visible rectangle inside the document, or centres the
// document on an axis where it is smaller than the viewport.
QPointF constrainedOrigin(QPointF origin, QSizeF visibleSize, QSizeF documentSize);

// The origin that keeps document point `fixed` at the same place in the viewport when the
// magnification goes from `from` to `to`.
QPointF originMagnifiedAround(QPointF origin, QPointF fixed, double from, double to);

// Where to scroll so that `fraction` of the document's height is at the viewport's centre; none
// when nothing should move (no usable sizes, or already within a point).
std::optional<double> scrollLockOriginY(double fraction, double documentHeight, const QRectF& visible);

// The vertical centre of the visible rectangle as a fraction of the document's height.
std::optional<double> centreFraction(const QRectF& visible, double documentHeight);

// The origin that centres `point` of the page at `frame` as far as the document allows; none when
// the point is already in view (within the sync slack).
std::optional<QPointF> syncScrollOrigin(const QRectF& frame, QPointF point, const QRectF& visible,
                                        QSizeF documentSize);

// The pixel size of a page bitmap: each side ⌈points × scale⌉, at least 1, scaled down to the
// bitmap budget. Zero without a usable size.
QSize pageBitmapSize(QSizeF points, double scale);
