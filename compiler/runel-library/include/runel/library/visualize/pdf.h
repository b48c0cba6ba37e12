// PdfDocument and PdfImage: a PDF file loaded as an image source, and one of its pages measured.
//
// Both are cheap handles onto shared, immutable records; copies share them. A document keeps the
// source bytes (never copied) and the reader's parsed form; a page image keeps its document. Made
// only by `new_`, which hands equal bytes (and equal bytes and page) the same record for as long as
// its cache keeps it, failures included. Any thread may read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "runel/library/foundations/bytes.h"
#include "runel/utils/hash.h"
#include "runel/utils/result.h"

namespace runel {

namespace memo {
class CacheBase;
}

// Why a PDF did not load: its password (or its kind of encryption) kept the reader out, or
// anything else did.
enum class PdfLoadFailure : uint8_t { Invalid, Encrypted };

class PdfDocument {
 public:
  // Opens `data` with the empty password.
  static Result<PdfDocument, PdfLoadFailure> new_(const Bytes& data);

  const Bytes& data() const;
  size_t page_count() const;
  // Whether the catalogue declares optional content groups (layers).
  bool has_optional_content() const;

  // The bytes' content hash: the parsed form takes no part.
  void hash(StableHasher& h) const { data().hash(h); }
  bool ptr_eq(const PdfDocument& other) const { return m_repr == other.m_repr; }

  struct Repr;
  explicit PdfDocument(std::shared_ptr<const Repr> repr) : m_repr(std::move(repr)) {}

 private:
  friend class PdfImage;
  std::shared_ptr<const Repr> m_repr;
};

// A page as the reader measured it, what drawing it elsewhere needs.
struct PdfPage {
  uint64_t index = 0;
  // The visible area, crop box within media box: left, bottom, right, top in the page's units;
  // empty when the page is shown at A4 for want of one.
  std::array<double, 4> visible{};
  // Clockwise quarter turns applied when the page is shown: 0, 90, 180 or 270.
  uint32_t rotation = 0;
};

class PdfImage {
 public:
  // Nothing when `page_index` (from 0) is not below the document's page count.
  static std::optional<PdfImage> new_(PdfDocument document, uint64_t page_index);

  const PdfDocument& document() const;
  uint64_t page_index() const;
  // The shown size in points, rotation applied.
  float width() const;
  float height() const;
  const PdfPage& page() const;

  // The document's hash, then the page index.
  void hash(StableHasher& h) const;
  bool ptr_eq(const PdfImage& other) const { return m_repr == other.m_repr; }

  struct Repr;
  explicit PdfImage(std::shared_ptr<const Repr> repr) : m_repr(std::move(repr)) {}

 private:
  std::shared_ptr<const Repr> m_repr;
};

// The size a page is shown at, in points, from its media and crop boxes (left, bottom, right,
// top) and its /Rotate: the visible area, A4 when it is empty, at least 1 pt a side, exchanged
// for quarter turns. Also the visible area and the rotation as `PdfPage` keeps them.
struct PdfPageSize {
  float width = 0;
  float height = 0;
  std::array<double, 4> visible{};
  uint32_t rotation = 0;
};
PdfPageSize pdf_page_size(const std::array<double, 4>& media, const std::array<double, 4>& crop, int64_t rotate);

// The caches behind the two `new_`, for their counters.
struct PdfCaches {
  const memo::CacheBase& documents;
  const memo::CacheBase& images;
};
PdfCaches pdf_caches();

}  // namespace runel
