// The PDF export of 100 hand-built pages of 3,000 glyphs each (60 lines of 50), in two faces.
// Goal: 25 ms per export once warm, each face built once per export; 1,000 labelled headings and
// 1,000 links add under 1 ms for outline and destinations. Tagged, with every line a paragraph:
// under 30 % more export time. 2,000 blocks clipped to rounded corners: within 1.2 times the
// export of the same blocks clipped square. 1,000 links, each a paragraph's text: tagged within
// 1.2 times the same export untagged. 100 pages, each with one 2000 x 2000 PNG and one JPEG: each
// image converted once per process, and an image adds under 0.05 ms to its page's export. 100
// pages, each showing page 1 of one 20-page PDF: one parse per process, a warm lookup of the page
// under 1 us, and under 0.1 ms per embedded page. A laid-out 1,000 x 5 table with a header:
// tagging adds under 20 % to its export. 100 pages, each with an Oklab gradient, a conic gradient and
// a tiling shared by all pages: a repeated gradient converted once per export, under 0.1 ms each.
// One 20 MB attachment: under 50 ms more than without it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <hb.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/layout/destination.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"
#include "raster_fixtures.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/pdf.h"
#include "runel/library/visualize/shape.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/pdf/pdf.h"

namespace runel {
namespace {

Font load(const char* file) {
  std::ifstream in(std::string(RUNEL_ASSET_FONTS) + "/" + file, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *Font::new_(Bytes::from_vec(std::move(data)), 0);
}

FrameItem line(const FontInstance& font, std::string_view text) {
  TextItem item{font, Abs::pt(10), Paint(Color(ProcessColor::luma(0))), Lang::english(), std::nullopt,
                SharedString(text), {}, {}, {}};
  for (size_t i = 0; i < text.size(); ++i) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font.ttf(), static_cast<unsigned char>(text[i]), &glyph);
    TextGlyph g;
    g.id = static_cast<uint16_t>(glyph);
    g.range = {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)};
    item.glyphs.push_back(g);
    item.set_advance(i, font.x_advance(g.id).value_or(Em(0.5)));
  }
  return FrameItem{std::move(item)};
}

// Ten labelled headings and ten links to them on each page, with or without the text.
void add_navigation(Page& page, int p) {
  for (int k = 0; k < 10; ++k) {
    uint64_t id = static_cast<uint64_t>(p * 10 + k + 1);
    HeadingElem heading;
    heading.body = TextElem::packed(Str("Section"));
    heading.level = Smart<NonZero<uint64_t>>::custom(*NonZero<uint64_t>::make(1 + k % 3));
    Content elem = pack(std::move(heading)).located(Location(u128{id}));
    elem = std::move(elem).labelled(Label::from_name("sec-" + std::to_string(id)));
    Point at(Abs::pt(60), Abs::pt(60 + 72 * k));
    page.frame.push(at, FrameItem{Tag::start(elem)});
    page.frame.push(at, FrameItem{Tag::end(Location(u128{id}), id)});
    uint64_t target = (id * 7919) % 1000 + 1;
    auto dest = std::make_shared<const Destination>(Destination::location(Location(u128{target})));
    page.frame.push(Point(Abs::pt(300), Abs::pt(60 + 72 * k)), FrameItem{LinkItem{dest, Size(Abs::pt(40), Abs::pt(10))}});
  }
}

// With `splits`, a strong run across the first paragraph end of every page and a float every ten
// pages, laid out at the page's foot and read after its first line.
// 20 MB behind a ZIP signature: data that is stored as it is, never deflated again.
Bytes twenty_megabytes() {
  std::vector<uint8_t> data(20u << 20);
  uint32_t state = 1;
  for (uint8_t& byte : data) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  const uint8_t zip[] = {'P', 'K', 3, 4};
  std::copy(std::begin(zip), std::end(zip), data.begin());
  return Bytes::from_vec(std::move(data));
}

