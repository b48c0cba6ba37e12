/*
 * Shows a PDF in a scrolling viewer and keeps its zoom, fit lock and page in step with the shared
 * PreviewState. Changes run both ways: state signals lead to updateView(), while viewer signals
 * write back to the state on a later event loop turn. isProgrammaticZoom_, lastFitLocked_ and
 * pendingScaleSyncs_ stop one direction from echoing into the other. A replaced document keeps its
 * place behind a snapshot that then fades out. Clicks and sync scrolling convert between viewport
 * and page points through pageLayout().
 */
#include "ui/preview/pdf_kit_view.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QScreen>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_state.h"
#include "core/shell/timer_source.h"
#include "ui/preview/click_feedback.h"
#include "ui/preview/preview_background.h"

namespace {

constexpr double kPdfClickSlop = 3;
constexpr double kSyncMargin = 8;
constexpr double kBindingTolerance = 0.001;
constexpr double kPdfScaleTolerance = 0.0001;
// One wheel notch zooms by 10 %.
constexpr double kWheelZoomStep = 1.1;

// QPdfView draws zoom 1.0 at the screen's logical dots per inch.
double pdfLogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : 96.0;
}

template <typename F>
void deferOn(QObject* context, F&& step) {
  // Runs the step on a later turn of the event loop; Qt drops it if the context object is
  // destroyed first.
  QMetaObject::invokeMethod(context, std::forward<F>(step), Qt::QueuedConnection);
}

}  // namespace

ClickablePDFView::ClickablePDFView(QWidget* parent) : QPdfView(parent) {}

void ClickablePDFView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) mouseDownPoint_ = event->position();
  QPdfView::mousePressEvent(event);
}

void ClickablePDFView::mouseReleaseEvent(QMouseEvent* event) {
  QPdfView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !mouseDownPoint_) return;
  // Taking the point out pairs each release with one press. A move of 2 by 2 pixels is about 2.83
  // and still a click; 3 by 1 is about 3.16 and is not.
  const QPointF down = *std::exchange(mouseDownPoint_, std::nullopt);
  const QPointF now = event->position();
  if (std::hypot(now.x() - down.x(), now.y() - down.y()) <= kPdfClickSlop && onClick) onClick(now);
}

void ClickablePDFView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QPdfView::wheelEvent(event);
    return;
  }
  event->accept();
  const int delta = event->angleDelta().y();
  // The exponent makes steps combine evenly: 120 units give 1.1, 60 give about 1.049, and -120
  // undoes a notch with about 0.909.
  if (delta != 0 && onUserZoom) onUserZoom(std::pow(kWheelZoomStep, delta / 120.0));
}

bool ClickablePDFView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // A value that is not finite is swallowed with the gesture, since it would spoil the zoom
      // factor.
      if (onUserZoom && std::isfinite(gesture->value())) onUserZoom(1 + gesture->value());
      return true;
    }
  }
  return QPdfView::viewportEvent(event);
}

