/*
 * Draws the short animation that answers a click: a fading glow and expanding rings, painted by a
 * child widget that removes itself. playClickFeedback creates the overlay, queues its elements
 * through the two small helpers and starts the clock. From then on the animation's ticks only
 * request repaints, and paintEvent works out each element's look from the elapsed time and its
 * delay. No per-element state changes between frames, so setting the clock to a given time gives
 * that time's picture.
 */
#include "ui/preview/click_feedback.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <algorithm>

#include "core/settings/app_settings.h"

namespace {

constexpr double kRadius = 85;           // glow and rings at full size
// Must outlast the latest element: the ring delayed by 0.24 s runs 0.7 s and ends at 0.94 s.
constexpr int kLifetimeMs = 1040;        // the container's removal after the click
constexpr double kGlowSeconds = 0.63;
constexpr double kRingSeconds = 0.7;
constexpr int kMargin = 8;               // room for the rings' shadow

// The timing curves of the platform animations this feedback was tuned with.
QEasingCurve bezier(QPointF c1, QPointF c2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The end point has to be (1, 1), or the spline would not finish at full progress.
  curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
  return curve;
}
const QEasingCurve& easeOut() {
  static const QEasingCurve curve = bezier({0, 0}, {0.58, 1});
  return curve;
}
const QEasingCurve& easeIn() {
  static const QEasingCurve curve = bezier({0.42, 0}, {1, 1});
  return curve;
}

double lerp(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

ClickFeedbackOverlay::ClickFeedbackOverlay(QWidget* view, QPointF point)
    : QWidget(view), animation_(new QVariantAnimation(this)), accent_(view->palette().color(QPalette::Highlight)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // 2 * (85 + 8) = 186, so the widget reaches 93 to each side of the click. The widest shadow
  // stroke, about 6.5 at full size, adds little more than 3 beyond the radius and is not clipped.
  const int side = int(2 * (kRadius + kMargin));
  setGeometry(int(point.x()) - side / 2, int(point.y()) - side / 2, side, side);
  animation_->setStartValue(0);
  animation_->setEndValue(kLifetimeMs);
  animation_->setDuration(kLifetimeMs);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // The overlay is gone soon after the clock ends, so a caller must not keep the returned pointer
  // past that.
  connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
}

void ClickFeedbackOverlay::addGlow() { elements_.push_back({false, 0}); }
void ClickFeedbackOverlay::addRing(double delaySeconds) { elements_.push_back({true, delaySeconds}); }

void ClickFeedbackOverlay::start() {
  // Puts the overlay above its siblings, such as a child that fills the view. The show is needed
  // because a child added to a visible parent starts hidden.
  raise();
  show();
  animation_->start();
}

void ClickFeedbackOverlay::paintEvent(QPaintEvent*) {
  const double now = animation_->currentTime() / 1000.0;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);
  for (const Element& e : elements_) {
    const double duration = e.ring ? kRingSeconds : kGlowSeconds;
    // Before its start an element holds its first values; after its end it is gone.
    const double t = std::clamp((now - e.delay) / duration, 0.0, 1.0);
    // A delayed ring is not skipped before its start: with t at 0 it shows as a small ring of
    // radius 85 * 0.05 = 4.25.
    if (now - e.delay >= duration) continue;
    if (!e.ring) {
      const double radius = kRadius * lerp(0.25, 1, easeOut().valueForProgress(t));
      const double opacity = lerp(0.9, 0, easeIn().valueForProgress(t));
      QRadialGradient glow(centre, radius);
      glow.setColorAt(0, QColor(255, 255, 255, int(255 * 0.45 * opacity)));
      glow.setColorAt(0.55, QColor(255, 255, 255, int(255 * 0.14 * opacity)));
      glow.setColorAt(1, QColor(255, 255, 255, 0));
      painter.setPen(Qt::NoPen);
      painter.setBrush(glow);
      painter.drawEllipse(centre, radius, radius);
      continue;
    }
    const double scale = lerp(0.05, 1, easeOut().valueForProgress(t));
    const double opacity = lerp(0.75, 0, easeIn().valueForProgress(t));
    const double line = lerp(3, 0.5, t) * scale;  // the width scales with the ring, as a layer's does
    const double radius = kRadius * scale;
    painter.setBrush(Qt::NoBrush);
    // A soft shadow of the accent colour: two wider, fainter strokes under the ring.
    for (int spread : {6, 3}) {
      QColor shadow = accent_;
      shadow.setAlphaF(float(0.5 * 0.25 * opacity));
      painter.setPen(QPen(shadow, line + spread * scale));
      painter.drawEllipse(centre, radius, radius);
    }
    QColor ring = accent_;
    ring.setAlphaF(float(0.55 * opacity));
    painter.setPen(QPen(ring, line));
    painter.drawEllipse(centre, radius, radius);
  }
}

void playClickGlow(ClickFeedbackOverlay* container) { container->addGlow(); }
void playClickRing(ClickFeedbackOverlay* container, double delaySeconds) { container->addRing(delaySeconds); }

ClickFeedbackOverlay* playClickFeedback(QWidget* view, QPointF point) {
  if (!previewClickRippleEnabled || !view) return nullptr;
  auto* overlay = new ClickFeedbackOverlay(view, point);
  // Elements paint in the order added, so the glow lies under the rings.
  playClickGlow(overlay);
  playClickRing(overlay, 0);
  playClickRing(overlay, 0.12);
  playClickRing(overlay, 0.24);
  overlay->start();
  return overlay;
}
