#include "ui/preview/smooth_preview_view.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWindow>
#include <cmath>

#include "core/compile/display_list_document.h"
#include "core/compile/uptime.h"
#include "core/preview/preview_text_store.h"
#include "core/preview/selection_copy.h"
#include "core/preview/smooth_preview_geometry.h"
#include "core/shell/timer_source.h"

namespace {

constexpr double kNearViewport = 400;  // points above and below the viewport that keep page views

// The column of pages: paints the page cards' shadows behind the page views.
class SmoothDocumentView : public QWidget {
public:
  SmoothDocumentView(QWidget* parent, const QMap<qsizetype, SmoothPageView*>& pages)
      : QWidget(parent), pages_(pages) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // A soft shadow 2 points below each card, fading over 8.
    for (const SmoothPageView* page : pages_) {
      const QRectF card = QRectF(page->geometry()).translated(0, 2);
      for (int ring = 8; ring >= 1; ring -= 2) {
        painter.setBrush(QColor(0, 0, 0, 6));
        painter.drawRoundedRect(card.adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0), ring / 2.0,
                                ring / 2.0);
      }
    }
  }

private:
  const QMap<qsizetype, SmoothPageView*>& pages_;
};

}  // namespace

SmoothPreviewView::SmoothPreviewView(QWidget* parent)
    : QScrollArea(parent), textStore_(std::make_unique<PreviewTextStore>()) {
  documentView_ = new SmoothDocumentView(this, pageViews_);
  documentView_->resize(12, 6);
  setWidget(documentView_);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::StrongFocus);
  // The preview's background: the dark card colour in a dark palette, white otherwise.
  QPalette background = viewport()->palette();
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  background.setColor(QPalette::Window, dark ? QColor(33, 34, 46) : QColor(Qt::white));
  viewport()->setPalette(background);
  viewport()->setAutoFillBackground(true);
  documentView_->setAutoFillBackground(false);
  setUrlOpener({});
}

SmoothPreviewView::~SmoothPreviewView() = default;

