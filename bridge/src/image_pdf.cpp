// PDF pages as pixels through QtPdf (PDFium). The only source of the bridge that knows Qt.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>
#include <QSize>

#include <cstring>

#include "images.h"

namespace runel::bridge {

std::optional<std::vector<uint8_t>> render_pdf_page(std::span<const uint8_t> pdf, uint64_t page, uint32_t width,
                                                    uint32_t height) {
  // QtPdf needs the application object that the app (or a test) made.
  if (QCoreApplication::instance() == nullptr || pdf.empty() || page > static_cast<uint64_t>(INT32_MAX)) {
    return std::nullopt;
  }
  // The bytes are wrapped, not copied, so `pdf` must stay alive until this returns. Bytes, buffer
  // and document are declared in this order so that the document goes first, while what it reads
  // from still exists.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(pdf.data()), static_cast<qsizetype>(pdf.size()));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QPdfDocument document;
  document.load(&buffer);
  // Pages count from 0, so an index equal to the page count is refused. The cast cannot overflow
  // after the INT32_MAX check above.
  if (document.status() != QPdfDocument::Status::Ready || static_cast<int>(page) >= document.pageCount()) {
    return std::nullopt;
  }
  QImage image = document.render(static_cast<int>(page), QSize(static_cast<int>(width), static_cast<int>(height)));
  if (image.isNull()) return std::nullopt;
  image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height)) return std::nullopt;
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  // Rows are copied one at a time into tightly packed output, whatever stride the image has: at
  // width 10, row 2 starts at byte 80.
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(out.data() + static_cast<size_t>(y) * width * 4, image.constScanLine(static_cast<int>(y)),
                static_cast<size_t>(width) * 4);
  }
  return out;
}

}  // namespace runel::bridge
