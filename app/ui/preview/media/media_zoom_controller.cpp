/*
 * Draws a picture on a zoomable, scrollable card and decides when its zoom follows the window. The
 * view owns the geometry: magnification, content size and scroll bar values together give
 * cardRect(), which painting, anchoring and hit tests share. It reports user zooms, resizes,
 * bounds changes and double clicks through callbacks; the controller passes these to its
 * MediaFitState and applies the magnification that comes back. Bounds changes also restart a short
 * timer, after which the settled scale is reported.
 */
#include "ui/preview/media/media_zoom_controller.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/preview/preview_visible_area.h"
#include "core/shell/timer_source.h"
#include "render/preview/media/qt_media_picture.h"

namespace {

constexpr int kAnimationMs = 250;
constexpr double kShadowOpacity = 0.22;
constexpr int kShadowRadius = 8;
constexpr double kShadowOffset = 2;
// A picture whose card is at most this many device pixels a side is scaled once and kept; larger
// ones draw only the part in view.
constexpr int kCachedSide = 4096;

// Negative values become 0, so a card smaller than the viewport gets an empty scroll range; the
// upper bound keeps the conversion to int from overflowing.
int scrollPixels(double value) { return int(std::clamp(std::round(value), 0.0, double(INT_MAX / 2))); }

}  // namespace

// --- MediaZoomScrollView ---

MediaZoomScrollView::MediaZoomScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt does not clear the viewport first, so paintEvent() has to fill all of it.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
}

MediaZoomScrollView::~MediaZoomScrollView() = default;

// Each axis is handled alone. A 400 x 300 picture at magnification 2 in a 1000 x 500 viewport is
// 800 x 600: x is centred at 100, while y is minus the vertical scroll value.
QRectF MediaZoomScrollView::cardRect() const {
  const double width = contentSize_.width() * magnification_, height = contentSize_.height() * magnification_;
  const QSizeF view = visibleSize();
  // Smaller than the viewport along an axis: centred there; else scrolled.
  const double x = width < view.width() ? (view.width() - width) / 2 : -horizontalScrollBar()->value();
  const double y = height < view.height() ? (view.height() - height) / 2 : -verticalScrollBar()->value();
  return QRectF(x, y, width, height);
}

void MediaZoomScrollView::updateScrollBars() {
  const QSizeF view = visibleSize();
  const double width = contentSize_.width() * magnification_, height = contentSize_.height() * magnification_;
  // Changing a range can clamp the value and so scroll; the flag keeps scrollContentsBy() from
  // reporting that as a bounds change.
  settingScroll_ = true;
  horizontalScrollBar()->setRange(0, scrollPixels(width - view.width()));
  horizontalScrollBar()->setPageStep(scrollPixels(view.width()));
  verticalScrollBar()->setRange(0, scrollPixels(height - view.height()));
  verticalScrollBar()->setPageStep(scrollPixels(view.height()));
  settingScroll_ = false;
}

void MediaZoomScrollView::setMagnification(double magnification, std::optional<QPointF> anchor) {
  magnification = std::clamp(magnification, minMagnification, maxMagnification);
  // A NaN passes through the clamp unchanged and is dropped here, before it can reach the
  // geometry.
  if (!std::isfinite(magnification)) return;
  // Example along x: at magnification 1 with scroll 100 and anchor 200, the point under the anchor
  // is 300. At magnification 2 the scroll value becomes 300 * 2 - 200 = 400, which puts that point
  // at 200 again.
  const QPointF fixed = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
  const QRectF before = cardRect();
  // The picture point under the anchor, in points.
  const QPointF point = magnification_ > 0 ? (fixed - before.topLeft()) / magnification_ : QPointF();
  magnification_ = magnification;
  scaled_ = QPixmap();
  // The ranges must grow before the values are set, or setValue() would clamp to the old range.
  updateScrollBars();
  settingScroll_ = true;
  horizontalScrollBar()->setValue(scrollPixels(point.x() * magnification - fixed.x()));
  verticalScrollBar()->setValue(scrollPixels(point.y() * magnification - fixed.y()));
  settingScroll_ = false;
  viewport()->update();
  if (onBoundsChanged) onBoundsChanged();
}