PDFKitView::PDFKitView(PreviewState* state, PreviewSyncController* sync, QWidget* parent)
    : QWidget(parent), state_(state), sync_(sync), pdfView_(new ClickablePDFView(this)), overlay_(new QLabel(this)) {
  pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
  pdfView_->setZoomMode(QPdfView::ZoomMode::Custom);
  pdfView_->setDocumentMargins(QMargins(kPdfViewMargin, kPdfViewMargin, kPdfViewMargin, kPdfViewMargin));
  pdfView_->setPageSpacing(kPdfViewSpacing);
  pdfView_->setFrameShape(QFrame::NoFrame);
  QPalette colours = pdfView_->palette();
  for (QPalette::ColorRole role : {QPalette::Dark, QPalette::Base, QPalette::Window})
    colours.setColor(role, previewBackgroundColor());
  pdfView_->setPalette(colours);
  // The scale binding's value at creation, unclamped.
  isProgrammaticZoom_ = true;
  pdfView_->setZoomFactor(pdfZoomFactorForScale(state_->scaleFactor(), pdfLogicalDpi()));
  isProgrammaticZoom_ = false;
  overlay_->setScaledContents(true);
  // Clicks and wheel turns must reach the viewer while the snapshot covers it.
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay_->hide();
  overlay_->raise();

  // Connected after the first zoom is set, so that creating the view does not write a scale back
  // to the state or release the fit lock.
  connect(pdfView_, &QPdfView::zoomFactorChanged, this, [this] { zoomFactorDidChange(); });
  connect(pdfView_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this](int page) { pageDidChange(page); });
  const QPointer<PDFKitView> self(this);
  pdfView_->onClick = [self](QPointF point) {
    if (self) self->handleClick(point);
  };
  // isProgrammaticZoom_ stays false here, so the change counts as the user's and releases the fit
  // lock. The limits are scales and are converted, because the viewer works in zoom factors.
  pdfView_->onUserZoom = [self](double factor) {
    if (self) self->pdfView_->setZoomFactor(std::clamp(self->pdfView_->zoomFactor() * factor,
                                                       pdfZoomFactorForScale(kPdfViewMinScale, pdfLogicalDpi()),
                                                       pdfZoomFactorForScale(kPdfViewMaxScale, pdfLogicalDpi())));
  };
  if (sync_) {
    // The sync controller may keep these callbacks longer than the view lives. The weak token
    // expires when life_ is released, and the guarded pointer when the widget itself is gone.
    std::weak_ptr<char> life = life_;
    sync_->scroll = [self, life](int page, QPointF point) {
      if (life.lock() && self) self->syncScroll(page, point.x(), point.y());
    };
    sync_->currentScrollFraction = [self, life]() -> std::optional<double> {
      if (!life.lock() || !self) return std::nullopt;
      return self->visibleCentreFraction();
    };
  }
  connect(state_, &PreviewState::fitLockedChanged, this, &PDFKitView::updateView);
  connect(state_, &PreviewState::fitTriggerChanged, this, &PDFKitView::updateView);
  connect(state_, &PreviewState::scaleFactorChanged, this, &PDFKitView::updateView);
}

PDFKitView::~PDFKitView() {
  // The viewer is a child widget and is destroyed after this class's members, so it must drop its
  // pointer before document_ can free the document.
  pdfView_->setDocument(nullptr);
}

QPdfDocument* PDFKitView::document() const { return document_.get(); }

double PDFKitView::viewerScale() const { return pdfScaleForZoomFactor(pdfView_->zoomFactor(), pdfLogicalDpi()); }

QSizeF PDFKitView::firstPageSize() const {
  if (!document_ || document_->pageCount() < 1) return QSizeF(0, 0);
  return document_->pagePointSize(0);
}

// The viewer does not provide these rectangles; they are worked out anew from page sizes, scale
// and viewport width. Margins and spacing are not passed in, so the ones set in the constructor
// must agree with those the calculation uses.
PdfPageLayout PDFKitView::pageLayout() const {
  QList<QSizeF> pages;
  if (document_)
    for (int i = 0; i < document_->pageCount(); ++i) pages.append(document_->pagePointSize(i));
  return pdfPageRectangles(pages, viewerScale(), pdfView_->viewport()->width());
}

void PDFKitView::setViewerScale(double scale) {
  // zoomFactorChanged is emitted inside setZoomFactor(), so zoomFactorDidChange() sees the flag
  // and leaves the fit lock alone.
  isProgrammaticZoom_ = true;
  pdfView_->setZoomFactor(pdfZoomFactorForScale(scale, pdfLogicalDpi()));
  isProgrammaticZoom_ = false;
}

void PDFKitView::setDocument(std::shared_ptr<QPdfDocument> document) {
  if (document == document_) return;
  swapDocument(std::move(document));
}

