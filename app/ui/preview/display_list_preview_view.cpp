/*
 * Shows a compiled document as a zoomable, scrollable column of page cards, creating and rendering
 * page widgets for pages near the viewport. Requests come in through apply(), which compares the
 * document generation, fit lock, fit trigger and scale factor with the values last handled and
 * starts a layout, fit or zoom where they differ. Scrolling, zooming and animation ticks change
 * the shared visible area, whose signals lead to visibleAreaChanged(): scroll bars and page views
 * move at once, then handleBoundsChange() decides when pages are rendered again. Flags and pending
 * counters let the view tell its own writes to the shared state from outside requests, so they
 * must be set before the change they cover.
 */
#include "ui/preview/display_list_preview_view.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/compile/display_list_document.h"
#include "core/compile/uptime.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_geometry.h"
#include "core/preview/preview_state.h"
#include "core/preview/vector_preview_rules.h"
#include "core/shell/timer_source.h"
#include "ui/preview/display_list_page_view.h"
#include "ui/preview/preview_background.h"

namespace {

constexpr int kFitMs = 250;
constexpr int kZoomMs = 160;
constexpr int kSyncMs = 250;
// Seconds, because these two are compared with now(); the constants ending in Ms go to animations
// and the resize timer. The first limits how long a saved scroll place is reapplied, the second
// spaces out page refreshes during a zoom gesture.
constexpr double kScrollLockSeconds = 0.8;
constexpr double kLiveRefreshSeconds = 0.12;
constexpr int kResizeSettleMs = 120;

// Built on first use and shared by the zoom and scroll animations. The curve is symmetric, so half
// the time gives half the distance: a zoom from 1 to 2 is at 1.5 midway.
const QEasingCurve& easeInEaseOut() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  return curve;
}

// Scroll bars count in whole pixels of int range.
int pixels(double value) { return int(std::clamp(std::round(value), 0.0, double(INT_MAX / 2))); }

}  // namespace

// `state` must not be null, since the initializers read its visible area and keep a reference to
// it. Construction lays nothing out; that waits for the first apply().
DisplayListPreviewView::DisplayListPreviewView(PreviewState* state, PreviewSyncController* sync, QWidget* parent)
    : QAbstractScrollArea(parent),
      state_(state),
      area_(state->visibleArea()),
      sync_(sync),
      clock_([] { return uptimeMs() / 1000; }) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Qt then leaves the viewport's background alone, so paintEvent must fill the whole rectangle
  // itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
  // The area gets its starting size and magnification before its signals are connected, so
  // visibleAreaChanged() does not run for them.
  area_.setViewportSize(viewport()->size());
  area_.setMagnification(state_->scaleFactor());
  connect(&area_, &PreviewVisibleArea::magnificationChanged, this, &DisplayListPreviewView::visibleAreaChanged);
  connect(&area_, &PreviewVisibleArea::originChanged, this, &DisplayListPreviewView::visibleAreaChanged);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollBarMoved(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollBarMoved(); });
  connect(state_, &PreviewState::scaleFactorChanged, this, [this] { apply(); });
  connect(state_, &PreviewState::fitLockedChanged, this, [this] { apply(); });
  connect(state_, &PreviewState::fitTriggerChanged, this, [this] { apply(); });
  if (sync_) {
    // The controller keeps these callbacks after the view is gone. The guarded pointer then makes
    // a scroll request do nothing and a fraction request return no value.
    QPointer<DisplayListPreviewView> self(this);
    sync_->scroll = [self](int page, QPointF point) {
      if (self) self->syncScroll(page, point);
    };
    sync_->currentScrollFraction = [self]() -> std::optional<double> {
      if (!self) return std::nullopt;
      return self->visibleCentreFraction();
    };
  }
}

DisplayListPreviewView::~DisplayListPreviewView() = default;

// Keeps the pointer without taking ownership. A null document counts as generation 0 with no
// pages.
void DisplayListPreviewView::setDocument(const DisplayListDocument* document) { document_ = document; }

// With an unchanged generation no layout happens; fit and zoom requests are still checked.
void DisplayListPreviewView::documentChanged() { apply(); }

