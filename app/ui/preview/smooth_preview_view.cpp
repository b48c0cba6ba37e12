/*
 * Adds text selection, links and copying to the display-list preview. Page views send their mouse
 * events here; selection_ decides what they mean, and textStore_ supplies each page's text model.
 * Models load on demand, so a query may find none yet; the load's callback then redraws the
 * overlays. During a drag a timer scrolls the view and moves the selection's head even while the
 * mouse is still.
 */
#include "ui/preview/smooth_preview_view.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QUrl>

#include "core/compile/display_list_document.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_text_store.h"
#include "core/preview/selection_copy.h"
#include "core/preview/preview_visible_area.h"
#include "core/preview/smooth_preview_geometry.h"
#include "core/shell/timer_source.h"

SmoothPreviewView::SmoothPreviewView(PreviewState* state, PreviewSyncController* sync, QWidget* parent)
    : DisplayListPreviewView(state, sync, parent), textStore_(std::make_unique<PreviewTextStore>()) {
  // An empty opener selects the desktop's default, so openUrl_ can be called without a test.
  setUrlOpener({});
  if (sync) {
    // The callback stays in the sync controller, so it holds a guarded pointer and does nothing
    // once the view is gone.
    QPointer<SmoothPreviewView> self(this);
    sync->clearTextSelection = [self] {
      if (self) self->clearTextSelection();
    };
  }
}

SmoothPreviewView::~SmoothPreviewView() = default;

