// Image items: the raster's writer image (converted once per raster and interpolation), drawn
// under the item's transform, reoriented for JPEG photographs, and marked for tagged output; a
// PDF page as a form of its embedded file.
#include <memory>
#include <string>
#include <utility>

#include "convert.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/pdf_raster.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export {

namespace {

// The raster as the writer asks for it; the channels are computed when first asked for.
class RasterSource final : public pw::ImageSource {
 public:
  explicit RasterSource(const RasterImage& raster) : m_source(raster) {}

  uint32_t width() const override { return m_source.image().width(); }
  uint32_t height() const override { return m_source.image().height(); }
  uint8_t components() const override { return static_cast<uint8_t>(m_source.components()); }
  std::span<const uint8_t> pixels() const override { return m_source.color_channel(); }
  std::optional<std::span<const uint8_t>> alpha() const override { return m_source.alpha_channel(); }
  std::optional<std::span<const uint8_t>> icc() const override {
    const std::optional<Bytes>& profile = m_source.image().icc();
    if (!profile) return std::nullopt;
    return profile->deref();
  }

 private:
  PdfRasterSource m_source;
};

using Converted = std::shared_ptr<const Result<pw::ImageRef, std::string>>;

Converted raster_to_writer_image(const RasterImage& raster, bool interpolate) {
  static auto* cache = new memo::Cache<Converted>("raster_to_writer_image");
  StableHasher h;
  raster.hash(h);
  h.write_u8(interpolate ? 1 : 0);
  return cache->call(h.finish128(), [&] {
    const ExchangeFormat* format = raster.format().exchange();
    if (format && *format == ExchangeFormat::Jpg) {
      std::optional<std::span<const uint8_t>> icc;
      if (raster.icc()) icc = raster.icc()->deref();
      return std::make_shared<const Result<pw::ImageRef, std::string>>(
          pw::image_from_jpeg(raster.data().deref(), icc, interpolate));
    }
    RasterSource source(raster);
    return std::make_shared<const Result<pw::ImageRef, std::string>>(pw::image_from_source(source, interpolate));
  });
}

// The writer's embedded file of the page's document; the page is chosen when it is drawn.
pw::EmbeddedPdfRef pdf_to_writer_document(const PdfImage& pdf) {
  static auto* cache = new memo::Cache<pw::EmbeddedPdfRef>("pdf_to_writer_document");
  StableHasher h;
  pdf.hash(h);
  return cache->call(h.finish128(), [&] {
    auto bytes = std::make_shared<const Bytes>(pdf.document().data());
    return std::make_shared<const pw::EmbeddedPdf>(pw::EmbeddedPdf{bytes->deref(), bytes});
  });
}

// x' = a x + c y + e, y' = b x + d y + f; `m · n` applies n first.
pw::Transform mul(const pw::Transform& m, const pw::Transform& n) {
  return {m.a * n.a + m.c * n.b,       m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d,       m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

// Mirrors within [0, w] on x or [0, h] on y; the quarter turn that swaps the axes.
pw::Transform flip_x(float w) { return {-1, 0, 0, 1, w, 0}; }
pw::Transform flip_y(float h) { return {1, 0, 0, -1, 0, h}; }
constexpr pw::Transform kSwap{0, 1, 1, 0, 0, 0};

// The transform and drawing size that undo a JPEG's EXIF orientation in a box of w × h points:
// the writer draws the stored, unrotated pixels.
std::pair<pw::Transform, std::array<float, 2>> orientation(const RasterImage& raster, float w, float h) {
  const ExchangeFormat* format = raster.format().exchange();
  std::optional<uint32_t> value = raster.exif_orientation();
  if (!format || *format != ExchangeFormat::Jpg || !value) return {pw::Transform{}, {w, h}};
  switch (*value) {
    case 2: return {flip_x(w), {w, h}};
    case 3: return {mul(flip_x(w), flip_y(h)), {w, h}};
    case 4: return {flip_y(h), {w, h}};
    case 5: return {kSwap, {h, w}};
    case 6: return {mul(kSwap, flip_y(w)), {h, w}};
    case 7: return {mul(kSwap, mul(flip_x(h), flip_y(w))), {h, w}};
    case 8: return {mul(kSwap, flip_x(h)), {h, w}};
    default: return {pw::Transform{}, {w, h}};
  }
}

}  // namespace

SourceResult<pw::ImageRef> writer_raster(const RasterImage& raster, bool interpolate, Span span) {
  Converted converted = raster_to_writer_image(raster, interpolate);
  if (converted->is_err())
    return Err(Diagnostics{
        CompilerDiagnostic::error_at(span, SharedString("failed to process image (" + converted->error() + ")"))});
  return converted->value();
}

SourceResult<void> handle_image(ExportContext& ec, FrameContext& fc, const Image& image, Size size,
                                pw::Surface& surface, Span span) {
  TimingScope scope("handle image", span.raw());
  // Images are the export's document's: a page walked alone stops here.
  if (ec.recorder)
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "an image is drawn in the export's document")});
  const Transform& transform = fc.state().transform;
  surface.push_transform(to_writer(transform));
  surface.set_location(span.raw());
  bool interpolate = image.scaling() == ImageScaling::Smooth;
  ec.image_spans.insert(span.raw());

  bool marked = false;
  if (tags::Tagging* tagging = ec.active_tagging()) {
    if (tagging->profiles.ua) tags::update_bbox(*tagging, fc.page_index, transform, Point(), Point(size.x, size.y));
    std::optional<std::string> alt;
    if (image.alt()) alt = image.alt()->str();
    marked = tags::image_hook(*tagging, alt, surface);
  }
  auto leave = [&] {
    if (marked) surface.end_tagged();
    surface.pop();
    surface.reset_location();
  };

  float w = to_pt(size.x), h = to_pt(size.y);
  if (image.kind() == Image::Kind::Svg) {
    SourceResult<void> drawn = draw_svg(ec, image.svg(), w, h, surface, span);
    leave();
    return drawn;
  }
  if (image.kind() == Image::Kind::Pdf) {
    const PdfPage& page = image.pdf().page();
    // The writer draws nothing into an empty or non-finite box.
    surface.draw_pdf_page(pdf_to_writer_document(image.pdf()), page.index, page.visible, page.rotation, w, h);
    leave();
    return {};
  }
  const RasterImage& raster = image.raster();
  auto [oriented, drawn] = orientation(raster, w, h);
  surface.push_transform(oriented);
  Converted converted = raster_to_writer_image(raster, interpolate);
  if (converted->is_err()) {
    surface.pop();
    leave();
    return Err(Diagnostics{
        CompilerDiagnostic::error_at(span, SharedString("failed to process image (" + converted->error() + ")"))});
  }
  const pw::ImageRef& writer_image = converted->value();
  ec.image_origins.try_emplace(writer_image.get(), span);
  surface.draw_image(writer_image, drawn[0], drawn[1]);
  surface.pop();
  leave();
  return {};
}

}  // namespace runel::pdf_export