void MediaZoomScrollView::animateMagnification(double magnification, std::function<void()> done) {
  // stop() does not emit finished, so the done callback of a replaced animation is not called.
  if (animation_) {
    animation_->stop();
    animation_->deleteLater();
  }
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kAnimationMs);
  animation_->setStartValue(magnification_);
  animation_->setEndValue(magnification);
  animation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setMagnification(value.toDouble()); });
  QVariantAnimation* running = animation_;
  connect(animation_, &QVariantAnimation::finished, this, [this, running, done = std::move(done)] {
    // Cleared before done runs, so the callback can start another animation without this one being
    // touched again.
    if (animation_ == running) animation_ = nullptr;
    running->deleteLater();
    if (done) done();
  });
  animation_->start();
}

void MediaZoomScrollView::setContentSize(QSizeF size) {
  contentSize_ = size;
  scaled_ = QPixmap();
  updateScrollBars();
  viewport()->update();
}

void MediaZoomScrollView::setPicture(const QImage* image) {
  picture_ = image ? *image : QImage();
  // paintEvent() compares only sizes, so a new picture of the same size would otherwise leave the
  // old pixels on screen.
  scaled_ = QPixmap();
  viewport()->update();
}

void MediaZoomScrollView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  const QRectF card = cardRect();
  if (card.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  // The soft shadow, a little below the card.
  painter.setPen(Qt::NoPen);
  // The rings overlap, so the shade builds up towards the card: ring 8 adds an alpha of about
  // 0.0034, ring 1 adds 0.0275.
  for (int ring = kShadowRadius; ring >= 1; --ring) {
    QColor shade(0, 0, 0);
    shade.setAlphaF(float(kShadowOpacity / kShadowRadius * (1.0 - double(ring - 1) / kShadowRadius)));
    painter.setBrush(shade);
    painter.drawRoundedRect(card.translated(0, kShadowOffset).adjusted(-ring, -ring, ring, ring), ring, ring);
  }
  painter.fillRect(card, Qt::white);
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double dpr = devicePixelRatioF();
  // Rounded up to whole device pixels: a card 500.3 points wide at ratio 2 needs 1001.
  const QSize device(int(std::ceil(card.width() * dpr)), int(std::ceil(card.height() * dpr)));
  if (device.width() <= kCachedSide && device.height() <= kCachedSide) {
    if (scaled_.size() != device) {
      scaled_ = QPixmap::fromImage(picture_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      // Without the ratio the pixmap would be drawn at its device size, twice too large on a ratio
      // of 2.
      scaled_.setDevicePixelRatio(dpr);
    }
    painter.drawPixmap(card.topLeft(), scaled_);
    return;
  }
  // Only the part of a large card that is in view.
  const QRectF shown = card.intersected(QRectF(viewport()->rect()));
  if (shown.isEmpty()) return;
  // Picture pixels per viewport point. With 8000 pixels on a card 5000 wide the factor is 1.6, so
  // a part 800 wide that starts 1000 into the card reads 1280 pixels from 1600.
  const double sx = picture_.width() / card.width(), sy = picture_.height() / card.height();
  const QRectF source((shown.x() - card.x()) * sx, (shown.y() - card.y()) * sy, shown.width() * sx, shown.height() * sy);
  painter.drawImage(shown, picture_, source);
}

void MediaZoomScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The ranges follow the new viewport first; onLayout may then change the magnification, and the
  // bounds are reported last.
  updateScrollBars();
  if (onLayout) onLayout();
  if (onBoundsChanged) onBoundsChanged();
}

// The base class is not called: the card's place is worked out from the scroll values at paint
// time, so a full repaint is enough.
void MediaZoomScrollView::scrollContentsBy(int, int) {
  viewport()->update();
  if (!settingScroll_ && onBoundsChanged) onBoundsChanged();
}

