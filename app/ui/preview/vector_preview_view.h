// VectorPreviewView: the native renderer's preview, the display-list preview's scrolling, zooming
// column of cards with VectorPageViews in it, each showing a page of the compiled PDF that the
// compile service keeps in its RunelRenderDocument. Pages are drawn at the display's resolution
// (no oversampling); during a pinch coarse bitmaps are stretched until it rests for 0.12 s. The
// last 16 page bitmaps outlive their page views, so a page coming back shows at once while it is
// drawn again. A change of the first page's size drops the fit lock, zooms through the screen's
// state that echo the view's own value or come within 600 ms of a pinch are skipped, and the
// view scrolls a page to its top on request. A pinch is a native zoom gesture where the platform
// sends one and a run of Ctrl+wheel events everywhere, each ending 0.12 s after its last event.
// Timing lines go through previewPerfLog. Main thread.
#pragma once

#include <QImage>
#include <memory>

#include "core/compile/display_list_document.h"
#include "core/preview/vector_preview_geometry.h"
#include "core/preview/vector_preview_rules.h"
#include "ui/preview/display_list_preview_view.h"
#include "ui/preview/vector_page_view.h"

class RunelRenderDocument;

class VectorPreviewView : public DisplayListPreviewView {
  Q_OBJECT
public:
  // `state` must outlive the view; `sync` may be null, else must outlive it too.
  explicit VectorPreviewView(PreviewState* state, PreviewSyncController* sync = nullptr, QWidget* parent = nullptr);
  ~VectorPreviewView() override;

  // The compile service's document, read in place; it must outlive the view, or be replaced first.
  void setRenderDocument(const RunelRenderDocument* document);
  // Brings the view up to its inputs: the document's generation, and a new scroll-to-page
  // trigger, which scrolls once.
  void updateView();
  void setScrollToPage(qsizetype page, int trigger);
  // Brings page `page`'s top 6 points below the viewport's top, as far as the document allows;
  // nothing for a page the layout does not have.
  void scrollToPage(qsizetype page);

  VectorPageView* pageView(qsizetype index) const {
    return static_cast<VectorPageView*>(DisplayListPreviewView::pageView(index));
  }
  const PageBitmapCache& bitmapCache() const { return cache_; }
  VectorPreviewRules& rules() { return rules_; }

protected:
  DisplayListPageView* makePageView(qsizetype index) override;
  double targetRenderScale(double deviceScale, double magnification) const override;
  void generationChanged() override;
  bool needsRender(double current, double target, bool isNew, bool force) const override;
  void assignPage(DisplayListPageView* view, qsizetype index) override;
  bool fitLockChanged(bool last, bool locked) override;
  bool mayRefit() const override;
  bool acceptsZoomFromBinding(double scaleFactor) override;
  void scalePublished(double scale) override;
  void magnifyStarted() override;
  void magnifyMoved() override;
  void magnifyEnded() override;
  void perfLog(QStringView label, const std::function<QString()>& detail, double ms) override;

  void wheelEvent(QWheelEvent* event) override;

private:
  quint64 documentGeneration() const;
  void storeBitmap(const QImage& image, qsizetype page, double scale);

  const RunelRenderDocument* renderDocument_ = nullptr;
  // The PDF's page sizes, each with the document's generation as its revision.
  DisplayListDocument pages_;
  quint64 pagesGeneration_ = 0;
  PageBitmapCache cache_;
  VectorPreviewRules rules_;
  std::unique_ptr<QObject> wheelEnd_;
  qsizetype scrollToPage_ = 0;
  int scrollToPageTrigger_ = 0;
  int lastScrollToPageTrigger_ = 0;
};