// The widget is returned without a parent; pageViewAt() gives it to the viewport, which then owns
// it.
DisplayListPageView* DisplayListPreviewView::makePageView(qsizetype) { return new DisplayListPageView; }

double DisplayListPreviewView::targetRenderScale(double deviceScale, double magnification) const {
  return displayListRenderScale(deviceScale, magnification);
}

// The last argument, set after a settled resize, is ignored here: the scales and the newness of
// the view decide. An override can use it.
bool DisplayListPreviewView::needsRender(double current, double target, bool isNew, bool) const {
  return needsRenderAtScale(current, target, isNew);
}

// The index has to be set before the render starts, as it tells the content which page to draw.
void DisplayListPreviewView::assignPage(DisplayListPageView* view, qsizetype index) {
  view->content()->pageIndex = index;
  view->content()->startRender();
}

QVariantAnimation* DisplayListPreviewView::animation() const { return animation_; }

QRectF DisplayListPreviewView::visibleRect() const { return area_.rect(); }

double DisplayListPreviewView::deviceScale() const {
  return hasWindow() ? devicePixelRatioF() : kDefaultDeviceScale;
}

// The top-level widget has no window handle until its native window is created.
bool DisplayListPreviewView::hasWindow() const { return window()->windowHandle() != nullptr; }

// During a zoom this is the end value, not the current one. If a zoom from 1 to 1.5 has reached
// 1.2 and the state already says 1.5, apply() sees no difference and does not start the zoom
// again.
double DisplayListPreviewView::targetMagnification() const {
  return animation_ && isAnimatingZoom_ ? animationTarget_ : area_.magnification();
}

// A new view value: the document's generation, the fit lock, the fit button and the zoom.
void DisplayListPreviewView::apply() {
  // lastGeneration_ starts at the largest quint64, so the first call runs the layout even without
  // a document, whose generation counts as 0.
  const quint64 generation = document_ ? document_->generation() : 0;
  if (generation != lastGeneration_) {
    lastGeneration_ = generation;
    generationChanged();
    double started = uptimeMs();
    // Layout comes before the fit, which needs the new page frames and widest page.
    layoutPages();
    perfLog(
        u"updateNSView.relayout", [this] { return previewTiming::relayout(pageFrames_.size()); },
        uptimeMs() - started);
    started = uptimeMs();
    updateVisiblePages();
    perfLog(u"updateNSView.refreshVisible", {}, uptimeMs() - started);
    // The fit fails while there are no pages, so the flag stays false and a later generation,
    // resize or bounds change tries again. A fit made while hidden is remembered so that
    // handleLayout() can repeat it once the view is visible.
    if (!hasDoneInitialFit_ && fitToWidth(FitMode::initial, false)) {
      hasDoneInitialFit_ = true;
      initialFitWasHidden_ = !isVisible();
    }
    applyScrollLock();
  }
  // A lock this view set itself is not a request from outside.
  if (pendingLockSyncs_ == 0 && state_->isFitLocked() != lastFitLocked_) {
    const bool last = lastFitLocked_;
    // The new value is recorded before fitting, so a nested apply() does not see the same change
    // twice.
    lastFitLocked_ = state_->isFitLocked();
    if (fitLockChanged(last, lastFitLocked_)) fitToWidth(FitMode::animated, false);
  }
  if (state_->fitTrigger() != lastFitTrigger_) {
    lastFitTrigger_ = state_->fitTrigger();
    perfLog(u"updateNSView.fitTrigger", [this] { return previewTiming::fitTrigger(lastFitTrigger_); }, 0);
    fitToWidth(FitMode::animated, true);
  }
  // Four conditions keep the view from answering its own writes: the scale must differ from where
  // the zoom is heading, no queued scale write may be pending, no gesture may be running, and the
  // subclass must accept it.
  if (std::abs(state_->scaleFactor() - targetMagnification()) > 0.001 && pendingScaleSyncs_ == 0 &&
      !isLiveMagnifying_ && acceptsZoomFromBinding(state_->scaleFactor()))
    applyZoom(state_->scaleFactor());
}

