// VectorPageView: one page of the native preview, the display-list page view's card and click
// around a VectorPageContentView, which shows a bitmap of one page of the compiled PDF. The bitmap
// is drawn by QtPdf on the native renderer's own pool, at the wanted scale as far as the pixel
// budget allows; each render cancels the one before and only the newest one's image is shown and
// reported to `onRendered`. A view can also be handed a kept bitmap, which shows at once while the
// page is drawn again. Main thread only.
#pragma once

#include <QImage>
#include <functional>
#include <limits>
#include <memory>

#include "ui/preview/display_list_page_view.h"

class QPdfDocument;
struct VectorRenderTimes;

class VectorPageContentView : public PageContentView {
  Q_OBJECT
public:
  using PageContentView::PageContentView;

  // The page to draw, page `page` (0-based) of `pdf`; a null document or a page it does not have
  // is none. Every assignment of a page starts a render, the same page too; none cancels the
  // render and drops the image at once.
  void setPage(std::shared_ptr<QPdfDocument> pdf, int page);
  bool hasPage() const { return bool(pdf_); }
  // Shows a kept bitmap drawn at `scale` without rendering.
  void setImage(QImage image, double scale);

  // Called after a newly rendered image is shown, with the scale it was drawn at.
  std::function<void(const QImage&, double)> onRendered;

  // The pool every native page renders on, max(2, ideal threads - 1) threads, and the renders
  // queued or running on it.
  static QThreadPool& renderQueue();
  static int queueDepth();

protected:
  QThreadPool& pool() const override { return renderQueue(); }
  RenderBody renderBody(qsizetype page, QSizeF points) override;
  void imageShown() override;

private:
  struct Scheduled;
  std::shared_ptr<QPdfDocument> pdf_;
  std::shared_ptr<Scheduled> newest_;  // the newest render's scale and times
};

class VectorPageView : public DisplayListPageView {
  Q_OBJECT
public:
  explicit VectorPageView(QWidget* parent = nullptr);

  VectorPageContentView* content() const { return static_cast<VectorPageContentView*>(DisplayListPageView::content()); }
  // The document generation whose page the content view was handed last; all ones for none yet.
  // Pages of the native renderer change with the generation, which their revision holds.
  quint64 contentGeneration() const { return contentRevision; }
};
