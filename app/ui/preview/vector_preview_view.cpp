/*
 * Feeds a scrolling page column from a compiled PDF: updateView copies the PDF's page sizes into
 * pages_, the base class lays them out and asks back for page views, and assignPage gives each one
 * its page to draw. Finished bitmaps go into cache_ under page and generation, and makePageView
 * shows a kept one first. Zoom, fit-lock and pinch decisions are passed to rules_, with Ctrl+wheel
 * turns presented to it as a pinch.
 */
#include "ui/preview/vector_preview_view.h"

#include <QPdfDocument>
#include <QWheelEvent>

#include "core/compile/preview_perf_log.h"
#include "core/compile/uptime.h"
#include "core/preview/preview_state.h"
#include "core/preview/preview_visible_area.h"
#include "core/preview/smooth_preview_geometry.h"
#include "core/shell/timer_source.h"
#include "render/compile/runel_render_document.h"

VectorPreviewView::VectorPreviewView(PreviewState* state, PreviewSyncController* sync, QWidget* parent)
    : DisplayListPreviewView(state, sync, parent) {
  setDocument(&pages_);
  rules_.refreshVisible = [this](bool force) { updateVisiblePages(force); };
}

VectorPreviewView::~VectorPreviewView() = default;

void VectorPreviewView::setRenderDocument(const RunelRenderDocument* document) { renderDocument_ = document; }

quint64 VectorPreviewView::documentGeneration() const { return renderDocument_ ? renderDocument_->generation() : 0; }

void VectorPreviewView::setScrollToPage(qsizetype page, int trigger) {
  scrollToPage_ = page;
  scrollToPageTrigger_ = trigger;
}

void VectorPreviewView::updateView() {
  const quint64 generation = documentGeneration();
  // Without a document the last page list stays. pagesGeneration_ starts at 0, so a document still
  // at generation 0 brings no pages in.
  if (generation != pagesGeneration_ && renderDocument_) {
    pagesGeneration_ = generation;
    QList<DisplayPage> pages;
    pages.reserve(renderDocument_->pageSizes().size());
    // The generation serves as each page's revision, so a recompile changes every page's revision
    // even where its size stays the same.
    for (const QSizeF& size : renderDocument_->pageSizes()) pages.append({size, generation});
    pages_.update(std::move(pages));
  }
  documentChanged();
  // Runs after documentChanged, so the range check in scrollToPage uses the frames as they are
  // then. The trigger is used up even if the page turns out not to exist.
  if (scrollToPageTrigger_ != lastScrollToPageTrigger_) {
    lastScrollToPageTrigger_ = scrollToPageTrigger_;
    scrollToPage(scrollToPage_);
  }
}

void VectorPreviewView::scrollToPage(qsizetype page) {
  if (page < 0 || page >= pageFrames().size()) return;
  endScrollLock();
  const QRectF visible = visibleRect();
  setOrigin(QPointF(visible.left(),
                    revealPageTop(pageFrames()[page].top(), visible.height(), area().documentSize().height())));
  updateVisiblePages();
}

DisplayListPageView* VectorPreviewView::makePageView(qsizetype index) {
  auto* view = new VectorPageView;
  view->pageIndex = index;
  // The callback is kept by the page's content view, so it holds a guarded pointer and does
  // nothing once this view is gone.
  QPointer<VectorPreviewView> self(this);
  view->content()->onRendered = [self, index](const QImage& image, double scale) {
    if (self) self->storeBitmap(image, index, scale);
  };
  // Looked up under the current generation, the same key storeBitmap writes with.
  if (const PageBitmapCache::Entry* kept = cache_.find(index, documentGeneration()))
    view->content()->setImage(kept->image.value<QImage>(), kept->scale);
  return view;
}

void VectorPreviewView::storeBitmap(const QImage& image, qsizetype page, double scale) {
  cache_.store(page, documentGeneration(), QVariant::fromValue(image), scale);
}

double VectorPreviewView::targetRenderScale(double deviceScale, double magnification) const {
  return vectorRenderScale(deviceScale, magnification);
}

void VectorPreviewView::generationChanged() {
  if (!renderDocument_) return;
  const quint64 generation = renderDocument_->generation();
  previewPerfLog(u"published→updateNSView", [generation] { return previewTiming::published(generation); },
                 uptimeMs() - renderDocument_->lastUpdateAtMs());
  if (!rules_.dropFitLockIfPageSizeChanged(renderDocument_->pageSizes(), state().isFitLocked())) return;
  setFitLocked(false);
  // Our own write is no change the view acts on; once it has landed, the suppression it needed ends.
  QPointer<VectorPreviewView> self(this);
  // Queued, so rules_ hears of the unlocking only after the current call has returned to the event
  // loop. If the lock was switched on again meanwhile, the call is skipped.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && !self->state().isFitLocked()) self->rules_.fitLockChanged(true, false);
      },
      Qt::QueuedConnection);
}

bool VectorPreviewView::needsRender(double current, double target, bool isNew, bool force) const {
  return vectorNeedsRender(current, target, isNew, rules_.isLiveMagnifying(), force);
}

void VectorPreviewView::assignPage(DisplayListPageView* view, qsizetype index) {
  // With no document the null pointer goes on to setPage, which cancels the render and clears the
  // image.
  std::shared_ptr<QPdfDocument> pdf = renderDocument_ ? renderDocument_->pdf() : nullptr;
  static_cast<VectorPageView*>(view)->content()->setPage(std::move(pdf), int(index));
}

bool VectorPreviewView::fitLockChanged(bool last, bool locked) { return rules_.fitLockChanged(last, locked); }

bool VectorPreviewView::mayRefit() const { return !rules_.refitSuppressed(); }

bool VectorPreviewView::acceptsZoomFromBinding(double scaleFactor) {
  return rules_.acceptsBindingZoom(scaleFactor, area().magnification());
}

void VectorPreviewView::scalePublished(double scale) { rules_.scalePushed(scale); }

void VectorPreviewView::magnifyStarted() { rules_.magnifyStarted(); }

void VectorPreviewView::magnifyMoved() { rules_.magnifyMoved(area().magnification()); }

void VectorPreviewView::magnifyEnded() {
  rules_.magnifyEnded();
  // Drops a wheel timer still waiting, so it cannot end a later pinch early.
  wheelEnd_.reset();
}

void VectorPreviewView::perfLog(QStringView label, const std::function<QString()>& detail, double ms) {
  previewPerfLog(label, detail, ms);
}

void VectorPreviewView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return DisplayListPreviewView::wheelEvent(event);
  // A standard wheel notch is 120 units, so a delta of 240 gives 2 notches and -60 gives -0.5. A
  // Ctrl turn with no vertical part zooms nothing but is still accepted.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) {
    // The wheel has no end of its own: a run of turns is one pinch until it rests.
    if (!isLiveMagnifying()) willStartMagnify();
    magnifyBy(gestureZoomFactor(notches), event->position());
    // Assigning the new timer destroys the previous one, so each turn restarts the wait.
    wheelEnd_ = TimerSource::current().singleShot(VectorPreviewRules::kMagnifySettleMs, this, [this] {
      // The timer is running this very callback, so it is released and deleted later. It also
      // leaves wheelEnd_ empty before didEndMagnify, whose reset in magnifyEnded would otherwise
      // delete it here.
      wheelEnd_.release()->deleteLater();
      if (isLiveMagnifying()) didEndMagnify();
    });
  }
  event->accept();
}