void DisplayListPreviewView::layoutPages() {
  PreviewLayout layout = layoutPreviewPages(document_ ? document_->pageSizes() : QList<QSizeF>());
  // An edit rarely changes a page's size; then the cards stay where they are and the viewport,
  // whose shadows cost milliseconds to paint, need not be painted again.
  const bool moved = layout.frames != pageFrames_ || layout.documentSize != area_.documentSize();
  pageFrames_ = std::move(layout.frames);
  area_.setDocumentSize(layout.documentSize);
  widestPage_ = layout.widestPage;
  // Setting the same origin again bounds it to the new document size, and updates the scroll bars
  // if it did not move.
  setOrigin(area_.origin());
  placePageViews();
  if (moved) viewport()->update();
}

void DisplayListPreviewView::updateVisiblePages(bool force) {
  // This comes before the resize check, so the views of an emptied document go away even in the
  // middle of a resize.
  if (pageFrames_.isEmpty()) {
    for (DisplayListPageView* view : std::as_const(pageViews_)) {
      view->content()->cancelRender();
      view->hide();
      view->deleteLater();
    }
    pageViews_.clear();
    return;
  }
  // While the window is being resized, existing views only follow the layout. Creating and
  // rendering pages waits for liveResizeEnded().
  if (inLiveResize_) {
    placePageViews();
    return;
  }
  const QRectF visible = visibleRect();
  const QRectF range = pageViewRange(visible);
  const double target = targetRenderScale(deviceScale(), area_.magnification());
  for (auto it = pageViews_.begin(); it != pageViews_.end();) {
    // The index check drops views of pages that no longer exist: with 3 frames left, a view keyed
    // 5 goes.
    if (it.key() < pageFrames_.size() && pageFrames_[it.key()].intersects(range)) {
      ++it;
      continue;
    }
    // Deleted later: the release can happen inside the view's own click.
    it.value()->content()->cancelRender();
    it.value()->hide();
    it.value()->deleteLater();
    it = pageViews_.erase(it);
  }
  const PageRange pages = pagesInRange(pageFrames_, range);
  // Until the next layout the document may hold fewer pages than there are frames.
  const qsizetype known = document_ ? document_->pageSizes().size() : 0;
  for (qsizetype i = pages.first; i <= pages.last && i < known; ++i) {
    if (!pageFrames_[i].intersects(range)) continue;
    const bool isNew = !pageViews_.contains(i);
    DisplayListPageView* view = pageViewAt(i);
    view->setGeometry(viewRect(pageFrames_[i]).toRect());
    view->setPageSizePoints(pageFrames_[i].size());
    PageContentView* content = view->content();
    // The scale is stored before the render starts and before assignPage() below, so both work at
    // the new scale.
    if (needsRender(content->renderScale, target, isNew, force)) {
      content->renderScale = target;
      content->startRender();
    }
    // A page that has a size but no content entry yet gets the largest quint64 as its revision.
    // When its entry arrives the revision differs and the page is assigned again.
    const quint64 revision =
        i < document_->pages().size() ? document_->pages()[i].revision : std::numeric_limits<quint64>::max();
    if (revision != view->contentRevision) {
      view->contentRevision = revision;
      assignPage(view, i);
    }
  }
  updateCurrentPage(visible);
}

DisplayListPageView* DisplayListPreviewView::pageViewAt(qsizetype index) {
  if (DisplayListPageView* view = pageViews_.value(index)) return view;
  DisplayListPageView* view = makePageView(index);
  view->pageIndex = index;
  // The handler is looked up at the time of the click, so onSourceClick may be set or replaced
  // after the page view was made.
  QPointer<DisplayListPreviewView> self(this);
  view->onSourceClick = [self](qsizetype page, QPointF point) {
    if (self && self->onSourceClick) self->onSourceClick(page, point);
  };
  view->setParent(viewport());
  // A click on a page focuses the preview, for the zoom keys; a pinch over it zooms the preview.
  view->setFocusPolicy(Qt::ClickFocus);
  view->setFocusProxy(this);
  // Native gestures over a page go to the page widget; the filter passes them to eventFilter(),
  // which zooms the whole preview.
  view->installEventFilter(this);
  view->setGeometry(viewRect(pageFrames_[index]).toRect());
  view->setPageSizePoints(pageFrames_[index].size());
  view->show();
  pageViews_.insert(index, view);
  return view;
}

