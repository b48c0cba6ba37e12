// ImageCache: the display lists' images by index, loaded from the bridge once and kept for the
// process: a PDF page (the document kept alive with its bytes) or raster pixels. Failed loads are
// not kept, so the next request asks again. Any thread; the lock covers the map only. QtPdf is
// not safe to draw from two threads, so every PDF page is drawn under `pdfDrawLock`.
#pragma once

#include <QImage>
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

  static ImageCache& shared();

  std::optional<Entry> entry(uint32_t index);
  std::mutex& pdfDrawLock() { return pdfDrawLock_; }
  size_t size() const;

private:
  static std::optional<Entry> loadImage(uint32_t index);

  mutable std::mutex lock_;
  std::mutex pdfDrawLock_;
  std::unordered_map<uint32_t, Entry> entries_;
};