// Serves all three state signals, so it compares with the last seen values to find what changed. A
// lock set elsewhere causes a fit; one set through setFitLocked() is already recorded and does
// not.
void PDFKitView::updateView() {
  if (lastFitLocked_ != state_->isFitLocked()) {
    lastFitLocked_ = state_->isFitLocked();
    if (lastFitLocked_) applyFit(false);
  }
  if (state_->fitTrigger() == lastFitTrigger_) {
    // While a scale is still on its way to the state, scaleFactor() is out of date, and applying
    // it would undo the newer zoom. This also covers a fit made just above.
    if (std::abs(state_->scaleFactor() - viewerScale()) > kBindingTolerance && pendingScaleSyncs_ == 0)
      setViewerScale(clampPdfViewScale(state_->scaleFactor()));
  } else {
    lastFitTrigger_ = state_->fitTrigger();
    applyFit(true);
  }
}

void PDFKitView::swapDocument(std::shared_ptr<QPdfDocument> document) {
  if (!document) {
    // The viewer is detached before the document is released. Clearing hasLoaded_ makes the next
    // document count as a first load, with a fresh fit.
    pdfView_->setDocument(nullptr);
    document_.reset();
    overlay_->hide();
    lastPageSize_ = QSizeF(0, 0);
    hasLoaded_ = false;
    return;
  }
  const QSizeF newSize = document->pageCount() > 0 ? document->pagePointSize(0) : QSizeF(0, 0);
  if (!hasLoaded_) {
    document_ = std::move(document);
    pdfView_->setDocument(document_.get());
    hasLoaded_ = true;
    lastPageSize_ = newSize;
    // A fit needs a real size. Without one, or while hidden, it is left to the next resizeEvent()
    // with a usable size.
    if (pdfView_->width() > 0 && pdfView_->height() > 0 && isVisible()) {
      applyFit(false);
      // Deferred until after the fit, since the fraction depends on the scroll range at the final
      // zoom.
      deferOn(this, [this] { restoreSavedScrollFraction(); });
    } else {
      needsInitialFit_ = true;
    }
    return;
  }
  const bool changed = pdfFirstPageChanged(lastPageSize_, newSize);
  // Scale and scroll position are read before the swap, because setting a document can change
  // both.
  const double scale = viewerScale();
  const QPoint origin(pdfView_->horizontalScrollBar()->value(), pdfView_->verticalScrollBar()->value());
  // A cover still up goes on showing its older snapshot.
  if (overlay_->isHidden()) showSnapshotOverlay();
  // The old document stays alive until the viewer lets go of it.
  std::shared_ptr<QPdfDocument> old = std::exchange(document_, std::move(document));
  pdfView_->setDocument(document_.get());
  old.reset();
  if (changed) {
    applyFit(false);
  } else {
    // The scale comes back before the scroll values, whose range depends on it.
    if (std::abs(viewerScale() - scale) > kPdfScaleTolerance) setViewerScale(scale);
    pdfView_->horizontalScrollBar()->setValue(origin.x());
    pdfView_->verticalScrollBar()->setValue(origin.y());
  }
  lastPageSize_ = newSize;
  scheduleOverlayRemoval();
}

// A user's request toggles the lock when the state is already at the fit, and otherwise locks and
// fits. With a fit of 0.8, a scale of 0.8004 toggles and a scale of 1.0 is fitted. Other callers
// leave the lock as it is.
void PDFKitView::applyFit(bool userInitiated) {
  if (!document_ || document_->pageCount() < 1) return;
  // The viewer's bounds, not its viewport: the fit must not depend on which scroll bars it shows.
  const double fit = pdfFitScale(firstPageSize(), QSizeF(pdfView_->size()), viewerScale());
  if (userInitiated) {
    if (std::abs(state_->scaleFactor() - fit) < kBindingTolerance) {
      setFitLocked(!state_->isFitLocked());
      return;
    }
    setFitLocked(true);
  }
  if (std::abs(viewerScale() - fit) > kPdfScaleTolerance) setViewerScale(fit);
  scrollToTop();
  pushScaleToBinding(fit);
}