void DisplayListPreviewView::updateCurrentPage(const QRectF& visible) {
  const qsizetype page = currentPageIndex(pageFrames_, visible);
  // A negative index means no page is current; the state then keeps its last value.
  if (page < 0 || page == state_->currentPageIndex()) return;
  // The write is queued, so handlers of the page change run after the present update has finished.
  QMetaObject::invokeMethod(this, [this, page] { state_->setCurrentPageIndex(int(page)); }, Qt::QueuedConnection);
}

std::optional<double> DisplayListPreviewView::fitScale() const {
  if (pageFrames_.isEmpty()) return std::nullopt;
  // The leading :: picks the free function; without it the name would find this member, which
  // takes no arguments.
  return ::fitScale(area_.viewportSize().width(), widestPage_);
}

// Returns false only when there are no pages to fit. With `toggle`, set for the fit trigger, a
// preview already at the fit scale just flips its lock, while one at another scale is locked and
// then fitted.
bool DisplayListPreviewView::fitToWidth(FitMode mode, bool toggle) {
  const std::optional<double> scale = fitScale();
  if (!scale) {
    perfLog(u"applyFit.noFit", {}, 0);
    return false;
  }
  perfLog(
      u"applyFit",
      [&] {
        return previewTiming::applyFit(*scale, area_.magnification(), mode == FitMode::animated, toggle,
                                       state_->isFitLocked());
      },
      0);
  if (toggle) {
    if (std::abs(state_->scaleFactor() - *scale) < 0.001) {
      setFitLocked(!state_->isFitLocked());
      return true;
    }
    setFitLocked(true);
  }
  // The initial fit jumps and goes to the top of the document; the other mode animates around the
  // current centre.
  if (mode == FitMode::initial) {
    stopAnimation();
    setMagnification(*scale, std::nullopt);
    setOrigin(QPointF(0, 0));
    updateVisiblePages();
  } else {
    animateMagnification(*scale, kFitMs);
  }
  syncScrollBars();
  pushScaleToBinding(*scale);
  return true;
}

void DisplayListPreviewView::refitToWidth() {
  const std::optional<double> scale = fitScale();
  if (!scale) return;
  perfLog(
      u"refitToWidth",
      [&] { return previewTiming::refitToWidth(*scale, area_.magnification(), viewport()->width(), widestPage_); }, 0);
  stopAnimation();
  // The centre of the view is read before the scale changes and stays in place, so a resize does
  // not lose the reader's spot.
  setMagnification(*scale, visibleRect().center());
  syncScrollBars();
  updateVisiblePages();
  pushScaleToBinding(*scale);
}

void DisplayListPreviewView::applyZoom(double scale) {
  perfLog(u"setMagnification", [&] { return previewTiming::setMagnification(scale, area_.magnification()); }, 0);
  // The animation starts first, so that targetMagnification() already gives the new scale when the
  // lock and scale are published.
  animateMagnification(clampMagnification(scale), kZoomMs);
  setFitLocked(false);
  pushScaleToBinding(clampMagnification(scale));
}

void DisplayListPreviewView::setFitLocked(bool locked) {
  if (locked == state_->isFitLocked()) return;
  // Recorded at once although the state changes later: when the queued write triggers apply(), the
  // lock matches and no fit starts. The counter covers the time between, and counts because
  // several writes can be queued together.
  lastFitLocked_ = locked;
  ++pendingLockSyncs_;
  QMetaObject::invokeMethod(
      this,
      [this, locked] {
        --pendingLockSyncs_;
        state_->setFitLocked(locked);
      },
      Qt::QueuedConnection);
}