void SmoothPreviewView::setUrlOpener(std::function<void(const QUrl&)> opener) {
  openUrl_ = opener ? std::move(opener) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void SmoothPreviewView::setDocument(const DisplayListDocument* document) { document_ = document; }

void SmoothPreviewView::setScrollToPage(qsizetype page, int trigger) {
  scrollToPage_ = page;
  scrollToPageTrigger_ = trigger;
}

void SmoothPreviewView::updateView() {
  const quint64 generation = document_ ? document_->generation() : 0;
  if (generation != lastGeneration_) {
    lastGeneration_ = generation;
    layoutPages();
    updateVisiblePages();
  }
  if (scrollToPageTrigger_ != lastScrollToPageTrigger_) {
    lastScrollToPageTrigger_ = scrollToPageTrigger_;
    revealPage(scrollToPage_);
  }
}

void SmoothPreviewView::layoutPages() {
  const PreviewLayout layout = layoutPreviewPages(document_ ? document_->pageSizes() : QList<QSizeF>());
  pageFrames_ = layout.frames;
  documentSize_ = layout.documentSize;
  documentView_->resize(std::max(1, int(std::ceil(documentSize_.width() * magnification_))),
                        std::max(1, int(std::ceil(documentSize_.height() * magnification_))));
}

void SmoothPreviewView::setMagnification(double magnification) {
  const double m = std::clamp(std::isfinite(magnification) ? magnification : 1.0, 0.1, 10.0);
  if (m == magnification_) return;
  const QRectF before = visibleDocumentRect();
  magnification_ = m;
  layoutPages();
  // The point at the viewport's centre stays there.
  const QPointF centre = before.center();
  scrollToOrigin({centre.x() - viewport()->width() / (2 * m), centre.y() - viewport()->height() / (2 * m)});
  updateVisiblePages();
}

QRectF SmoothPreviewView::visibleDocumentRect() const {
  const QPoint origin = documentView_->mapFrom(viewport(), QPoint(0, 0));
  const QRectF shown = QRectF(origin, QSizeF(viewport()->size())) & QRectF(documentView_->rect());
  return QRectF(shown.topLeft() / magnification_, shown.size() / magnification_);
}

double SmoothPreviewView::backingScale() const {
  const QWindow* handle = window()->windowHandle();
  return handle && isVisible() ? handle->devicePixelRatio() : 2.0;
}

quint64 SmoothPreviewView::pageRevision(qsizetype page) const {
  if (!document_ || page < 0 || page >= document_->pages().size()) return ~quint64(0);
  return document_->pages()[page].revision;
}

void SmoothPreviewView::scrollToOrigin(QPointF origin) {
  horizontalScrollBar()->setValue(int(std::lround(origin.x() * magnification_)));
  verticalScrollBar()->setValue(int(std::lround(origin.y() * magnification_)));
}

SmoothPageView* SmoothPreviewView::pageView(qsizetype page) {
  if (SmoothPageView* existing = pageViews_.value(page)) return existing;
  auto* view = new SmoothPageView(documentView_);
  view->pageIndex = page;
  view->pageSizePoints = document_->pageSizes().value(page);
  view->onSourceClick = [this](qsizetype index, QPointF point) {
    if (onSourceClick) onSourceClick(index, point);
  };
  view->setInteraction(this, this);
  // Prefetched, so that the model is usually there when the pointer arrives.
  textStore_->load(page, pageRevision(page));
  pageViews_.insert(page, view);
  view->show();
  view->updateSelectionOverlay();
  return view;
}

void SmoothPreviewView::updateVisiblePages() {
  const quint64 generation = document_ ? document_->generation() : 0;
  if (generation != lastTextGeneration_) {
    lastTextGeneration_ = generation;
    textStore_->clearCache();
    clearSelection();
  }
  const qsizetype pages = document_ ? std::min(pageFrames_.size(), document_->pageSizes().size()) : 0;
  const QRectF visible = visibleDocumentRect();
  const QRectF range = visible.adjusted(0, -kNearViewport, 0, kNearViewport);
  for (auto it = pageViews_.begin(); it != pageViews_.end();) {
    if (it.key() < pages && pageFrames_[it.key()].intersects(range)) {
      ++it;
      continue;
    }
    it.value()->content()->cancelRender();
    delete it.value();
    it = pageViews_.erase(it);
  }
  if (pages == 0) return;
  const double target = smoothRenderScale(backingScale(), magnification_);
  const double snap = std::max(0.01, backingScale() * magnification_);
  const auto shown = pagesInRange(pageFrames_, range);
  if (shown.isEmpty()) return;
  // Frames beyond the document's pages wait for the next layout.
  for (qsizetype i = shown.first; i <= std::min(shown.last, pages - 1); ++i) {
    const QRectF& frame = pageFrames_[i];
    if (!frame.intersects(range) && !frame.isEmpty()) continue;
    const bool isNew = !pageViews_.contains(i);
    SmoothPageView* view = pageView(i);
    // Origins on whole device pixels; widgets then take the nearest whole logical pixel.
    const QPointF origin(snapToDevicePixels(frame.x(), snap), snapToDevicePixels(frame.y(), snap));
    view->setGeometry(QRectF(origin * magnification_, frame.size() * magnification_).toRect());
    view->pageSizePoints = document_->pageSizes()[i];
    SmoothPageContentView* content = view->content();
    content->pagePoints = view->pageSizePoints;
    bool render = false;
    if (needsRerender(content->renderScale, target, isNew)) {
      content->renderScale = target;
      render = true;
    }
    const quint64 revision = pageRevision(i);
    if (revision != view->contentRevision) {
      view->contentRevision = revision;
      content->pageIndex = i;
      render = true;
    }
    if (render) content->startRender();
    if (selection_.anchor) view->updateSelectionOverlay();
  }
  documentView_->update();
}

void SmoothPreviewView::revealPage(qsizetype page) {
  if (page < 0 || page >= pageFrames_.size()) return;
  const QRectF visible = visibleDocumentRect();
  const double top = revealPageTop(pageFrames_[page].top(), visible.height(), documentSize_.height());
  verticalScrollBar()->setValue(int(std::lround(top * magnification_)));
  updateVisiblePages();
}

void SmoothPreviewView::syncScroll(qsizetype page, double x, double y) {
  if (page < 0 || page >= pageFrames_.size()) return;
  const QPointF point = pageFrames_[page].topLeft() + QPointF(x, y);
  const std::optional<QPointF> origin = pointRevealOrigin(visibleDocumentRect(), documentSize_, point);
  if (!origin) return;
  scrollToOrigin(*origin);
  updateVisiblePages();
}

void SmoothPreviewView::queueRefresh() {
  if (refreshCoalesced_) return;
  refreshCoalesced_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        refreshCoalesced_ = false;
        updateVisiblePages();
      },
      Qt::QueuedConnection);
}