void PDFKitView::scrollToTop() {
  const PdfPageLayout layout = pageLayout();
  if (layout.pages.isEmpty()) return;
  // The first page's top-left corner at the top-left of the view.
  pdfView_->horizontalScrollBar()->setValue(int(layout.pages[0].left()));
  pdfView_->verticalScrollBar()->setValue(int(layout.pages[0].top()));
}

void PDFKitView::setFitLocked(bool value) {
  if (state_->isFitLocked() == value) return;
  // Recorded at once although the state is written later, so the resulting fitLockedChanged signal
  // does not make updateView() fit again.
  lastFitLocked_ = value;
  deferOn(this, [this, value] { state_->setFitLocked(value); });
}

void PDFKitView::pushScaleToBinding(double scale) {
  if (std::abs(state_->scaleFactor() - scale) <= kBindingTolerance) return;
  // A counter, not a flag, because several writes can be queued together: a fit may push once from
  // the zoom signal and once itself. updateView() holds back until all have settled.
  ++pendingScaleSyncs_;
  deferOn(this, [this, scale] {
    state_->setScaleFactor(scale);
    // Settled one turn later, so the update the write causes cannot undo a zoom still publishing.
    deferOn(this, [this] { --pendingScaleSyncs_; });
  });
}

void PDFKitView::zoomFactorDidChange() {
  if (!isProgrammaticZoom_) setFitLocked(false);
  pushScaleToBinding(viewerScale());
}

void PDFKitView::pageDidChange(int page) {
  if (!document_ || page < 0) return;
  if (page != state_->currentPageIndex())
    deferOn(this, [this, page] {
      // Checked again, since the index may have changed while the step was queued.
      if (page != state_->currentPageIndex()) state_->setCurrentPageIndex(page);
    });
}

void PDFKitView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The viewer gets its new size first, because applyFit() measures it.
  pdfView_->setGeometry(rect());
  overlay_->setGeometry(pdfView_->geometry());
  if (width() <= 0 || height() <= 0) return;
  if (needsInitialFit_) {
    needsInitialFit_ = false;
    applyFit(false);
    deferOn(this, [this] { restoreSavedScrollFraction(); });
  } else if (state_->isFitLocked()) {
    applyFit(false);
  }
}

void PDFKitView::showSnapshotOverlay() {
  if (pdfView_->width() <= 1 || pdfView_->height() <= 1) return;
  // Must be taken while the old document is still in the viewer.
  overlay_->setPixmap(pdfView_->grab());
  overlay_->setGeometry(pdfView_->geometry());
  if (overlayFade_) overlayFade_->stop();
  overlay_->setGraphicsEffect(nullptr);
  overlay_->show();
  overlay_->raise();
}

void PDFKitView::scheduleOverlayRemoval() {
  // The cover stays up for kOverlayFadeMs, giving the new pages time to draw, and then fades for
  // as long again. A later swap replaces the pending timer.
  overlayRemoval_ = TimerSource::current().singleShot(kOverlayFadeMs, this, [this] { fadeOutOverlay(); });
}