void SmoothPreviewView::setUrlOpener(std::function<void(const QUrl&)> opener) {
  openUrl_ = opener ? std::move(opener) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void SmoothPreviewView::setScrollToPage(qsizetype page, int trigger) {
  scrollToPage_ = page;
  scrollToPageTrigger_ = trigger;
}

void SmoothPreviewView::updateView() {
  // Comes first, so that revealPage() works with the page frames of the current document.
  documentChanged();
  if (scrollToPageTrigger_ != lastScrollToPageTrigger_) {
    // The trigger, not the page number, marks a new request, so the same page can be asked for
    // twice. It counts as handled even if the page is out of range.
    lastScrollToPageTrigger_ = scrollToPageTrigger_;
    revealPage(scrollToPage_);
  }
}

void SmoothPreviewView::generationChanged() {
  textStore_->clearCache();
  clearSelection();
}

double SmoothPreviewView::targetRenderScale(double deviceScale, double magnification) const {
  return smoothRenderScale(deviceScale, magnification);
}

quint64 SmoothPreviewView::pageRevision(qsizetype page) const {
  const DisplayListDocument* document = this->document();
  // The highest value stands for a page that doesn't exist, so callers need no separate case.
  if (!document || page < 0 || page >= document->pages().size()) return ~quint64(0);
  return document->pages()[page].revision;
}

QPointF SmoothPreviewView::documentPoint(QPointF viewportPoint) const {
  return area().documentPoint(viewportPoint);
}

DisplayListPageView* SmoothPreviewView::makePageView(qsizetype index) {
  auto* view = new SmoothPageView;
  view->pageIndex = index;
  // The preview is both the interaction and its guard, so a page view that outlives it finds no
  // interaction.
  view->setInteraction(this, this);
  // Prefetched, so that the model is usually there when the pointer arrives.
  textStore_->load(index, pageRevision(index));
  return view;
}

void SmoothPreviewView::revealPage(qsizetype page) {
  if (page < 0 || page >= pageFrames().size()) return;
  const QRectF visible = visibleRect();
  setOrigin(QPointF(visible.left(), revealPageTop(pageFrames()[page].top(), visible.height(), area().documentSize().height())));
  updateVisiblePages();
}

// Text interaction.

const PageTextModel* SmoothPreviewView::textModel(qsizetype page) {
  // The revision is part of the lookup, so a model made for an older state of the page isn't
  // returned. Null means not available yet, and callers must cope with it.
  const quint64 revision = pageRevision(page);
  if (const PageTextModel* model = textStore_->cachedModel(page, revision)) return model;
  QPointer<SmoothPreviewView> guard(this);
  textStore_->load(page, revision, [guard] {
    if (guard) guard->refreshSelectionOverlays();
  });
  return nullptr;
}

bool SmoothPreviewView::hasSelection() const { return selection_.hasSelection(); }

bool SmoothPreviewView::beginTextInteraction(qsizetype page, int clicks, double x, double y) {
  const PageTextModel* model = textModel(page);
  if (!model) return false;
  const bool started = selection_.begin(model, page, clicks, x, y);
  if (!selection_.anchor) dragAutoscrollTimer_.reset();
  refreshSelectionOverlays();
  return started;
}

void SmoothPreviewView::moveHead(QPointF documentPoint) {
  const QList<QSizeF> sizes = document() ? document()->pageSizes() : QList<QSizeF>();
  const std::optional<PagePoint> at = documentPointToPage(pageFrames(), sizes, documentPoint);
  if (!at) return;
  const PageTextModel* model = textModel(at->page);
  // This move is dropped; a later move or autoscroll tick tries again.
  if (!model) return;
  if (selection_.moveHead(*model, at->page, at->px, at->py)) refreshSelectionOverlays();
}

void SmoothPreviewView::extendSelection(QPointF point) {
  selection_.armedLink.reset();  // a press that moved off is no longer a link click
  if (!selection_.anchor) return;
  moveHead(documentPoint(point));
  startDragAutoscroll();
}

bool SmoothPreviewView::endTextInteraction(qsizetype page, double x, double y) {
  dragAutoscrollTimer_.reset();
  const TextRelease release = selection_.release(page, x, y);
  if (release.openUrl) {
    const QUrl url(*release.openUrl, QUrl::StrictMode);
    // Strict parsing makes a malformed address invalid, and isOpenableUrl() must accept the result
    // before the opener is called.
    if (isOpenableUrl(url)) openUrl_(url);
  }
  if (release.scrollTo) syncScroll(release.scrollTo->page, QPointF(release.scrollTo->px, release.scrollTo->py));
  if (!selection_.anchor) refreshSelectionOverlays();
  return release.consumed;
}

QList<QRectF> SmoothPreviewView::selectionRects(qsizetype page) {
  if (!selection_.hasSelection()) return {};
  const PreviewTextPosition start = selection_.start(), end = selection_.end();
  // Returns before textModel(), so pages outside the selection don't start a load: for a selection
  // from page 2 to 4, pages 1 and 5 stop here.
  if (page < start.page || page > end.page) return {};
  const PageTextModel* model = textModel(page);
  if (!model) return {};
  return ::selectionRects(*model, page, start, end);
}

void SmoothPreviewView::copySelection() {
  if (!selection_.hasSelection()) return;
  const QString text = assembleSelectionText(selection_.start(), selection_.end(),
                                             [this](qsizetype page) { return textModel(page); });
  // Leaves the clipboard as it was when there is no text to copy.
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
}

void SmoothPreviewView::copy() { copySelection(); }

void SmoothPreviewView::clearTextSelection() { clearSelection(); }

void SmoothPreviewView::clearSelection() {
  dragAutoscrollTimer_.reset();
  if (selection_.clear()) refreshSelectionOverlays();
}

void SmoothPreviewView::refreshSelectionOverlays() {
  // The cast holds because makePageView() creates only SmoothPageView objects.
  for (DisplayListPageView* view : pageViews()) static_cast<SmoothPageView*>(view)->updateSelectionOverlay();
}

void SmoothPreviewView::startDragAutoscroll() {
  // A running timer is kept, since restarting it on each mouse move would keep putting off the
  // tick.
  if (dragAutoscrollTimer_) return;
  dragAutoscrollTimer_ = TimerSource::current().singleShot(16, this, [this] { autoscrollTick(); });
}

void SmoothPreviewView::autoscrollTick() {
  // The timer has fired; left set, it would make startDragAutoscroll() believe that one is still
  // running.
  dragAutoscrollTimer_.reset();
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !selection_.anchor) return;
  // About 60 steps a second for as long as the button is held.
  dragAutoscrollTimer_ = TimerSource::current().singleShot(16, this, [this] { autoscrollTick(); });
  if (!window()->windowHandle()) return;
  const auto mouse = [this] { return documentPoint(QPointF(viewport()->mapFromGlobal(QCursor::pos()))); };
  const QRectF visible = visibleRect();
  const QPointF step = autoscrollStep(mouse(), visible);
  if (!step.isNull()) setOrigin(autoscrollOrigin(visible, step, area().documentSize()));
  // The mouse is read again after scrolling: the pointer may not have moved, but another part of
  // the document now lies under it, and the head must follow.
  moveHead(mouse());
}

// Keys.

int SmoothPreviewView::selectionKey(const QKeyEvent* event) const {
  if (!selection_.hasSelection()) return 0;
  // Returns 1 for copy, 2 for clear and 0 for neither. The keypad flag is ignored, but other
  // modifiers must match exactly, so Ctrl+Shift+C gives 0.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) return 2;
  if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_C) return 1;
  return 0;
}

bool SmoothPreviewView::event(QEvent* event) {
  // Ctrl+C and Escape are ours while a selection exists, before any window shortcut.
  if (event->type() == QEvent::ShortcutOverride && selectionKey(static_cast<QKeyEvent*>(event))) {
    // Accepting the override makes Qt deliver the key as an ordinary press, which keyPressEvent()
    // then handles.
    event->accept();
    return true;
  }
  return DisplayListPreviewView::event(event);
}

void SmoothPreviewView::keyPressEvent(QKeyEvent* event) {
  switch (selectionKey(event)) {
    case 1:
      copySelection();
      return event->accept();
    case 2:
      clearSelection();
      return event->accept();
    default:
      DisplayListPreviewView::keyPressEvent(event);
  }
}
