// SmoothPreviewView: the smooth renderer's preview, the display-list preview's scrolling, zooming
// column with SmoothPageViews in it, drawn at the display's resolution with the system's glyphs,
// and with text selection, links and copy. A new document generation drops the text models and
// the selection; Ctrl+C and Escape are taken while a selection exists. It also scrolls to a page
// on request, and installs clearTextSelection in the window's sync controller. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "core/preview/text_selection.h"
#include "ui/preview/display_list_preview_view.h"
#include "ui/preview/smooth_page_view.h"

class PreviewTextStore;
class QUrl;

class SmoothPreviewView : public DisplayListPreviewView, public SmoothTextInteraction {
  Q_OBJECT
public:
  // `state` must outlive the view; `sync` may be null, else must outlive it too.
  explicit SmoothPreviewView(PreviewState* state, PreviewSyncController* sync = nullptr, QWidget* parent = nullptr);
  ~SmoothPreviewView() override;

  // Brings the view up to its inputs: the document, and a new scroll-to-page trigger, which
  // reveals its page.
  void updateView();
  void setScrollToPage(qsizetype page, int trigger);

  // Opens a followed link's URL; only web and mail URLs ever reach it.
  void setUrlOpener(std::function<void(const QUrl&)> opener);

  // Drops the selection; the window's sync controller calls it when the editor takes the focus.
  void clearTextSelection();
  // The Copy command: copies the selection, if there is one.
  void copy();
  void revealPage(qsizetype page);

  SmoothPageView* pageView(qsizetype index) const {
    return static_cast<SmoothPageView*>(DisplayListPreviewView::pageView(index));
  }
  const TextSelection& selection() const { return selection_; }
  PreviewTextStore& textStore() { return *textStore_; }

  // The page views' questions.
  bool hasSelection() const override;
  const PageTextModel* textModel(qsizetype page) override;
  bool beginTextInteraction(qsizetype page, int clicks, double x, double y) override;
  void extendSelection(QPointF point) override;
  bool endTextInteraction(qsizetype page, double x, double y) override;
  QList<QRectF> selectionRects(qsizetype page) override;
  void copySelection() override;

protected:
  DisplayListPageView* makePageView(qsizetype index) override;
  double targetRenderScale(double deviceScale, double magnification) const override;
  void generationChanged() override;

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  quint64 pageRevision(qsizetype page) const;
  // A point of the viewport in document points.
  QPointF documentPoint(QPointF viewportPoint) const;
  void clearSelection();
  void refreshSelectionOverlays();
  void startDragAutoscroll();
  void autoscrollTick();
  void moveHead(QPointF documentPoint);
  // Which key the event is while a selection exists: 1 copy, 2 clear, 0 neither.
  int selectionKey(const QKeyEvent* event) const;

  std::unique_ptr<PreviewTextStore> textStore_;
  TextSelection selection_;
  std::unique_ptr<QObject> dragAutoscrollTimer_;
  int scrollToPageTrigger_ = 0;
  qsizetype scrollToPage_ = 0;
  int lastScrollToPageTrigger_ = 0;
  std::function<void(const QUrl&)> openUrl_;
};