void DisplayListPreviewView::pushScaleToBinding(double scale) {
  // Called even if the state already holds this scale, so a subclass hears of each publication.
  scalePublished(scale);
  if (std::abs(state_->scaleFactor() - scale) <= 0.001) return;
  ++pendingScaleSyncs_;
  QMetaObject::invokeMethod(
      this,
      [this, scale] {
        state_->setScaleFactor(scale);
        // The counter drops one event loop step after the write. An apply() run by the scale's
        // change signal still finds it above zero and does not take the value for an outside zoom.
        QMetaObject::invokeMethod(this, [this] { --pendingScaleSyncs_; }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void DisplayListPreviewView::handleLayout() {
  // Returning here leaves lastViewportWidth_ as it was, so after a gesture the next layout still
  // compares with the width from before it.
  if (isLiveMagnifying_ || pageFrames_.isEmpty()) return;
  const double width = viewport()->width();
  perfLog(
      u"layoutChanged",
      [&] {
        return previewTiming::layoutChanged(state_->isFitLocked(), !mayRefit(), width, lastViewportWidth_,
                                            hasDoneInitialFit_);
      },
      0);
  if (initialFitWasHidden_ && isVisible()) {
    // A fit made before the view had its size fitted a width nobody saw: fit from the top again.
    initialFitWasHidden_ = false;
    if (state_->isFitLocked() && mayRefit()) fitToWidth(FitMode::initial, false);
  } else if (hasDoneInitialFit_) {
    // Changes of up to half a pixel do not refit: from 800 to 800.4 nothing happens, from 800 to
    // 801 it does.
    if (state_->isFitLocked() && mayRefit() && std::abs(width - lastViewportWidth_) > 0.5) refitToWidth();
  } else if (fitToWidth(FitMode::initial, false)) {
    hasDoneInitialFit_ = true;
  }
  applyScrollLock();
  lastViewportWidth_ = width;
}

// Scrolling, zooming and resizing all end here.
void DisplayListPreviewView::handleBoundsChange() {
  // A fit or scroll made below changes the visible area and would come back here through its
  // signals.
  if (inBoundsChange_) return;
  inBoundsChange_ = true;
  if (isLiveMagnifying_) {
    // Written directly, so the state follows the gesture. The resulting apply() does not zoom,
    // because isLiveMagnifying_ is set.
    if (std::abs(state_->scaleFactor() - area_.magnification()) > 0.0001) state_->setScaleFactor(area_.magnification());
    // Between refreshes the existing bitmaps are just scaled with their views; at most one refresh
    // runs per 0.12 s.
    if (now() - lastLiveRefresh_ > kLiveRefreshSeconds) {
      lastLiveRefresh_ = now();
      updateVisiblePages();
    }
    magnifyMoved();
  } else if (isAnimatingZoom_) {
    // The animation's end refreshes.
  } else if (!hasDoneInitialFit_ && fitToWidth(FitMode::initial, false)) {
    hasDoneInitialFit_ = true;
    applyScrollLock();
  } else if (!refreshCoalesced_) {
    // Many moves within one event loop pass share a single queued refresh. The flag is cleared
    // before the refresh so that moves made by it can queue another.
    refreshCoalesced_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          refreshCoalesced_ = false;
          updateVisiblePages();
          applyScrollLock();
        },
        Qt::QueuedConnection);
  }
  inBoundsChange_ = false;
}

// Holds the saved scroll place while early layouts and fits change the document's size. The saved
// fraction is read once, on the first call, which also starts the 0.8 s limit; a manual scroll or
// zoom ends it sooner.
void DisplayListPreviewView::applyScrollLock() {
  if (!didInitScrollLock_) {
    didInitScrollLock_ = true;
    scrollLockFraction_ = sync_ ? sync_->savedScrollFraction : std::nullopt;
    scrollLockDeadline_ = now() + kScrollLockSeconds;
  }
  if (!scrollLockFraction_ || isApplyingScrollLock_) return;
  if (now() > scrollLockDeadline_) {
    scrollLockFraction_.reset();
    return;
  }
  const QRectF visible = visibleRect();
  const std::optional<double> y = scrollLockOriginY(*scrollLockFraction_, area_.documentSize().height(), visible);
  if (!y) return;
  // Setting the origin can lead back here through the bounds change, and the flag stops that
  // recursion.
  isApplyingScrollLock_ = true;
  setOrigin(QPointF(visible.left(), *y));
  updateVisiblePages();
  isApplyingScrollLock_ = false;
}

void DisplayListPreviewView::saveScrollFraction() {
  if (!sync_) return;
  // Without a window there is no fraction, and the place saved earlier is kept.
  if (const std::optional<double> fraction = visibleCentreFraction()) sync_->savedScrollFraction = fraction;
}

std::optional<double> DisplayListPreviewView::visibleCentreFraction() const {
  if (!hasWindow()) return std::nullopt;
  return centreFraction(visibleRect(), area_.documentSize().height());
}

void DisplayListPreviewView::syncScroll(qsizetype page, QPointF point) {
  // A request during a running sync scroll is dropped, not queued. The page number comes from
  // outside and may be beyond the pages laid out now.
  if (isSyncScrolling_ || page < 0 || page >= pageFrames_.size()) return;
  if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return;
  const std::optional<QPointF> target = syncScrollOrigin(pageFrames_[page], point, visibleRect(), area_.documentSize());
  if (!target) return;
  isSyncScrolling_ = true;
  animateOrigin(*target, kSyncMs);
}

void DisplayListPreviewView::willStartMagnify() {
  isLiveMagnifying_ = true;
  magnifyStarted();
  setFitLocked(false);
}

void DisplayListPreviewView::magnifyBy(double factor, QPointF viewportPoint) {
  // Written as a negation so that NaN is refused along with zero and negative factors; infinity is
  // caught by the second test.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  // Otherwise the next animation tick would overwrite the gesture's magnification.
  stopAnimation();
  area_.magnifyBy(factor, viewportPoint);
}

void DisplayListPreviewView::didEndMagnify() {
  // Cleared first, so the steps below run as outside a gesture. The zoom was the user's choice, so
  // the old saved place is dropped and the new one stored.
  isLiveMagnifying_ = false;
  magnifyEnded();
  updateVisiblePages();
  pushScaleToBinding(area_.magnification());
  scrollLockFraction_.reset();
  saveScrollFraction();
}

void DisplayListPreviewView::liveResizeEnded() {
  resizeSettle_.reset();
  // Must be cleared before the update, which would otherwise only move the views and return.
  inLiveResize_ = false;
  updateVisiblePages(true);
}

// The platform layer.

void DisplayListPreviewView::setOrigin(QPointF origin) {
  // A move reaches visibleAreaChanged; a document of another size still needs its scroll bars.
  if (!area_.setOrigin(origin)) syncScrollBars();
}

void DisplayListPreviewView::setMagnification(double magnification, std::optional<QPointF> fixed) {
  area_.setMagnification(magnification, fixed);
}

// Views and scroll bars are moved immediately so the picture follows each step; the costlier
// choice of what to render is left to the last call.
void DisplayListPreviewView::visibleAreaChanged() {
  syncScrollBars();
  placePageViews();
  viewport()->update();
  handleBoundsChange();
}

// Leaves the magnification and origin where the last tick put them and refreshes nothing; that is
// up to the caller. It clears the flags that the finished handler would have cleared.
void DisplayListPreviewView::stopAnimation() {
  if (!animation_) return;
  QVariantAnimation* running = animation_;
  animation_ = nullptr;
  running->stop();  // its finished handler does not run for a stop
  running->deleteLater();
  isAnimatingZoom_ = false;
  isSyncScrolling_ = false;
}

void DisplayListPreviewView::animateMagnification(double to, int ms) {
  // Stopping first makes the new zoom start from the value the old one had reached.
  stopAnimation();
  if (to == area_.magnification()) {
    // Nothing to animate; an animation would only hold refreshes back for its duration.
    updateVisiblePages();
    return;
  }
  const double from = area_.magnification();
  // The viewport's centre stays in place, as it would on the platform's animator.
  const QPointF fixed = visibleRect().center();
  // While set, ticks skip the page refresh in handleBoundsChange(), so existing bitmaps are
  // stretched until the end.
  isAnimatingZoom_ = true;
  animationTarget_ = to;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(ms);
  animation->setEasingCurve(easeInEaseOut());
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this, [this, from, to, fixed](const QVariant& t) {
    setMagnification(from + (to - from) * t.toDouble(), fixed);
  });
  connect(animation, &QVariantAnimation::finished, this, [this, animation, to, fixed] {
    // Sets the exact end value while the zoom flag is still on, then clears the flag and refreshes
    // once at the final scale.
    setMagnification(to, fixed);
    animation_ = nullptr;
    animation->deleteLater();
    isAnimatingZoom_ = false;
    updateVisiblePages();
  });
  animation_ = animation;
  animation->start();
}

void DisplayListPreviewView::animateOrigin(QPointF to, int ms) {
  stopAnimation();
  // Set again because stopAnimation() clears it when it replaces a running animation. Unlike zoom
  // ticks, scroll ticks reach the coalesced refresh, so pages appear on the way.
  isSyncScrolling_ = true;
  const QPointF from = area_.origin();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(ms);
  animation->setEasingCurve(easeInEaseOut());
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this, from, to](const QVariant& t) { setOrigin(from + (to - from) * t.toDouble()); });
  connect(animation, &QVariantAnimation::finished, this, [this, animation, to] {
    setOrigin(to);
    animation_ = nullptr;
    animation->deleteLater();
    isSyncScrolling_ = false;
    syncScrollBars();
    updateVisiblePages();
  });
  animation_ = animation;
  animation->start();
}

