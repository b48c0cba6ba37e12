// ImageCache: the display lists' images by index, loaded from the bridge: a PDF page (the document
// kept alive with its bytes) or raster pixels. An index never comes to mean another image, but the
// bridge frees images once no page names them, and an edited drawing is a new image on every
// keystroke, so the cache keeps what it loaded only up to a budget of bytes, letting the least
// recently asked images go first; one asked again is loaded again, and one the bridge no longer
// has draws nothing. Failed loads are not kept, so the next request asks again. Any thread; the
// lock covers the map only. QtPdf is not safe to draw from two threads, so every PDF page is drawn
// under `pdfDrawLock`.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

class QPdfDocument;

class ImageCache {
public:
  struct PdfPage {
    std::shared_ptr<QPdfDocument> document;
    int page = 0;
  };
  using Entry = std::variant<QImage, PdfPage>;

  // Room for a few pages of photographs at full size.
  static constexpr size_t kDefaultBudget = size_t(256) << 20;

  static ImageCache& shared();

  explicit ImageCache(size_t budget = kDefaultBudget) : budget_(budget) {}

  std::optional<Entry> entry(uint32_t index);
  std::mutex& pdfDrawLock() { return pdfDrawLock_; }
  size_t size() const;
  // The bytes of the images kept: pixels, or a PDF page's whole file.
  size_t bytes() const;

private:
  struct Kept {
    Entry entry;
    size_t bytes = 0;
    uint64_t asked = 0;  // the request count when it was last asked for
  };
  static std::optional<Kept> loadImage(uint32_t index);
  // Lets the least recently asked images go until the rest fit, never `keep`. Needs `lock_`.
  void trim(uint32_t keep);

  mutable std::mutex lock_;
  std::mutex pdfDrawLock_;
  std::unordered_map<uint32_t, Kept> entries_;
  size_t budget_;
  size_t bytes_ = 0;
  uint64_t requests_ = 0;
};
