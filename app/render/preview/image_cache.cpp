#include "render/preview/image_cache.h"

#include <QBuffer>
#include <QPdfDocument>

#include "core/compile/bridge_api.h"

namespace {

// QtPdf reads its device lazily, so bytes, device and document live and die together.
struct CachedPdfFile {
  QByteArray bytes;
  QBuffer buffer;
  QPdfDocument document;
};

std::optional<ImageCache::Entry> pdfPage(uint32_t index) {
  const BridgeApi& api = BridgeApi::current();
  int32_t page = 0;
  size_t length = 0;
  uint8_t* data = api.imagePdfData(index, &page, &length);
  if (!data) return std::nullopt;
  std::optional<ImageCache::Entry> result;
  if (length > 0 && length <= size_t(INT32_MAX) && page >= 0) {
    auto loaded = std::make_shared<CachedPdfFile>();
    loaded->bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
    loaded->buffer.setBuffer(&loaded->bytes);
    if (loaded->buffer.open(QIODevice::ReadOnly)) {
      loaded->document.load(&loaded->buffer);
      if (loaded->document.status() == QPdfDocument::Status::Ready && page < loaded->document.pageCount())
        result = ImageCache::PdfPage{std::shared_ptr<QPdfDocument>(loaded, &loaded->document), page};
    }
  }
  api.freeImageBuffer(data);
  return result;
}

std::optional<ImageCache::Entry> rasterImage(uint32_t index) {
  const BridgeApi& api = BridgeApi::current();
  uint32_t width = 0, height = 0;
  size_t length = 0;
  uint8_t* data = api.imageData(index, &width, &height, &length);
  if (!data) return std::nullopt;
  std::optional<ImageCache::Entry> result;
  // A buffer shorter than its rows gives no image rather than a read past it.
  if (width > 0 && height > 0 && width <= 0x7fff'ffffu / 4 && height <= INT32_MAX &&
      length / 4 / width >= height) {
    QImage image(data, int(width), int(height), qsizetype(width) * 4, QImage::Format_RGBA8888);
    result = image.copy();
  }
  api.freeImageBuffer(data);
  return result;
}

}  // namespace

ImageCache& ImageCache::shared() {
  // Never destroyed: its Qt objects would outlive the application object at exit.
  static ImageCache& cache = *new ImageCache;
  return cache;
}

std::optional<ImageCache::Entry> ImageCache::loadImage(uint32_t index) {
  if (auto pdf = pdfPage(index)) return pdf;
  return rasterImage(index);
}

std::optional<ImageCache::Entry> ImageCache::entry(uint32_t index) {
  {
    std::lock_guard hold(lock_);
    if (auto found = entries_.find(index); found != entries_.end()) return found->second;
  }
  std::optional<Entry> loaded = loadImage(index);
  if (loaded) {
    std::lock_guard hold(lock_);
    entries_[index] = *loaded;
  }
  return loaded;
}

size_t ImageCache::size() const {
  std::lock_guard hold(lock_);
  return entries_.size();
}
