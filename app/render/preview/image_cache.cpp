/*
 * Fetches images from the bridge by index, as PDF pages or as pixels, and caches them against a
 * byte budget. On a miss, entry() loads with the lock released, then stores the result and lets
 * trim() drop the entries asked for longest ago. Bridge buffers are copied before they are freed,
 * so no entry points into them.
 */
#include "render/preview/image_cache.h"

#include <QBuffer>
#include <QPdfDocument>
#include <utility>

#include "core/compile/bridge_api.h"

namespace {

// QtPdf reads its device lazily, so bytes, device and document live and die together.
struct CachedPdfFile {
  // Declaration order matters: members are destroyed in reverse, so the document goes before the
  // buffer it reads, and the buffer before its bytes.
  QByteArray bytes;
  QBuffer buffer;
  QPdfDocument document;
};

using Loaded = std::optional<std::pair<ImageCache::Entry, size_t>>;

Loaded pdfPage(uint32_t index) {
  const BridgeApi& api = BridgeApi::current();
  int32_t page = 0;
  size_t length = 0;
  uint8_t* data = api.imagePdfData(index, &page, &length);
  if (!data) return std::nullopt;
  Loaded result;
  if (length > 0 && length <= size_t(INT32_MAX) && page >= 0) {
    auto loaded = std::make_shared<CachedPdfFile>();
    loaded->bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
    loaded->buffer.setBuffer(&loaded->bytes);
    if (loaded->buffer.open(QIODevice::ReadOnly)) {
      loaded->document.load(&loaded->buffer);
      // The resulting pointer addresses the document but shares ownership of the whole
      // CachedPdfFile, so its holder keeps the bytes and buffer alive too.
      if (loaded->document.status() == QPdfDocument::Status::Ready && page < loaded->document.pageCount())
        result.emplace(ImageCache::PdfPage{std::shared_ptr<QPdfDocument>(loaded, &loaded->document), page}, length);
    }
  }
  api.freeImageBuffer(data);
  return result;
}

// Dividing the length avoids an overflowing product: for 100 × 50 pixels, 19,999 bytes hold only
// 49 whole rows, so the image is refused.
Loaded rasterImage(uint32_t index) {
  const BridgeApi& api = BridgeApi::current();
  uint32_t width = 0, height = 0;
  size_t length = 0;
  uint8_t* data = api.imageData(index, &width, &height, &length);
  if (!data) return std::nullopt;
  Loaded result;
  // A buffer shorter than its rows gives no image rather than a read past it.
  if (width > 0 && height > 0 && width <= 0x7fff'ffffu / 4 && height <= INT32_MAX &&
      length / 4 / width >= height) {
    // This QImage only borrows `data`, so the deep copy has to be made before the buffer is freed.
    QImage image(data, int(width), int(height), qsizetype(width) * 4, QImage::Format_RGBA8888);
    QImage copy = image.copy();
    const auto bytes = size_t(copy.sizeInBytes());
    result.emplace(std::move(copy), bytes);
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

std::optional<ImageCache::Kept> ImageCache::loadImage(uint32_t index) {
  Loaded loaded = pdfPage(index);
  if (!loaded) loaded = rasterImage(index);
  if (!loaded) return std::nullopt;
  return Kept{std::move(loaded->first), loaded->second};
}

std::optional<ImageCache::Entry> ImageCache::entry(uint32_t index) {
  {
    std::lock_guard hold(lock_);
    if (auto found = entries_.find(index); found != entries_.end()) {
      found->second.asked = ++requests_;
      return found->second.entry;
    }
  }
  std::optional<Kept> loaded = loadImage(index);
  if (!loaded) return std::nullopt;
  std::lock_guard hold(lock_);
  // Another thread may have loaded it meanwhile: the same image, kept once.
  auto [at, fresh] = entries_.try_emplace(index, std::move(*loaded));
  at->second.asked = ++requests_;
  if (fresh) {
    bytes_ += at->second.bytes;
    trim(index);
  }
  return at->second.entry;
}

// The caller holds lock_. The entry `keep` is never dropped, so an image larger than the whole
// budget stays as the only one; with two or more entries there is always another to pick.
void ImageCache::trim(uint32_t keep) {
  while (bytes_ > budget_ && entries_.size() > 1) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first != keep && (oldest == entries_.end() || it->second.asked < oldest->second.asked)) oldest = it;
    }
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
  }
}

size_t ImageCache::size() const {
  std::lock_guard hold(lock_);
  return entries_.size();
}

size_t ImageCache::bytes() const {
  std::lock_guard hold(lock_);
  return bytes_;
}
