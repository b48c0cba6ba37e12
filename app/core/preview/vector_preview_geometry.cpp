/*
 * Works out bitmap sizes and redraw decisions as pure functions, and keeps recent bitmaps in a
 * hash paired with a list of store order; store updates both together, so a cached page stands in
 * the list exactly once.
 */
#include "core/preview/vector_preview_geometry.h"

#include <algorithm>
#include <cmath>

double vectorRenderScale(double backing, double magnification) { return backing * std::min(6.0, magnification); }

VectorBitmapSize vectorBitmapSize(QSizeF points, double renderScale) {
  const double w = points.width(), h = points.height();
  // Written as negated comparisons so that NaN is turned away as well as zero and negative values.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || !(renderScale > 0) ||
      !std::isfinite(renderScale))
    return {};
  double scale = renderScale;
  const double wanted = (w * renderScale) * (h * renderScale);
  // Pixels grow with the square of the scale, hence the root: 1000 × 1000 points at 8 want 64
  // million, so the scale falls to about 5.657 and each side to 5657.
  if (wanted > kVectorBitmapBudget) scale = renderScale * std::sqrt(kVectorBitmapBudget / wanted);
  // A page far thinner than it is long keeps its long side within what an image can hold.
  const auto side = [scale](double points) { return int(std::clamp(std::ceil(points * scale), 1.0, 1e7)); };
  return {QSize(side(w), side(h)), scale};
}

bool vectorNeedsRender(double current, double target, bool isNew, bool pinching, bool force) {
  const bool wanted = current > 1.6 * target || isNew || (current < target && (!pinching || force));
  return wanted && std::abs(current - target) > 0.0001;
}

void PageBitmapCache::store(qsizetype page, quint64 generation, QVariant image, double scale) {
  entries_.insert(page, Entry{generation, std::move(image), scale});
  order_.removeAll(page);
  // Measured after the page's old place is gone, so storing a cached page again at 16 entries
  // evicts nothing.
  const bool full = order_.size() >= kCapacity;
  order_.append(page);
  if (full) entries_.remove(order_.takeFirst());
}

const PageBitmapCache::Entry* PageBitmapCache::find(qsizetype page, quint64 generation) const {
  const auto it = entries_.constFind(page);
  if (it == entries_.constEnd() || it->generation != generation) return nullptr;
  return &*it;
}