void PDFKitView::fadeOutOverlay() {
  if (overlay_->isHidden()) return;
  auto* effect = new QGraphicsOpacityEffect(overlay_);
  overlay_->setGraphicsEffect(effect);
  auto* fade = new QVariantAnimation(this);
  fade->setDuration(kOverlayFadeMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  // The effect is the receiver, so the connection ends with it and the lambda cannot use a deleted
  // effect.
  connect(fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
  connect(fade, &QVariantAnimation::finished, this, [this] {
    overlay_->hide();
    // The label owns the effect, so this deletes it; clearing the pixmap releases the snapshot's
    // memory.
    overlay_->setGraphicsEffect(nullptr);
    overlay_->setPixmap(QPixmap());
  });
  overlayFade_ = fade;
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PDFKitView::handleClick(QPointF viewportPoint) {
  // Feedback is shown even when no document is loaded or the click misses every page.
  playClickFeedback(this, pdfView_->viewport()->mapTo(this, viewportPoint.toPoint()));
  if (!document_) return;
  const double scale = viewerScale();
  // Adding the scroll values turns a viewport point into one in the whole layout: y 50 with the
  // view scrolled by 1200 is 1250.
  const QPointF documentPoint(viewportPoint.x() + pdfView_->horizontalScrollBar()->value(),
                              viewportPoint.y() + pdfView_->verticalScrollBar()->value());
  const std::optional<PdfPagePoint> hit = pdfPageForPoint(pageLayout(), documentPoint, scale);
  if (hit && onSourceClick) onSourceClick(hit->page, hit->point);
}

void PDFKitView::syncScroll(int page, double x, double y) {
  // A request that arrives while an earlier scroll is still running is dropped, not queued.
  if (isSyncScrolling_ || !document_ || page < 0 || page >= document_->pageCount()) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const double scale = std::max(viewerScale(), 0.01);
  const QPointF target = pdfDocumentPoint(pageLayout(), page, QPointF(x, y), scale);
  QScrollBar* h = pdfView_->horizontalScrollBar();
  QScrollBar* v = pdfView_->verticalScrollBar();
  const QRectF visible(h->value(), v->value(), pdfView_->viewport()->width(), pdfView_->viewport()->height());
  // The visible area is widened by 8 pixels on each side, so a target just past the edge does not
  // move the view.
  if (visible.adjusted(-kSyncMargin, -kSyncMargin, kSyncMargin, kSyncMargin).contains(target)) return;
  // Centre the point in the view.
  const QPoint from(h->value(), v->value());
  // A target at y 2000 in a view 600 high scrolls to 1700; near the ends of the document the range
  // limits win and the point is off centre.
  const QPoint to(std::clamp(int(target.x() - visible.width() / 2), h->minimum(), h->maximum()),
                  std::clamp(int(target.y() - visible.height() / 2), v->minimum(), v->maximum()));
  isSyncScrolling_ = true;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kSyncScrollMs);
  animation->setStartValue(QPointF(from));
  animation->setEndValue(QPointF(to));
  connect(animation, &QVariantAnimation::valueChanged, this, [h, v](const QVariant& value) {
    const QPointF p = value.toPointF();
    h->setValue(qRound(p.x()));
    v->setValue(qRound(p.y()));
  });
  connect(animation, &QVariantAnimation::finished, this, [this] { isSyncScrolling_ = false; });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

std::optional<double> PDFKitView::visibleCentreFraction() const {
  const QScrollBar* v = pdfView_->verticalScrollBar();
  // The scroll range leaves out one page step, so adding it gives the full height. With maximum
  // 1400, page step 600 and value 700, the centre is 1000 of 2000, a fraction of 0.5.
  const double height = v->maximum() + v->pageStep();
  if (!document_ || height <= 1) return std::nullopt;
  return (v->value() + v->pageStep() / 2.0) / height;
}

void PDFKitView::restoreSavedScrollFraction() {
  if (!sync_ || !sync_->savedScrollFraction) return;
  QScrollBar* v = pdfView_->verticalScrollBar();
  const double height = v->maximum() + v->pageStep();
  const double visible = v->pageStep();
  // Nothing to restore when the whole document fits in the view or the layout has no usable height
  // yet.
  if (!(height > 1 && visible > 1 && visible < height)) return;
  // The reverse of visibleCentreFraction(): 0.5 of 2000 less half of 600 gives 700. The clamp
  // keeps fractions near 0 or 1 within the range.
  const double y = *sync_->savedScrollFraction * height - visible * 0.5;
  v->setValue(int(std::clamp(y, 0.0, height - visible)));
}
