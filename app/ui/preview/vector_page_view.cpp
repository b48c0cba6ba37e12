#include "ui/preview/vector_page_view.h"

#include <QCoreApplication>
#include <QPdfDocument>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

#include "core/compile/preview_perf_log.h"
#include "core/compile/uptime.h"
#include "core/preview/vector_preview_geometry.h"
#include "render/preview/vector_page_render.h"

namespace {

std::atomic<int> vectorQueueDepth{0};

}  // namespace

struct VectorPageContentView::Scheduled {
  double scale = 0;
  QSize pixels;
  double scheduledAt = 0;
  VectorRenderTimes times;  // written by the worker before its image is posted, read after
};

QThreadPool& VectorPageContentView::renderQueue() {
  // QtPdf serialises PDFium, so more threads would not draw faster; the pool keeps the main
  // thread free and lets each page's render be cancelled on its own.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool(QCoreApplication::instance());
    made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
    return made;
  }();
  return *pool;
}

int VectorPageContentView::queueDepth() { return vectorQueueDepth; }

void VectorPageContentView::setPage(std::shared_ptr<QPdfDocument> pdf, int page) {
  if (!pdf || page < 0 || page >= pdf->pageCount()) {
    pdf_.reset();
    pageIndex.reset();
    newest_.reset();
    clearImage();
    return;
  }
  pdf_ = std::move(pdf);
  pageIndex = page;
  startRender();
}

void VectorPageContentView::setImage(QImage image, double scale) {
  renderScale = scale;
  PageContentView::setImage(std::move(image));
}

PageContentView::RenderBody VectorPageContentView::renderBody(qsizetype page, QSizeF points) {
  if (!pdf_) return {};
  const VectorBitmapSize size = vectorBitmapSize(points, renderScale);
  if (size.pixels.isEmpty()) return {};
  auto scheduled = std::make_shared<Scheduled>();
  scheduled->scale = size.scale;
  scheduled->pixels = size.pixels;
  scheduled->scheduledAt = uptimeMs();
  newest_ = scheduled;
  ++vectorQueueDepth;
  // The body holds the document, so a page keeps drawing from the PDF it was started on.
  return [pdf = pdf_, page = int(page), scheduled](const PageRender& render) {
    QImage image = renderVectorPage(*pdf, page, scheduled->pixels, render.cancelled, &scheduled->times);
    --vectorQueueDepth;
    return image;
  };
}

void VectorPageContentView::imageShown() {
  const std::shared_ptr<Scheduled> shown = newest_;
  if (!shown) return;
  const double mainAt = uptimeMs();
  if (onRendered) onRendered(image(), shown->scale);
  const double now = uptimeMs();
  previewPerfLog(
      u"page.render sched→up",
      [&] {
        const VectorRenderTimes& t = shown->times;
        return QString::asprintf("draw=%.1f make=%.1f queueWait=%.1f upload=%.2f px=%dx%d depth=%d", t.drawMs,
                                 t.makeMs, t.started - shown->scheduledAt, now - mainAt, shown->pixels.width(),
                                 shown->pixels.height(), queueDepth());
      },
      now - shown->scheduledAt);
}

VectorPageView::VectorPageView(QWidget* parent) : DisplayListPageView(new VectorPageContentView, parent) {}
