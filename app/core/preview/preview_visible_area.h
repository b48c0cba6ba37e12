// PreviewVisibleArea: the part of a preview's document in view: the magnification (1.0 is 100 %,
// kept within 0.1 to 10) and the scroll origin, the top left of the visible rectangle in
// document points. While a zoom animates, this is the magnification drawn now, and the screen's
// scale factor the one it is heading for. The viewport's size in pixels and the document's size
// in points are inputs: a change of either leaves the origin where it is until the next
// setOrigin, which the view makes once its layout has settled, so that one resize moves the
// pages once. Each signal fires once per real change, never for a value that stays. Main thread.
#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// One Ctrl+wheel notch, or one press of Ctrl+= or Ctrl+-, zooms by this factor.
inline constexpr double kGestureZoomStep = 1.25;
// The factor of `notches` wheel notches (negative ones zoom out).
double gestureZoomFactor(double notches);

class PreviewVisibleArea : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  double magnification() const { return magnification_; }
  QPointF origin() const { return origin_; }
  QSizeF viewportSize() const { return viewportSize_; }
  QSizeF documentSize() const { return documentSize_; }
  // The visible rectangle, in document points.
  QRectF rect() const;
  // A point of the viewport, in document points.
  QPointF documentPoint(QPointF viewportPoint) const;

  void setViewportSize(QSizeF pixels);
  void setDocumentSize(QSizeF points);

  // Moves the origin as far as the document allows; true when it moved.
  bool setOrigin(QPointF origin);
  // Sets the clamped magnification; document point `fixed` stays where it is in the viewport,
  // else the origin stays (within the document). True when the magnification changed.
  bool setMagnification(double magnification, std::optional<QPointF> fixed = std::nullopt);
  // Scales by `factor` around a point of the viewport; a factor that is not a positive finite
  // number does nothing.
  bool magnifyBy(double factor, QPointF viewportPoint);

Q_SIGNALS:
  // The origin may have moved with it; originChanged is for scrolls at the same magnification.
  void magnificationChanged();
  void originChanged();

private:
  double magnification_ = 1;
  QPointF origin_;
  QSizeF viewportSize_;
  QSizeF documentSize_{12, 6};  // the empty document's margins
};