void DisplayListPreviewView::syncScrollBars() {
  // Changing a range or value can emit valueChanged; the flag keeps scrollBarMoved() from taking
  // that for a manual scroll.
  settingScrollBars_ = true;
  const QSize view = viewport()->size();
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const double magnification = area_.magnification();
  const QSizeF document = area_.documentSize();
  // The range is the part that does not fit: 600 points at magnification 2 are 1200 pixels, and an
  // 800 pixel viewport leaves 0 to 400.
  h->setRange(0, std::max(0, pixels(document.width() * magnification) - view.width()));
  v->setRange(0, std::max(0, pixels(document.height() * magnification) - view.height()));
  h->setPageStep(std::max(1, view.width()));
  v->setPageStep(std::max(1, view.height()));
  h->setSingleStep(20);
  v->setSingleStep(20);
  h->setValue(pixels(area_.origin().x() * magnification));
  v->setValue(pixels(area_.origin().y() * magnification));
  settingScrollBars_ = false;
}

// A scroll by hand: it ends the scroll lock and is saved as the place to come back to.
void DisplayListPreviewView::scrollBarMoved() {
  if (settingScrollBars_) return;
  scrollLockFraction_.reset();
  QPointF origin = area_.origin();
  const double magnification = area_.magnification();
  // Bars count scaled pixels and the origin is in document points: 300 at magnification 1.5 is 200
  // points. A bar without a range stays at 0 and says nothing about its axis, so that coordinate
  // is kept.
  if (horizontalScrollBar()->maximum() > 0) origin.setX(horizontalScrollBar()->value() / magnification);
  if (verticalScrollBar()->maximum() > 0) origin.setY(verticalScrollBar()->value() / magnification);
  setOrigin(origin);
  saveScrollFraction();
}