void SmoothPreviewView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  queueRefresh();
}

void SmoothPreviewView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // X11 reports no end of a live resize: refresh at most every 0.1 s while it lasts and once
  // when the size has settled for 0.12 s.
  const double now = uptimeMs();
  if (now - lastLiveRefreshMs_ > 100) {
    lastLiveRefreshMs_ = now;
    queueRefresh();
  }
  resizeSettle_ = TimerSource::current().singleShot(120, this, [this] { updateVisiblePages(); });
}

// Text interaction.

const PageTextModel* SmoothPreviewView::textModel(qsizetype page) {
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
  QList<QSizeF> sizes = document_ ? document_->pageSizes() : QList<QSizeF>();
  const std::optional<PagePoint> at = documentPointToPage(pageFrames_, sizes, documentPoint);
  if (!at) return;
  const PageTextModel* model = textModel(at->page);
  if (!model) return;
  if (selection_.moveHead(*model, at->page, at->px, at->py)) refreshSelectionOverlays();
}

void SmoothPreviewView::extendSelection(QPointF point) {
  selection_.armedLink.reset();  // a press that moved off is no longer a link click
  if (!selection_.anchor) return;
  moveHead(point / magnification_);
  startDragAutoscroll();
}

bool SmoothPreviewView::endTextInteraction(qsizetype page, double x, double y) {
  dragAutoscrollTimer_.reset();
  const TextRelease release = selection_.release(page, x, y);
  if (release.openUrl) {
    const QUrl url(*release.openUrl, QUrl::StrictMode);
    if (isOpenableUrl(url)) openUrl_(url);
  }
  if (release.scrollTo) syncScroll(release.scrollTo->page, release.scrollTo->px, release.scrollTo->py);
  if (!selection_.anchor) refreshSelectionOverlays();
  return release.consumed;
}

QList<QRectF> SmoothPreviewView::selectionRects(qsizetype page) {
  if (!selection_.hasSelection()) return {};
  const PreviewTextPosition start = selection_.start(), end = selection_.end();
  if (page < start.page || page > end.page) return {};
  const PageTextModel* model = textModel(page);
  if (!model) return {};
  return ::selectionRects(*model, page, start, end);
}

void SmoothPreviewView::copySelection() {
  if (!selection_.hasSelection()) return;
  const QString text = assembleSelectionText(selection_.start(), selection_.end(),
                                             [this](qsizetype page) { return textModel(page); });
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
  for (SmoothPageView* view : std::as_const(pageViews_)) view->updateSelectionOverlay();
}

void SmoothPreviewView::startDragAutoscroll() {
  if (dragAutoscrollTimer_) return;
  dragAutoscrollTimer_ = TimerSource::current().singleShot(16, this, [this] { autoscrollTick(); });
}

void SmoothPreviewView::autoscrollTick() {
  dragAutoscrollTimer_.reset();
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !selection_.anchor) return;
  // About 60 steps a second for as long as the button is held.
  dragAutoscrollTimer_ = TimerSource::current().singleShot(16, this, [this] { autoscrollTick(); });
  if (!window()->windowHandle()) return;
  const auto mouse = [this] {
    return QPointF(documentView_->mapFromGlobal(QCursor::pos())) / magnification_;
  };
  const QRectF visible = visibleDocumentRect();
  const QPointF step = autoscrollStep(mouse(), visible);
  if (!step.isNull()) scrollToOrigin(autoscrollOrigin(visible, step, documentSize_));
  moveHead(mouse());
}

// Keys.

int SmoothPreviewView::selectionKey(const QKeyEvent* event) const {
  if (!selection_.hasSelection()) return 0;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) return 2;
  if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_C) return 1;
  return 0;
}

bool SmoothPreviewView::event(QEvent* event) {
  // Ctrl+C and Escape are ours while a selection exists, before any window shortcut.
  if (event->type() == QEvent::ShortcutOverride && selectionKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QScrollArea::event(event);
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
      QScrollArea::keyPressEvent(event);
  }
}
