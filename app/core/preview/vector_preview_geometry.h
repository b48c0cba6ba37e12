// The native preview's own geometry as plain values: the render scale of its PDF page bitmaps,
// their pixel budget, when a page is drawn again, and the page bitmap cache that outlives page
// views. Layout, fit and scrolling are the preview's shared geometry. Any thread, except that one
// cache belongs to one thread.
#pragma once

#include <QHash>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QVariant>

// One native page bitmap holds about this many pixels at most; larger pages are drawn coarser.
inline constexpr double kVectorBitmapBudget = 32'000'000;

// Pixels per point wanted at magnification `m` on `backing` device pixels per point: the
// display's resolution, at most six times it, with no oversampling.
double vectorRenderScale(double backing, double magnification);

// A bitmap for a page of `points` at the wanted scale: the effective scale under the budget and
// the pixels, each side ⌈points × scale⌉ and at least 1. The ceilings let a capped bitmap pass the
// budget by less than one row and one column. Empty pixels for a page without a usable size.
struct VectorBitmapSize {
  QSize pixels;
  double scale = 0;
};
VectorBitmapSize vectorBitmapSize(QSizeF points, double renderScale);

// Whether a page whose bitmap is at `current` is drawn again for `target`: when it is much too
// fine, new, or too coarse; a coarse bitmap is only stretched during a pinch unless `force` (the
// pinch paused, or a live resize ended).
bool vectorNeedsRender(double current, double target, bool isNew, bool pinching, bool force);

// The last bitmaps of up to 16 pages, across the page views that come and go. An entry belongs to
// the document generation it was stored in, and only an entry of the current generation is ever
// found; the one evicted is always the page stored longest ago, lookups leave the order alone.
// The image is opaque here (a QImage in the view). Copies are deep; one thread.
class PageBitmapCache {
public:
  static constexpr qsizetype kCapacity = 16;

  struct Entry {
    quint64 generation = 0;
    QVariant image;
    double scale = 0;
  };

  void store(qsizetype page, quint64 generation, QVariant image, double scale);
  // The entry of `page` when it was stored in `generation`, else null.
  const Entry* find(qsizetype page, quint64 generation) const;
  // Pages, least recently stored first.
  const QList<qsizetype>& order() const { return order_; }

private:
  QHash<qsizetype, Entry> entries_;
  QList<qsizetype> order_;
};