void DisplayListPreviewView::scrollContentsBy(int, int) {
  // Page views are placed from the origin, which scrollBarMoved keeps.
}

QRectF DisplayListPreviewView::viewRect(const QRectF& frame) const {
  // Edges are rounded, not the size, so that gaps stay even.
  const QPointF origin = area_.origin();
  const double magnification = area_.magnification();
  // A frame from y 3 to 6 at magnification 1.5 has its edges at 4.5 and 9, drawn at 5 and 9.
  // Rounding the height of 4.5 instead would end it at 10. Tiny pages keep at least one pixel.
  const QPointF topLeft = (frame.topLeft() - origin) * magnification;
  const QPointF bottomRight = (frame.bottomRight() - origin) * magnification;
  const double left = std::round(topLeft.x()), top = std::round(topLeft.y());
  return QRectF(left, top, std::max(1.0, std::round(bottomRight.x()) - left),
                std::max(1.0, std::round(bottomRight.y()) - top));
}

void DisplayListPreviewView::placePageViews() {
  for (auto it = pageViews_.cbegin(); it != pageViews_.cend(); ++it) {
    // Right after a layout with fewer pages, views without a frame are still in the table until
    // updateVisiblePages() removes them.
    if (it.key() < pageFrames_.size()) it.value()->setGeometry(viewRect(pageFrames_[it.key()]).toRect());
  }
}

void DisplayListPreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), previewBackgroundColor());
  // Every page in view gets its card here, so that a page whose view is still missing shows white.
  const PageRange pages = pagesInRange(pageFrames_, visibleRect().adjusted(-20, -20, 20, 20));
  for (qsizetype i = pages.first; i <= pages.last; ++i) {
    const QRectF card = viewRect(pageFrames_[i]);
    paintPageShadow(painter, card);
    painter.fillRect(card, Qt::white);
  }
}

void DisplayListPreviewView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const QSize size = viewport()->size();
  if (size == lastViewportSize_) return;
  lastViewportSize_ = size;
  area_.setViewportSize(size);
  // The first layout and resizes of a hidden view do not count as live. The flag is set before the
  // layout below, so the refreshes it causes only move views.
  if (sawFirstLayout_ && isVisible()) {
    inLiveResize_ = true;
    // Each new size replaces the timer, so the resize ends once the size has stayed the same for
    // 120 ms.
    resizeSettle_ = TimerSource::current().singleShot(kResizeSettleMs, this, [this] { liveResizeEnded(); });
  }
  sawFirstLayout_ = true;
  setOrigin(area_.origin());
  handleLayout();
  handleBoundsChange();
}

bool DisplayListPreviewView::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
    viewport()->update();
  return QAbstractScrollArea::event(event);
}

bool DisplayListPreviewView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) area_.setViewportSize(viewport()->size());
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (nativeGesture(gesture, gesture->position())) return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool DisplayListPreviewView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::NativeGesture && watched->isWidgetType()) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    // The position is relative to the page view; its parent is the viewport, whose coordinates the
    // zoom expects.
    if (nativeGesture(gesture, static_cast<QWidget*>(watched)->mapToParent(gesture->position()))) return true;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// Where the platform sends pinch gestures (Wayland, macOS trackpads); X11 sends none.
bool DisplayListPreviewView::nativeGesture(QNativeGestureEvent* gesture, QPointF viewportPoint) {
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      willStartMagnify();
      break;
    case Qt::ZoomNativeGesture:
      // A zoom may arrive without a begin event, and the gesture is then started here.
      if (!isLiveMagnifying_) willStartMagnify();
      // The event carries a relative change: 0.05 zooms by 1.05, and -0.1 by 0.9.
      magnifyBy(1 + gesture->value(), viewportPoint);
      break;
    case Qt::EndNativeGesture:
      if (isLiveMagnifying_) didEndMagnify();
      break;
    default:
      return false;
  }
  gesture->accept();
  return true;
}

void DisplayListPreviewView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  // Qt reports 120 units for a usual wheel notch; finer devices send less, so 60 counts as half a
  // notch.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) {
    // Start, zoom and end happen within one event, so the state, pages and saved place are up to
    // date after each wheel step.
    willStartMagnify();
    magnifyBy(gestureZoomFactor(notches), event->position());
    didEndMagnify();
  }
  event->accept();
}

void DisplayListPreviewView::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  const bool in = event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus;
  if (!control || (!in && event->key() != Qt::Key_Minus)) return QAbstractScrollArea::keyPressEvent(event);
  willStartMagnify();
  // Zooming out uses the reciprocal, so one step in and one step out cancel unless a zoom limit is
  // reached. Keys have no pointer position, so the viewport's centre is held.
  magnifyBy(in ? kGestureZoomStep : 1 / kGestureZoomStep, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
  didEndMagnify();
  event->accept();
}
