// SmoothPreviewView: the smooth renderer's preview, a scrolling column of SmoothPageViews with
// text selection, links and copy. It keeps page views only near the viewport, draws pages at the
// display's resolution, drops the text models and the selection on every new document
// generation, and takes Ctrl+C and Escape while a selection exists. Main thread.
#pragma once

#include <QMap>
#include <QScrollArea>
#include <functional>
#include <memory>

#include "core/preview/text_selection.h"
#include "ui/preview/smooth_page_view.h"

class DisplayListDocument;
class PreviewTextStore;
class QUrl;

class SmoothPreviewView : public QScrollArea, public SmoothTextInteraction {
  Q_OBJECT
public:
  explicit SmoothPreviewView(QWidget* parent = nullptr);
  ~SmoothPreviewView() override;

  // The document is not owned and must outlive the view (or be replaced first).
  void setDocument(const DisplayListDocument* document);
  // Brings the view up to its inputs: a new generation lays the pages out again, a new
  // scroll-to-page trigger reveals its page.
  void updateView();
  void setMagnification(double magnification);
  double magnification() const { return magnification_; }
  void setScrollToPage(qsizetype page, int trigger);

  // Called with the page and the page point of a click.
  std::function<void(qsizetype page, QPointF point)> onSourceClick;
  // Opens a followed link's URL; only web and mail URLs ever reach it.
  void setUrlOpener(std::function<void(const QUrl&)> opener);

  // Drops the selection; the window's sync controller calls it when the editor takes the focus.
  void clearTextSelection();
  // The Copy command: copies the selection, if there is one.
  void copy();
  void revealPage(qsizetype page);
  // Brings a page point into view unless it lies within 12 points of it already.
  void syncScroll(qsizetype page, double x, double y);
  void updateVisiblePages();

  const QMap<qsizetype, SmoothPageView*>& pageViews() const { return pageViews_; }
  const QList<QRectF>& pageFrames() const { return pageFrames_; }
  // The visible part of the document, in points.
  QRectF visibleDocumentRect() const;
  // The device pixels per point the pages are drawn for: 2 while the view has no window.
  double backingScale() const;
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
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void layoutPages();
  SmoothPageView* pageView(qsizetype page);
  quint64 pageRevision(qsizetype page) const;
  void clearSelection();
  void refreshSelectionOverlays();
  void startDragAutoscroll();
  void autoscrollTick();
  void moveHead(QPointF documentPoint);
  void scrollToOrigin(QPointF origin);
  void queueRefresh();
  // Which key the event is while a selection exists: 1 copy, 2 clear, 0 neither.
  int selectionKey(const QKeyEvent* event) const;

  const DisplayListDocument* document_ = nullptr;
  QWidget* documentView_;
  QList<QRectF> pageFrames_;
  QSizeF documentSize_;
  QMap<qsizetype, SmoothPageView*> pageViews_;
  std::unique_ptr<PreviewTextStore> textStore_;
  TextSelection selection_;
  quint64 lastTextGeneration_ = 0;
  std::unique_ptr<QObject> dragAutoscrollTimer_;
  quint64 lastGeneration_ = ~quint64(0);
  int scrollToPageTrigger_ = 0;
  qsizetype scrollToPage_ = 0;
  int lastScrollToPageTrigger_ = 0;
  double magnification_ = 1;
  double lastLiveRefreshMs_ = -1000;
  std::unique_ptr<QObject> resizeSettle_;
  bool refreshCoalesced_ = false;
  std::function<void(const QUrl&)> openUrl_;
};