void MediaZoomScrollView::userMagnify(double factor, QPointF anchor) {
  // Told before the zoom changes, so the fit state already knows of the user's zoom when the
  // bounds change is reported.
  if (onUserZoom) onUserZoom();
  setMagnification(magnification_ * factor, anchor);
}

void MediaZoomScrollView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  // One notch is 120 units; finer devices give fractions, and a purely horizontal turn gives 0 and
  // no zoom.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) userMagnify(gestureZoomFactor(notches), event->position());
  event->accept();
}

void MediaZoomScrollView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only on the picture, as its own gesture recogniser would.
  if (event->button() == Qt::LeftButton && cardRect().contains(event->position()) && onDoubleClick) {
    onDoubleClick();
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseDoubleClickEvent(event);
}

bool MediaZoomScrollView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture value is a relative step: 0.05 enlarges by 5 %.
      userMagnify(1 + gesture->value(), gesture->position());
      gesture->accept();
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// --- MediaZoomController ---

MediaZoomController::MediaZoomController() : scrollView_(new MediaZoomScrollView) {
  // The guarded pointer turns the view's callbacks into no-ops once the controller is gone.
  const QPointer<MediaZoomController> self(this);
  scrollView_->onUserZoom = [self] {
    if (self) self->state_.userZoom();
  };
  scrollView_->onLayout = [self] {
    if (self) self->refitIfNeeded();
  };
  scrollView_->onBoundsChanged = [self] {
    if (self) self->scheduleSettle();
  };
  scrollView_->onDoubleClick = [self] {
    if (self) self->handleDoubleClick();
  };
}

MediaZoomController::~MediaZoomController() {
  // A host that still embeds the view loses it with the controller.
  delete scrollView_.data();
}

void MediaZoomController::startNewFile() { state_.startNewFile(); }

void MediaZoomController::setImage(const MediaPictureRef& image, QSizeF size) {
  shown_ = image;
  if (!scrollView_) return;
  // Compared before showPicture() is handed the new size.
  const bool newSize = !(size.width() == state_.contentSize().width() && size.height() == state_.contentSize().height());
  const std::optional<double> magnification = state_.showPicture(size, scrollView_->visibleSize(), scrollView_->magnification());
  // The content size goes in before the magnification, so that the scroll ranges and anchor are
  // worked out for the new card. No magnification returned means the current zoom stays.
  if (newSize) scrollView_->setContentSize(size);
  if (magnification) scrollView_->setMagnification(*magnification);
  scrollView_->setPicture(QtMediaPicture::of(image));
}

double MediaZoomController::backingScale() const {
  // A window handle exists only once the native window is created; until then the primary screen's
  // ratio stands in.
  if (scrollView_ && scrollView_->window()->windowHandle()) return scrollView_->devicePixelRatioF();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
  return 2;
}

void MediaZoomController::refitIfNeeded() {
  if (const std::optional<double> magnification = state_.layout(scrollView_->visibleSize(), scrollView_->magnification()))
    scrollView_->setMagnification(*magnification);
}

void MediaZoomController::handleDoubleClick() {
  const std::optional<double> target = state_.doubleClick(scrollView_->visibleSize());
  if (!target) return;
  // Only an animation towards the fit has to tell the state when it ends.
  if (!state_.animatingToFit()) {
    scrollView_->animateMagnification(*target);
    return;
  }
  const QPointer<MediaZoomController> self(this);
  scrollView_->animateMagnification(*target, [self] {
    if (self) self->state_.animationFinished();
  });
}

void MediaZoomController::scheduleSettle() {
  if (!onMagnificationSettled) return;
  // Replacing the timer drops the pending one, so a run of changes gives one report, 120 ms after
  // the last.
  settleTimer_ = TimerSource::current().singleShot(settleMs, this, [this] { notifySettledMagnification(); });
}

void MediaZoomController::notifySettledMagnification() {
  if (!scrollView_ || !onMagnificationSettled) return;
  if (const std::optional<double> scale = state_.settled(scrollView_->magnification(), backingScale()))
    onMagnificationSettled(*scale);
}
