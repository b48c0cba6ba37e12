#include "ui/preview/viewers/pdf_file_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPalette>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include "core/compile/uptime.h"
#include "core/workspace/workspace.h"

namespace {

struct QtPDFFileDocument final : PDFFileDocument {
  std::unique_ptr<QPdfDocument> document;
};

// One file's viewer. The widget may be deleted by its parent (the container, when the window goes
// first); the pointer notices.
class QtPDFFileViewer final : public QObject, public PDFFileViewer {
public:
  QtPDFFileViewer(std::unique_ptr<QPdfDocument> document, std::function<void(PDFFileViewer*)> onPagesShown)
      : document_(std::move(document)), view_(new QPdfView), onPagesShown_(std::move(onPagesShown)) {
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Dark, palette.color(QPalette::Window));
    view_->setPalette(palette);
    view_->setDocument(document_.get());
    // The viewport's first paint stands for its first display of pages.
    view_->viewport()->installEventFilter(this);
  }
  ~QtPDFFileViewer() override {
    if (view_) {
      view_->setDocument(nullptr);
      delete view_.data();
    }
  }
  QPdfView* view() const { return view_; }
  void armFirstPaint() { reportPaint_ = true; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && reportPaint_ && view_ && watched == view_->viewport() &&
        document_->pageCount() > 0) {
      reportPaint_ = false;
      // Queued: the paint finishes before the host hears of it.
      QPointer<QtPDFFileViewer> self(this);
      QMetaObject::invokeMethod(
          this, [self] { if (self && self->onPagesShown_) self->onPagesShown_(self.data()); }, Qt::QueuedConnection);
    }
    return false;
  }

private:
  std::unique_ptr<QPdfDocument> document_;
  QPointer<QPdfView> view_;
  std::function<void(PDFFileViewer*)> onPagesShown_;
  bool reportPaint_ = true;
};

class QtPDFFileContainer final : public PDFFileContainer {
public:
  QtPDFFileContainer() : widget_(new QWidget) {
    auto* layout = new QVBoxLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  ~QtPDFFileContainer() override {
    // The viewer's widget goes with the viewer, not with the container.
    show(nullptr);
    delete widget_.data();
  }
  void show(PDFFileViewerRef viewer) override {
    if (current_ == viewer) return;
    if (auto* old = dynamic_cast<QtPDFFileViewer*>(current_.get()); old && old->view() && widget_) {
      // Kept as a hidden child rather than a hidden top-level window of its own.
      widget_->layout()->removeWidget(old->view());
      old->view()->hide();
    }
    current_ = std::move(viewer);
    if (auto* next = dynamic_cast<QtPDFFileViewer*>(current_.get()); next && next->view() && widget_) {
      next->armFirstPaint();
      widget_->layout()->addWidget(next->view());
      next->view()->show();
    }
  }
  PDFFileViewer* shown() const override { return current_.get(); }
  QWidget* widget() const { return widget_; }

private:
  QPointer<QWidget> widget_;
  PDFFileViewerRef current_;
};

// Background thread: an unencrypted, readable PDF, else none. QPdfDocument reads the file lazily
// through its own device, so a large file of noise costs no more than its first pages.
std::shared_ptr<PDFFileDocument> openPDFFile(const QUrl& url) {
  auto document = std::make_unique<QPdfDocument>();
  // The file is the document's child, so that it moves to the main thread with it.
  auto* file = new QFile(url.toLocalFile(), document.get());
  if (!file->open(QIODevice::ReadOnly)) return nullptr;
  document->load(file);
  if (document->error() != QPdfDocument::Error::None) return nullptr;
  if (document->status() != QPdfDocument::Status::Ready) return nullptr;
  document->moveToThread(QCoreApplication::instance()->thread());
  auto opened = std::make_shared<QtPDFFileDocument>();
  opened->document = std::move(document);
  return opened;
}

}  // namespace

PDFFileServices realPDFFileServices() {
  PDFFileServices services;
  services.makeContainer = [] { return std::make_unique<QtPDFFileContainer>(); };
  services.openDocument = openPDFFile;
  services.makeViewer = [](std::shared_ptr<PDFFileDocument> document,
                           std::function<void(PDFFileViewer*)> onPagesShown) -> PDFFileViewerRef {
    auto* opened = dynamic_cast<QtPDFFileDocument*>(document.get());
    if (!opened || !opened->document) return nullptr;
    return std::make_shared<QtPDFFileViewer>(std::move(opened->document), std::move(onPagesShown));
  };
  services.runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
  services.runOnMain = [](std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
  };
  services.clock = [] { return uptimeMs() / 1000; };
  return services;
}

QWidget* showPDFFile(Workspace& workspace, const QUrl& url, std::function<void()> onFirstRender) {
  PDFPaneHolder& holder = workspace.viewerCache.pdf;
  if (!holder.hasServices()) holder.setServices(realPDFFileServices());
  auto* container = dynamic_cast<QtPDFFileContainer*>(holder.load(url, std::move(onFirstRender)));
  return container ? container->widget() : nullptr;
}
