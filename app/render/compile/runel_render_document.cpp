#include "render/compile/runel_render_document.h"

#include <QBuffer>
#include <QPdfDocument>

#include "core/compile/uptime.h"

namespace {

// The bytes, the device over them and the document that reads through it, released in reverse.
struct LoadedPdf {
  QByteArray bytes;
  QBuffer buffer;
  QPdfDocument document;
};

}  // namespace

RunelRenderDocument::RunelRenderDocument() = default;
RunelRenderDocument::~RunelRenderDocument() = default;

void RunelRenderDocument::update(const std::optional<QByteArray>& pdfData) {
  if (!pdfData || pdfData->isEmpty()) return;
  auto loaded = std::make_shared<LoadedPdf>();
  loaded->bytes = *pdfData;
  loaded->buffer.setBuffer(&loaded->bytes);
  if (!loaded->buffer.open(QIODevice::ReadOnly)) return;
  loaded->document.load(&loaded->buffer);
  if (loaded->document.status() != QPdfDocument::Status::Ready) return;
  const int pages = loaded->document.pageCount();
  if (pages <= 0) return;

  ++generation_;
  QList<QSizeF> sizes;
  sizes.reserve(pages);
  for (int page = 0; page < pages; ++page) {
    QSizeF size = loaded->document.pagePointSize(page);
    sizes.append(size.isValid() && !size.isEmpty() ? size : QSizeF(595, 842));  // A4 for a page it cannot give
  }
  pdf_ = std::shared_ptr<QPdfDocument>(loaded, &loaded->document);
  pageSizes_ = std::move(sizes);
  lastUpdateAtMs_ = uptimeMs();
}
