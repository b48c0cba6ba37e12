/*
 * Builds each renderer's screen around a PreviewState of its own: the base lays out the toolbar
 * and divider, then the derived constructor makes its view on that state and adds it below. A
 * document arrives through a setDocument overload, which sets the toolbar's page count and then
 * calls the matching hook, where the derived class passes it to its view. A hook that a screen
 * does not override does nothing, so the caller must pick the overload that fits the screen. Page
 * jumps run the other way, from the toolbar's signal to the view.
 */
#include "ui/preview/preview_screens.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QVBoxLayout>

#include "core/compile/display_list_document.h"
#include "core/preview/preview_state.h"
#include "ui/preview/display_list_preview_view.h"
#include "ui/preview/pdf_kit_view.h"
#include "render/compile/runel_render_document.h"
#include "ui/preview/smooth_preview_view.h"
#include "ui/preview/vector_preview_view.h"
#include "ui/widgets/divider_line.h"

namespace {

// Takes every click over the preview while the page field is open.
class ClickCatcher : public QWidget {
public:
  ClickCatcher(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick_(std::move(onClick)) {
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  // Accepting the press keeps it from travelling on to the parent widget.
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    onClick_();
  }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
  std::function<void()> onClick_;
};

}  // namespace

// state_ is made here, before any derived member, because the derived initialisers pass it to
// their views.
PreviewScreen::PreviewScreen(const PreviewScreenInputs& inputs, bool pageControl, QWidget* parent)
    : QWidget(parent), state_(new PreviewState(this)) {
  toolbar_ = new PreviewToolbar(state_, inputs.controller, inputs.settings, pageControl, this);
  divider_ = dividerLine(palette().color(QPalette::Mid), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(toolbar_);
  column->addWidget(divider_);
}

// The cast relies on the constructor having installed a QVBoxLayout; stretch 1 gives the view the
// height that toolbar and divider leave.
void PreviewScreen::setPreviewView(QWidget* view) { static_cast<QVBoxLayout*>(layout())->addWidget(view, 1); }

void PreviewScreen::setChrome(bool isDetached, bool isLocked, PreviewToolbarActions actions) {
  toolbar_->setChrome(isDetached, isLocked, std::move(actions));
}

// Since the document is updated in place, the pointer can be the same as last time; the stored
// generation is what tells the pane whether this content was already delivered. A null document
// counts as 0 pages.
void PreviewScreen::setDocument(const DisplayListDocument* document, quint64 generation) {
  generation_ = generation;
  toolbar_->setPageCount(document ? document->pages().size() : 0);
  documentChanged(document);
}

void PreviewScreen::setDocument(const RunelRenderDocument* document, quint64 generation) {
  generation_ = generation;
  toolbar_->setPageCount(document ? document->pageSizes().size() : 0);
  renderDocumentChanged(document);
}

// Leaves generation_ untouched, so generation() says nothing about a PDF.
void PreviewScreen::setDocument(std::shared_ptr<QPdfDocument> document) {
  toolbar_->setPageCount(document ? document->pageCount() : 0);
  pdfDocumentChanged(document);
}

// The catcher is a sibling of the view and outside the layout, so it can take the view's geometry
// unchanged but must be placed by hand, here when editing starts and in the screens' resizeEvent.
// Raising it puts it above the view, where it gets the clicks.
QWidget* PreviewScreen::makeClickCatcher(QWidget* view) {
  auto* catcher = new ClickCatcher(this, [this] { toolbar()->commitPageEdit(); });
  catcher->hide();
  connect(toolbar(), &PreviewToolbar::pageEditingChanged, catcher, [catcher, view](bool editing) {
    catcher->setGeometry(view->geometry());
    catcher->setVisible(editing);
    if (editing) catcher->raise();
  });
  return catcher;
}

DisplayListMainView::DisplayListMainView(const PreviewScreenInputs& inputs, QWidget* parent)
    : PreviewScreen(inputs, false, parent), view_(new DisplayListPreviewView(state_, inputs.syncController, this)) {
  view_->onSourceClick = inputs.onSourceClick;
  setPreviewView(view_);
}

void DisplayListMainView::documentChanged(const DisplayListDocument* document) {
  view_->setDocument(document);
  view_->documentChanged();
}

SmoothMainView::SmoothMainView(const PreviewScreenInputs& inputs, QWidget* parent)
    : PreviewScreen(inputs, true, parent), view_(new SmoothPreviewView(state_, inputs.syncController, this)) {
  view_->onSourceClick = inputs.onSourceClick;
  setPreviewView(view_);
  clickCatcher_ = makeClickCatcher(view_);
  connect(toolbar(), &PreviewToolbar::pageRequested, this, [this](qsizetype page) {
    scrollToPage_ = page;
    // The counter makes each request distinct: asking for page 4 twice passes (4, 1) and then (4,
    // 2), though the page is the same.
    ++scrollToPageTrigger_;
    view_->setScrollToPage(scrollToPage_, scrollToPageTrigger_);
    view_->updateView();
  });
}

void SmoothMainView::documentChanged(const DisplayListDocument* document) {
  view_->setDocument(document);
  view_->updateView();
}

// The layout has already placed the view when this handler runs, so the catcher copies the new
// geometry and still covers the preview if the window is resized during editing.
void SmoothMainView::resizeEvent(QResizeEvent* event) {
  PreviewScreen::resizeEvent(event);
  clickCatcher_->setGeometry(view_->geometry());
}

VectorMainView::VectorMainView(const PreviewScreenInputs& inputs, QWidget* parent)
    : PreviewScreen(inputs, true, parent), view_(new VectorPreviewView(state_, inputs.syncController, this)) {
  view_->onSourceClick = inputs.onSourceClick;
  setPreviewView(view_);
  clickCatcher_ = makeClickCatcher(view_);
  connect(toolbar(), &PreviewToolbar::pageRequested, this, [this](qsizetype page) {
    view_->setScrollToPage(page, ++scrollToPageTrigger_);
    view_->updateView();
  });
}

void VectorMainView::renderDocumentChanged(const RunelRenderDocument* document) {
  view_->setRenderDocument(document);
  view_->updateView();
}

void VectorMainView::resizeEvent(QResizeEvent* event) {
  PreviewScreen::resizeEvent(event);
  clickCatcher_->setGeometry(view_->geometry());
}

PDFMainView::PDFMainView(const PreviewScreenInputs& inputs, QWidget* parent)
    : PreviewScreen(inputs, false, parent), view_(new PDFKitView(state_, inputs.syncController, this)) {
  view_->onSourceClick = inputs.onSourceClick;
  setPreviewView(view_);
}

// Passing the pointer by value gives the view's setDocument its own share of the document.
void PDFMainView::pdfDocumentChanged(const std::shared_ptr<QPdfDocument>& document) {
  view_->setDocument(document);
  view_->updateView();
}
