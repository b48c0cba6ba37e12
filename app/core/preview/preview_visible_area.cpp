/*
 * Converts between viewport pixels and document points by dividing by the magnification and adding
 * the origin. Scrolls and zooms both pass through constrainedOrigin(), and each signal fires after
 * the new state is in place.
 */
#include "core/preview/preview_visible_area.h"

#include <cmath>

#include "core/preview/preview_geometry.h"

double gestureZoomFactor(double notches) { return std::pow(kGestureZoomStep, notches); }

QRectF PreviewVisibleArea::rect() const { return QRectF(origin_, viewportSize_ / magnification_); }

QPointF PreviewVisibleArea::documentPoint(QPointF viewportPoint) const {
  return origin_ + viewportPoint / magnification_;
}

void PreviewVisibleArea::setViewportSize(QSizeF pixels) { viewportSize_ = pixels; }

void PreviewVisibleArea::setDocumentSize(QSizeF points) { documentSize_ = points; }

bool PreviewVisibleArea::setOrigin(QPointF origin) {
  const QPointF constrained = constrainedOrigin(origin, rect().size(), documentSize_);
  if (constrained == origin_) return false;
  origin_ = constrained;
  Q_EMIT originChanged();
  return true;
}

bool PreviewVisibleArea::setMagnification(double magnification, std::optional<QPointF> fixed) {
  const double to = clampMagnification(magnification);
  if (to == magnification_) return false;
  // The shift needs the old magnification, so it comes before the assignment; the constraint below
  // needs the new one, because rect() divides by it.
  const QPointF origin = fixed ? originMagnifiedAround(origin_, *fixed, magnification_, to) : origin_;
  magnification_ = to;
  origin_ = constrainedOrigin(origin, rect().size(), documentSize_);
  Q_EMIT magnificationChanged();
  return true;
}

bool PreviewVisibleArea::magnifyBy(double factor, QPointF viewportPoint) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(factor > 0) || !std::isfinite(factor)) return false;
  return setMagnification(magnification_ * factor, documentPoint(viewportPoint));
}
