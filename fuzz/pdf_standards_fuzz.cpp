// Bytes as a PDF target and a small document drawn for it: the first byte picks PDF/UA-1 and the
// PDF/A profile, the second the version; the rest, in records of four bytes, places text runs of
// any code points (glyphs from the bytes, some missing), fills of any alpha, images with and
// without alpha and interpolation, and links in untagged files. The export yields diagnostics
// only, or a file qpdf reads that keeps every rule of the standards checker.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lossy_utf8.h"
#include "runel/layout/paged_document.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/layout/destination.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/raster.h"
#include "runel/library/visualize/shape.h"
#include "runel/pdf/pdf.h"
#include "runel/pdf/standards.h"
#include "standards_checker.h"

using namespace runel;

namespace {

const FontInstance& font() {
  static const FontInstance instance = [] {
    std::ifstream in(std::string(RUNEL_ASSET_FONTS) + "/LibertinusSerif-Regular.otf", std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Font::new_(Bytes::from_vec(std::move(data)), 0)->instantiate(FontVariant{}, Abs::pt(10), {});
  }();
  return instance;
}

// A run whose text is the bytes, read as UTF-8, and whose glyphs are the bytes as ids: some are
// the notdef glyph, some past the face's glyphs, some stand for no text.
std::shared_ptr<const TextItem> text_run(std::string_view bytes) {
  std::string text = fuzz::lossy_utf8(bytes);
  auto item = std::make_shared<TextItem>(TextItem{font(),
                                                  Abs::pt(10),
                                                  Paint(Color(ProcessColor::luma(0))),
                                                  Lang::english(),
                                                  std::nullopt,
                                                  SharedString(text),
                                                  {}});
  for (size_t i = 0; i < bytes.size(); ++i) {
    TextGlyph g;
    g.id = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) * 7);
    auto start = static_cast<uint16_t>(std::min(i, text.size()));
    g.range = {start, static_cast<uint16_t>(std::min(i + (i % 3 == 2 ? 0 : 1), text.size()))};
    item->glyphs.push_back(g);
    item->set_advance(i, Em(0.5));
  }
  return item;
}

// A 2 x 2 raster, with alpha when asked.
std::shared_ptr<const Image> raster(bool alpha, bool smooth) {
  std::vector<uint8_t> pixels(2 * 2 * (alpha ? 4 : 3), 0x80);
  PixelFormat format{alpha ? PixelEncoding::Rgba8 : PixelEncoding::Rgb8, 2, 2};
  auto decoded = RasterImage::new_impl(Bytes(std::move(pixels)), format, std::nullopt);
  if (!decoded.is_ok()) return nullptr;
  return Image::new_(decoded.release_value(), std::nullopt, smooth ? ImageScaling::Smooth : ImageScaling::Pixelated);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  bool ua = data[0] & 0x80;
  uint8_t a = (data[0] & 0x7F) % 12;
  std::optional<PdfA> pdfa;
  if (a < 11) pdfa = static_cast<PdfA>(a);
  std::optional<PdfVersion> version;
  if (data[1] % 6 < 5) version = static_cast<PdfVersion>(data[1] % 6);
  auto configuration = PdfConfiguration::build(ua, pdfa, version);
  if (configuration.is_err()) return 0;

  // Hand-built links have no link tags around them, which tagged output needs.
  bool tagged = (data[1] & 0x40) || ua || a == 0 || a == 2 || a == 5;
  Page page;
  page.frame = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
  for (size_t at = 2; at + 4 <= size; at += 4) {
    Point point(Abs::pt(data[at + 1]), Abs::pt(data[at + 2]));
    switch (data[at] % 4) {
      case 0:
        page.frame.push(point, FrameItem{*text_run(std::string_view(reinterpret_cast<const char*>(data + at + 1), 3))});
        break;
      case 1: {
        Paint fill(Color(ProcessColor::rgb(1, 0, 0, static_cast<float>(data[at + 3]) / 255.0f)));
        Shape rect{Geometry::rect(Size(Abs::pt(10), Abs::pt(10))), fill, FillRule::NonZero, std::nullopt,
                   Span::detached()};
        page.frame.push(point, FrameItem{std::move(rect)});
        break;
      }
      case 2:
        if (auto image = raster(data[at + 3] & 1, data[at + 3] & 2))
          page.frame.push(point, FrameItem{ImageItem{image, Size(Abs::pt(10), Abs::pt(10)), 0}});
        break;
      default:
        if (tagged) break;
        page.frame.push(point, FrameItem{LinkItem{std::make_shared<const Destination>(
                                                      Destination::url(SharedString("https://example.com"))),
                                                  Size(Abs::pt(10), Abs::pt(10))}});
        break;
    }
  }
  SharedVec<Page> pages;
  pages.push(std::move(page));
  DocumentInfo info;
  if (size % 2 == 0) info.title = Str("Fuzzed");
  PagedDocument document = PagedDocument::new_(std::move(pages), std::move(info));
  PdfOptions options = PdfOptions::default_();
  options.tagged = data[1] & 0x40;
  options.configuration = configuration.value();
  auto pdf = runel_pdf::pdf(document, options);
  if (pdf.is_err()) return 0;
  const PdfConfiguration& c = options.configuration;
  if (!runel::pdf_test::standard_problems(pdf.value(), c.ua(), c.pdfa() ? static_cast<uint8_t>(*c.pdfa()) : 11,
                                          static_cast<uint8_t>(c.version()))
           .empty())
    abort();
  return 0;
}
