// SVG images: an SVG of 50,000 rectangles in 200 groups (about 2 MB), parsed into its tree,
// loaded again from the memo cache, and drawn into a PDF. Goals: parse under 50 ms, a cache hit
// under 1 µs, drawing under 20 ms. Then 2,000 elements painted with gradients and patterns drawn
// into a page (goal: under 10 ms, equal shadings written once), and one blurred group rasterised
// (goal: under 30 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/library/layout/frame.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/svg.h"
#include "runel/library/visualize/svg_raster.h"
#include "runel/library/visualize/svg_tree.h"
#include "runel/pdf/pdf.h"
#include "visualize/svg/parse.h"

namespace runel {
namespace {

constexpr int kRects = 50'000;

const std::string& rects() {
  static const std::string text = [] {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500\" height=\"500\">\n";
    char buf[128];
    // Rows of 250 squares, each row a group with its own fill.
    for (int i = 0; i < kRects; i++) {
      if (i % 250 == 0) {
        std::snprintf(buf, sizeof buf, "%s<g fill=\"#%02x%02x80\">\n", i ? "</g>\n" : "", i / 250 % 256, i / 64 % 256);
        out += buf;
      }
      std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"2\" height=\"2\"/>\n", i % 250 * 2, i / 250 * 2 % 500);
      out += buf;
    }
    return out + "</g>\n</svg>\n";
  }();
  return text;
}

const MemoryWorld& world() {
  static const MemoryWorld* w = new MemoryWorld(default_library(), "svg.rnl", "");
  return *w;
}

void BM_SvgParse(benchmark::State& state) {
  const std::string& text = rects();
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  svg::Options options = svg::base_options();
  for (auto _ : state) {
    auto tree = svg::parse(bytes, options);
    if (tree.is_err()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(tree);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SvgParse)->Unit(benchmark::kMillisecond);

void BM_SvgLoadCacheHit(benchmark::State& state) {
  Bytes data = Bytes::from_string(rects());
  std::vector<std::string> families;
  auto warm = SvgImage::with_fonts_images(data, world(), families, std::nullopt);
  if (warm.is_err()) state.SkipWithError("load failed");
  for (auto _ : state) {
    auto image = SvgImage::with_fonts_images(data, world(), families, std::nullopt);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_SvgLoadCacheHit);

// 1,000 squares in four gradients and 1,000 in two patterns, then a blurred circle.
const std::string& paints() {
  static const std::string text = [] {
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">"
        "<linearGradient id=\"a\"><stop stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<linearGradient id=\"b\" href=\"#a\" spreadMethod=\"reflect\" x2=\"0.5\"/>"
        "<radialGradient id=\"c\"><stop stop-color=\"yellow\"/><stop offset=\"1\" stop-color=\"green\" stop-opacity=\"0.5\"/></radialGradient>"
        "<linearGradient id=\"d\" gradientUnits=\"userSpaceOnUse\" x2=\"400\"><stop stop-color=\"white\"/>"
        "<stop offset=\"1\" stop-color=\"black\"/></linearGradient>"
        "<pattern id=\"p\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\"><rect width=\"2\" height=\"2\"/></pattern>"
        "<pattern id=\"q\" width=\"0.5\" height=\"0.5\"><circle cx=\"2\" cy=\"2\" r=\"1\" fill=\"red\"/></pattern>"
        "<filter id=\"blur\"><feGaussianBlur stdDeviation=\"4\"/></filter>\n";
    const char* fills[] = {"a", "b", "c", "d", "p", "q"};
    char buf[160];
    for (int i = 0; i < 2000; i++) {
      std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"8\" height=\"8\" fill=\"url(#%s)\"/>\n", i % 50 * 8,
                    i / 50 * 8 % 400, fills[i < 1000 ? i % 4 : 4 + i % 2]);
      out += buf;
    }
    return out + "<circle cx=\"200\" cy=\"200\" r=\"50\" fill=\"blue\" filter=\"url(#blur)\"/></svg>\n";
  }();
  return text;
}

PagedDocument showing(const SvgImage& svg) {
  std::shared_ptr<const Image> image = Image::new_svg(svg, std::nullopt, std::nullopt);
  SharedVec<Page> pages;
  Page page;
  page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
  page.frame.push(Point(Abs::pt(50), Abs::pt(50)), FrameItem{ImageItem{image, Size(Abs::pt(375), Abs::pt(375)), 0}});
  pages.push(std::move(page));
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

// Exports a page showing the SVG text; each export draws its tree afresh.
void draw_loop(benchmark::State& state, const std::string& text) {
  auto loaded = SvgImage::with_fonts_images(Bytes::from_string(text), world(), {}, std::nullopt);
  if (loaded.is_err()) {
    state.SkipWithError("load failed");
    return;
  }
  PagedDocument document = showing(loaded.value());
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

void BM_SvgDrawPaints(benchmark::State& state) { draw_loop(state, paints()); }
BENCHMARK(BM_SvgDrawPaints)->Unit(benchmark::kMillisecond);

void BM_SvgBlurRaster(benchmark::State& state) {
  auto loaded = SvgImage::with_fonts_images(Bytes::from_string(paints()), world(), {}, std::nullopt);
  if (loaded.is_err()) {
    state.SkipWithError("load failed");
    return;
  }
  const svg::Tree& tree = loaded.value().tree();
  uint32_t blurred = 0;
  for (uint32_t i = 0; i < tree.groups.size(); i++)
    if (tree.groups[i].filter) blurred = i;
  for (auto _ : state) {
    auto raster = svg::render_filtered(tree, blurred, 4.0);
    if (!raster) state.SkipWithError("no raster");
    benchmark::DoNotOptimize(raster);
  }
}
BENCHMARK(BM_SvgBlurRaster)->Unit(benchmark::kMillisecond);

// One page that shows the image; each export draws its tree afresh.
void BM_SvgDraw(benchmark::State& state) { draw_loop(state, rects()); }
BENCHMARK(BM_SvgDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
