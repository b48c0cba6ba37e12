// PDF documents as image sources: the memoised load, the page images and the size a page is
// shown at. The reader itself is pdf_qpdf.cpp.
#include "runel/library/visualize/pdf.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf_qpdf.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"

namespace runel {

// Constant initialisation makes the slot ready before any dynamic initialiser runs. The reader
// installs its table from such an initialiser in another translation unit, and the order between
// units is not fixed.
constinit PartSlot<pdf_reader::Entries> pdf_reader::entries("runel-pdf-images");

// The page count and the optional-content answer are stored at load time, so the getters need
// neither the reader nor its lock.
struct PdfDocument::Repr {
  std::shared_ptr<pdf_reader::Parsed> parsed;
  Bytes data;
  size_t pages = 0;
  bool optional_content = false;
};

// Holding the document keeps the parsed PDF alive for as long as one of its pages is in use.
// `width` and `height` are the size as shown, after rotation.
struct PdfImage::Repr {
  PdfDocument document;
  PdfPage page;
  float width = 0, height = 0;
};

namespace {

// Failures are cached like successes, so a broken or encrypted file is not parsed again while its
// entry lasts.
memo::Cache<Result<PdfDocument, PdfLoadFailure>>& pdf_document_cache() {
  static auto* cache = new memo::Cache<Result<PdfDocument, PdfLoadFailure>>("pdf document");
  return *cache;
}

memo::Cache<std::optional<PdfImage>>& pdf_image_cache() {
  static auto* cache = new memo::Cache<std::optional<PdfImage>>("pdf image");
  return *cache;
}

}  // namespace

PdfCaches pdf_caches() { return {pdf_document_cache(), pdf_image_cache()}; }

const Bytes& PdfDocument::data() const { return m_repr->data; }
size_t PdfDocument::page_count() const { return m_repr->pages; }
bool PdfDocument::has_optional_content() const { return m_repr->optional_content; }

const PdfDocument& PdfImage::document() const { return m_repr->document; }
uint64_t PdfImage::page_index() const { return m_repr->page.index; }
float PdfImage::width() const { return m_repr->width; }
float PdfImage::height() const { return m_repr->height; }
const PdfPage& PdfImage::page() const { return m_repr->page; }

// The size and rotation are left out because they follow from the document and the index.
void PdfImage::hash(StableHasher& h) const {
  m_repr->document.hash(h);
  h.write_u64(m_repr->page.index);
}

// The visible area is where the two boxes overlap. With media 0 0 612 792, crop 100 100 400 500
// and a turn of 90, it is 300 by 400 and the page is shown at 400 by 300.
PdfPageSize pdf_page_size(const std::array<double, 4>& media, const std::array<double, 4>& crop, int64_t rotate) {
  PdfPageSize out;
  double left = std::max(media[0], crop[0]), right = std::min(media[2], crop[2]);
  double bottom = std::max(media[1], crop[1]), top = std::min(media[3], crop[3]);
  // Boxes that do not overlap would give a right edge left of the left one. The `max` turns that
  // into an area of no extent.
  out.visible = {left, bottom, std::max(left, right), std::max(bottom, top)};
  // Sides too large for a float, or no number at all, count as empty.
  auto side = [](double from, double to) {
    double d = to > from ? to - from : 0;
    auto f = static_cast<float>(d);
    return std::isfinite(f) ? f : 0.0f;
  };
  float w = side(left, right), h = side(bottom, top);
  constexpr float kEmpty = 1.0f / 4096.0f;
  if (std::fabs(w) <= kEmpty || std::fabs(h) <= kEmpty) {
    // Nothing of such a page is drawn at that size.
    out.visible = {left, bottom, left, bottom};
    w = 595.27557f;
    h = 841.88977f;
  } else {
    // Very thin pages are widened to one unit, so 0.5 by 200 becomes 1 by 200, while `visible`
    // keeps the real box.
    w = std::max(w, 1.0f);
    h = std::max(h, 1.0f);
  }
  // A turn that is not a multiple of 90 degrees shows the page upright.
  int64_t turn = ((rotate % 360) + 360) % 360;
  // The remainder keeps its sign in C++, hence the added 360: -90 becomes 270, 450 becomes 90, and
  // 45 falls back to 0.
  out.rotation = turn % 90 == 0 ? static_cast<uint32_t>(turn) : 0;
  if (out.rotation == 90 || out.rotation == 270) std::swap(w, h);
  out.width = w;
  out.height = h;
  return out;
}

Result<PdfDocument, PdfLoadFailure> PdfDocument::new_(const Bytes& data) {
  TimingScope scope("load pdf document");
  StableHasher h;
  data.hash(h);
  return pdf_document_cache().call(h.finish128(), [&]() -> Result<PdfDocument, PdfLoadFailure> {
    // The parser keeps pointing into these bytes after this call, so the span is taken from the
    // shared copy, which is handed over along with it.
    auto keep = std::make_shared<const Bytes>(data);
    std::span<const uint8_t> bytes = keep->deref();
    pdf_reader::Opened opened = pdf_reader::entries.get().open(bytes.data(), bytes.size(), keep);
    // This check has to come first: an encrypted file has no parsed document either and would
    // otherwise be reported as invalid.
    if (opened.failure == pdf_reader::Failure::Encrypted) return Err(PdfLoadFailure::Encrypted);
    if (!opened.parsed) return Err(PdfLoadFailure::Invalid);
    auto repr = std::make_shared<Repr>();
    repr->parsed = std::move(opened.parsed);
    repr->data = data;
    repr->pages = pdf_reader::entries.get().page_count(*repr->parsed);
    repr->optional_content = pdf_reader::entries.get().has_optional_content(*repr->parsed);
    return PdfDocument(std::move(repr));
  });
}

std::optional<PdfImage> PdfImage::new_(PdfDocument document, uint64_t page_index) {
  StableHasher h;
  document.hash(h);
  h.write_u64(page_index);
  return pdf_image_cache().call(h.finish128(), [&]() -> std::optional<PdfImage> {
    // A page past the end is an ordinary result here, which `load_pdf` turns into an error for the
    // user.
    if (page_index >= document.page_count()) return std::nullopt;
    pdf_reader::PageBoxes boxes = pdf_reader::entries.get().page_boxes(*document.m_repr->parsed, page_index);
    PdfPageSize size = pdf_page_size(boxes.media, boxes.crop, boxes.rotate);
    return PdfImage(std::make_shared<const Repr>(
        Repr{std::move(document), PdfPage{page_index, size.visible, size.rotation}, size.width, size.height}));
  });
}

}  // namespace runel