PagedDocument hundred_pages(bool text = true, bool navigation = false, bool paragraphs = false, bool splits = false,
                            bool attached = false) {
  FontInstance regular = load("LibertinusSerif-Regular.otf").instantiate(FontVariant{}, Abs::pt(10), {});
  FontInstance bold = load("LibertinusSerif-Bold.otf").instantiate(FontVariant{}, Abs::pt(10), {});
  const std::string_view words = "The quick brown fox jumps over the lazy dog again.";
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    for (int l = 0; text && l < 60; ++l) {
      Point at(Abs::pt(60), Abs::pt(60 + 12 * l));
      auto id = static_cast<uint64_t>(100000 + p * 60 + l);
      auto strong = static_cast<uint64_t>(200000 + p);
      if (paragraphs) page.frame.push(at, FrameItem{Tag::start(pack(ParElem{}).located(Location(u128{id})))});
      if (splits && l == 1) page.frame.push(at, FrameItem{Tag::end(Location(u128{strong}), strong)});
      page.frame.push(at, line(l % 10 == 0 ? bold : regular, words));
      if (splits && l == 0)
        page.frame.push(at, FrameItem{Tag::start(pack(StrongElem{}).located(Location(u128{strong})))});
      if (paragraphs) page.frame.push(at, FrameItem{Tag::end(Location(u128{id}), id)});
      if (splits && l == 0 && p % 10 == 0) {
        auto place = static_cast<uint64_t>(300000 + p);
        PlaceElem elem;
        elem.float_ = true;
        page.frame.push(at, FrameItem{Tag::start(pack(std::move(elem)).located(Location(u128{place})))});
        page.frame.push(at, FrameItem{Tag::end(Location(u128{place}), place)});
        Frame floating = Frame::soft(Size(Abs::pt(400), Abs::pt(12)));
        floating.push(Point(), line(regular, words));
        floating.set_parent(GroupParent{Location(u128{place}), 0});
        page.frame.push_frame(Point(Abs::pt(60), Abs::pt(800)), std::move(floating));
      }
    }
    if (navigation) add_navigation(page, p);
    if (attached && p == 0) {
      PdfAttachElem elem;
      elem.path = {PathOrStr(Str("data.zip")), SharedString("data.zip")};
      elem.data = twenty_megabytes();
      page.frame.push(Point(), FrameItem{Tag::start(pack(std::move(elem)).located(Location(u128{400000})))});
      page.frame.push(Point(), FrameItem{Tag::end(Location(u128{400000}), 400000)});
    }
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

// The outline of a block with its corners rounded at `r`: a line along each side and one cubic per
// quarter circle.
Curve rounded(Size size, Abs r) {
  // The control distance of a quarter circle drawn as one cubic.
  const double k = 0.5522847498 * r.to_raw();
  const double w = size.x.to_raw(), h = size.y.to_raw(), rr = r.to_raw();
  auto p = [](double x, double y) { return Point(Abs::raw(x), Abs::raw(y)); };
  Curve c;
  c.move_(p(rr, 0));
  c.line(p(w - rr, 0));
  c.cubic(p(w - rr + k, 0), p(w, rr - k), p(w, rr));
  c.line(p(w, h - rr));
  c.cubic(p(w, h - rr + k), p(w - rr + k, h), p(w - rr, h));
  c.line(p(rr, h));
  c.cubic(p(rr - k, h), p(0, h - rr + k), p(0, h - rr));
  c.line(p(0, rr));
  c.cubic(p(0, rr - k), p(rr - k, 0), p(rr, 0));
  c.close();
  return c;
}

// 100 pages of 20 blocks, each a grey background and a line of text in a group clipped to the
// block, with rounded or square corners.
PagedDocument clipped_pages(bool round) {
  FontInstance regular = load("LibertinusSerif-Regular.otf").instantiate(FontVariant{}, Abs::pt(10), {});
  Size block(Abs::pt(240), Abs::pt(30));
  FrameItem background{Shape{Geometry::rect(block), Paint(Color(ProcessColor::luma(0.9f))), FillRule::NonZero,
                             std::nullopt, Span::detached()}};
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    for (int b = 0; b < 20; ++b) {
      Frame inner = Frame::hard(block);
      inner.push(Point(), background);
      inner.push(Point(Abs::pt(8), Abs::pt(19)), line(regular, "A block with its corners clipped."));
      inner.clip(std::make_shared<const Curve>(round ? rounded(block, Abs::pt(8)) : Curve::rect(block)));
      page.frame.push_frame(Point(Abs::pt(60), Abs::pt(40 + 38 * b)), std::move(inner));
    }
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

// 100 pages, each with a rectangle in one Oklab gradient, a square in one conic gradient and a square
// in one tiling of a small square: the paints are shared, as a document's set rules share them.
// With `solid`, the same shapes in one grey, the baseline the paints add to.
PagedDocument painted_pages(bool solid = false) {
  std::vector<ColorStop> stops = {{Color(ProcessColor::oklab(0.3f, 0.1f, -0.1f)), Ratio(0)},
                                  {Color(ProcessColor::oklab(0.9f, -0.1f, 0.1f)), Ratio(1)}};
  Paint linear(Gradient(LinearGradient{stops, Angle::deg(30), ColorSpace::Oklab, std::nullopt, true}));
  Paint conic(Gradient(ConicGradient{stops, Angle::deg(0), Axes<Ratio>(Ratio(0.5), Ratio(0.5)), ColorSpace::Oklch,
                                     std::nullopt, true}));
  TilingInner tile;
  tile.frame = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  tile.frame.push(Point(Abs::pt(2), Abs::pt(2)),
                  FrameItem{Shape{Geometry::rect(Size(Abs::pt(6), Abs::pt(6))), Paint(Color(ProcessColor::luma(0.2f))),
                                  FillRule::NonZero, std::nullopt, Span::detached()}});
  tile.size = tile.frame.size();
  tile.spacing = Size(Abs::pt(5), Abs::pt(5));
  Paint tiling(Tiling(std::move(tile)));
  if (solid) linear = conic = tiling = Paint(Color(ProcessColor::luma(0.5f)));
  auto filled = [](Size size, Paint paint) {
    return FrameItem{Shape{Geometry::rect(size), std::move(paint), FillRule::NonZero, std::nullopt, Span::detached()}};
  };
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    page.frame.push(Point(Abs::pt(60), Abs::pt(60)), filled(Size(Abs::pt(400), Abs::pt(80)), linear));
    page.frame.push(Point(Abs::pt(60), Abs::pt(200)), filled(Size(Abs::pt(200), Abs::pt(200)), conic));
    page.frame.push(Point(Abs::pt(300), Abs::pt(200)), filled(Size(Abs::pt(200), Abs::pt(200)), tiling));
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

// 100 pages of ten paragraphs, each one line of text that is a link to a URL, as layout tags it:
// the paragraph, the link marker with its alternative text, the run and its link item.
PagedDocument linked_pages() {
  FontInstance regular = load("LibertinusSerif-Regular.otf").instantiate(FontVariant{}, Abs::pt(10), {});
  auto text = line(regular, "The quick brown fox jumps over the lazy dog again.");
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    for (int l = 0; l < 10; ++l) {
      Point at(Abs::pt(60), Abs::pt(60 + 72 * l));
      auto par = static_cast<uint64_t>(200000 + p * 20 + 2 * l), link = par + 1;
      std::string url = "https://example.com/" + std::to_string(p * 10 + l);
      page.frame.push(at, FrameItem{Tag::start(pack(ParElem{}).located(Location(u128{par})))});
      page.frame.push(at, FrameItem{Tag::start(pack(LinkMarker{Content::empty(), SharedString(url)})
                                                   .located(Location(u128{link})))});
      page.frame.push(at, text);
      auto dest = std::make_shared<const Destination>(Destination::url(SharedString(url)));
      page.frame.push(Point(Abs::pt(60), Abs::pt(52 + 72 * l)), FrameItem{LinkItem{dest, Size(Abs::pt(240), Abs::pt(10))}});
      page.frame.push(at, FrameItem{Tag::end(Location(u128{link}), link)});
      page.frame.push(at, FrameItem{Tag::end(Location(u128{par}), par)});
    }
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

// 100 pages, each showing the same PNG of 2000 x 2000 pixels and the same small JPEG.
PagedDocument image_pages() {
  std::vector<uint8_t> samples(size_t{2000} * 2000 * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i * 7) / 3);
  std::vector<uint8_t> png = fixtures::png(2000, 2000, 2, 8, samples);
  std::vector<uint8_t> jpeg = fixtures::jpeg(64, 48, 3, std::vector<uint8_t>(64 * 48 * 3, 128), {});
  auto image = [](const std::vector<uint8_t>& data, ExchangeFormat format) {
    Bytes bytes = Bytes::from_string(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return Image::new_(RasterImage::new_impl(bytes, format, std::nullopt).value(), std::nullopt, std::nullopt);
  };
  std::shared_ptr<const Image> photo = image(png, ExchangeFormat::Png), small = image(jpeg, ExchangeFormat::Jpg);
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    page.frame.push(Point(Abs::pt(60), Abs::pt(60)), FrameItem{ImageItem{photo, Size(Abs::pt(400), Abs::pt(400)), 0}});
    page.frame.push(Point(Abs::pt(60), Abs::pt(500)), FrameItem{ImageItem{small, Size(Abs::pt(64), Abs::pt(48)), 0}});
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

// A PDF of 20 A4 pages of 40 lines of Helvetica each, with its cross-reference table.
Bytes twenty_page_pdf() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < 20; ++p) {
    size_t number = objects.size() + 1;
    kids += std::to_string(number) + " 0 R ";
    std::string content = "BT /F1 11 Tf 60 780 Td 14 TL\n";
    for (int l = 0; l < 40; ++l)
      content += "(Line " + std::to_string(l) + " of page " + std::to_string(p + 1) + ") '\n";
    content += "ET";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents " +
        std::to_string(number + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 20 >>";
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return Bytes::from_string(out);
}

const Bytes& shared_pdf() {
  static const Bytes bytes = twenty_page_pdf();
  return bytes;
}

std::shared_ptr<const Image> first_page_image() {
  PdfDocument document = PdfDocument::new_(shared_pdf()).value();
  return Image::new_pdf(*PdfImage::new_(document, 0), std::nullopt, std::nullopt);
}

// 100 pages, each showing page 1 of the same 20-page PDF at half its size.
PagedDocument pdf_page_pages() {
  std::shared_ptr<const Image> image = first_page_image();
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    page.frame.push(Point(Abs::pt(60), Abs::pt(60)), FrameItem{ImageItem{image, Size(Abs::pt(297), Abs::pt(421)), 0}});
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

void export_loop(benchmark::State& state, const PagedDocument& document, bool tagged = false,
                 PdfConfiguration configuration = PdfConfiguration::default_()) {
  PdfOptions options;
  options.tagged = tagged;
  options.configuration = configuration;
  size_t bytes = 0;
  for (auto _ : state) {
    // Every export cold: the export keeps streams, subsets and glyph runs between exports.
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    auto pdf = runel_pdf::pdf(document, options);
    if (pdf.is_err()) state.SkipWithError("export failed");
    bytes = pdf.is_ok() ? pdf.value().size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PdfExport(benchmark::State& state) { export_loop(state, hundred_pages()); }
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond);
// The same pages with one 20 MB attachment: the goal is under 50 ms more, and the data shared,
// never copied (peak memory up under 25 MB).
void BM_PdfExportAttached(benchmark::State& state) {
  export_loop(state, hundred_pages(true, false, false, false, true));
}
BENCHMARK(BM_PdfExportAttached)->Unit(benchmark::kMillisecond);

// The same pages with a paragraph's tags around every line: untagged, then tagged.
void BM_PdfExportParagraphs(benchmark::State& state) { export_loop(state, hundred_pages(true, false, true)); }
BENCHMARK(BM_PdfExportParagraphs)->Unit(benchmark::kMillisecond);
void BM_PdfExportTagged(benchmark::State& state) { export_loop(state, hundred_pages(true, false, true), true); }
BENCHMARK(BM_PdfExportTagged)->Unit(benchmark::kMillisecond);
// The tagged pages under PDF/A-2b and PDF/UA-1: the checks and the declarations on top of the
// tagged run; the goal is under 10 % more.
void BM_PdfExportArchival(benchmark::State& state) {
  PagedDocument document = hundred_pages(true, false, true);
  document.info.title = Str("Bench");
  export_loop(state, document, true, PdfConfiguration::build(true, PdfA::A2b, std::nullopt).value());
}
BENCHMARK(BM_PdfExportArchival)->Unit(benchmark::kMillisecond);
// Split tags and floats: within 5 % of the tagged run.
void BM_PdfExportTaggedSplits(benchmark::State& state) {
  export_loop(state, hundred_pages(true, false, true, true), true);
}
BENCHMARK(BM_PdfExportTaggedSplits)->Unit(benchmark::kMillisecond);

// With 1,000 labelled headings (bookmarks and named destinations) and 1,000 links.
void BM_PdfExportNavigation(benchmark::State& state) { export_loop(state, hundred_pages(true, true)); }
BENCHMARK(BM_PdfExportNavigation)->Unit(benchmark::kMillisecond);

// The same navigation on pages without text: what outline, destinations and links cost.
void BM_PdfNavigationOnly(benchmark::State& state) { export_loop(state, hundred_pages(false, true)); }
BENCHMARK(BM_PdfNavigationOnly)->Unit(benchmark::kMillisecond);
void BM_PdfClippedSquare(benchmark::State& state) { export_loop(state, clipped_pages(false)); }
BENCHMARK(BM_PdfClippedSquare)->Unit(benchmark::kMillisecond);
void BM_PdfClippedRounded(benchmark::State& state) { export_loop(state, clipped_pages(true)); }
BENCHMARK(BM_PdfClippedRounded)->Unit(benchmark::kMillisecond);

void BM_PdfPaintedPages(benchmark::State& state) { export_loop(state, painted_pages()); }
BENCHMARK(BM_PdfPaintedPages)->Unit(benchmark::kMillisecond);
void BM_PdfSolidPages(benchmark::State& state) { export_loop(state, painted_pages(true)); }
BENCHMARK(BM_PdfSolidPages)->Unit(benchmark::kMillisecond);

void BM_PdfLinksUntagged(benchmark::State& state) { export_loop(state, linked_pages()); }
BENCHMARK(BM_PdfLinksUntagged)->Unit(benchmark::kMillisecond);
void BM_PdfLinksTagged(benchmark::State& state) { export_loop(state, linked_pages(), true); }
BENCHMARK(BM_PdfLinksTagged)->Unit(benchmark::kMillisecond);

// Warm, as in an edit loop: the images were converted by the first export.
void BM_PdfImagePages(benchmark::State& state) {
  static const PagedDocument document = image_pages();
  PdfOptions options;
  options.tagged = false;
  size_t bytes = 0;
  for (auto _ : state) {
    auto pdf = runel_pdf::pdf(document, options);
    if (pdf.is_err()) state.SkipWithError("export failed");
    bytes = pdf.is_ok() ? pdf.value().size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PdfImagePages)->Unit(benchmark::kMillisecond);
// Warm: the file was parsed and its page measured by the first call; `parses` counts the
// document cache's misses in the process so far.
void BM_PdfPageLookupWarm(benchmark::State& state) {
  first_page_image();
  for (auto _ : state) {
    Result<PdfDocument, PdfLoadFailure> document = PdfDocument::new_(shared_pdf());
    benchmark::DoNotOptimize(PdfImage::new_(document.value(), 0));
  }
  state.counters["parses"] = static_cast<double>(pdf_caches().documents.misses());
}
BENCHMARK(BM_PdfPageLookupWarm)->Unit(benchmark::kNanosecond);
// Warm, beside BM_PdfEmptyPagesWarm: each export opens the file once and embeds one form.
void BM_PdfPdfPages(benchmark::State& state) {
  static const PagedDocument document = pdf_page_pages();
  PdfOptions options;
  options.tagged = false;
  size_t bytes = 0;
  for (auto _ : state) {
    auto pdf = runel_pdf::pdf(document, options);
    if (pdf.is_err()) state.SkipWithError("export failed");
    bytes = pdf.is_ok() ? pdf.value().size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["parses"] = static_cast<double>(pdf_caches().documents.misses());
}
BENCHMARK(BM_PdfPdfPages)->Unit(benchmark::kMillisecond);
void BM_PdfEmptyPagesWarm(benchmark::State& state) {
  static const PagedDocument document = hundred_pages(false, false);
  PdfOptions options;
  options.tagged = false;
  for (auto _ : state) benchmark::DoNotOptimize(runel_pdf::pdf(document, options).is_ok());
}
BENCHMARK(BM_PdfEmptyPagesWarm)->Unit(benchmark::kMillisecond);

void BM_PdfEmptyPages(benchmark::State& state) { export_loop(state, hundred_pages(false, false)); }
BENCHMARK(BM_PdfEmptyPages)->Unit(benchmark::kMillisecond);

// 1,000 rows of 5 cells below a repeated header, laid out once.
const PagedDocument& table_pages() {
  static const PagedDocument document = [] {
    MemoryWorld world(default_library(), "main.rnl", "");
    world.add_builtin_fonts();
    TableElem table;
    table.columns = TrackSizings(std::vector<Sizing>(5, Sizing::auto_()));
    auto cell = [](const char* text) {
      TableCell c;
      c.body = TextElem::packed(Str(text));
      return pack(std::move(c));
    };
    std::vector<TableChild> children;
    TableHeader header;
    for (int i = 0; i < 5; i++) header.children.push_back(TableItem{cell("Head")});
    children.push_back(TableChild{pack(std::move(header))});
    for (int i = 0; i < 5000; i++) children.push_back(TableChild{cell("Word")});
    table.children = std::move(children);
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
    Styles root;
    SourceResult<PagedDocument> laid_out = create(engine, pack(std::move(table)), StyleChain(root));
    return laid_out.is_ok() ? std::move(laid_out).value() : PagedDocument{};
  }();
  return document;
}

void BM_PdfTableUntagged(benchmark::State& state) { export_loop(state, table_pages()); }
BENCHMARK(BM_PdfTableUntagged)->Unit(benchmark::kMillisecond);
void BM_PdfTableTagged(benchmark::State& state) { export_loop(state, table_pages(), true); }
BENCHMARK(BM_PdfTableTagged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
