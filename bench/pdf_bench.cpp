// The PDF export of 100 hand-built pages of 3,000 glyphs each (60 lines of 50), in two faces.
// Goal: 25 ms per export once warm, each face built once per export.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <fstream>
#include <iterator>

#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"
#include "runel/pdf/pdf.h"

namespace runel {
namespace {

Font load(const char* file) {
  std::ifstream in(std::string(RUNEL_ASSET_FONTS) + "/" + file, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *Font::new_(Bytes::from_vec(std::move(data)), 0);
}

std::shared_ptr<const TextItem> line(const FontInstance& font, std::string_view text) {
  auto item = std::make_shared<TextItem>(TextItem{font, Abs::pt(10), Paint(Color(ProcessColor::luma(0))),
                                                  std::nullopt, Lang::english(), std::nullopt, SharedString(text), {}});
  for (size_t i = 0; i < text.size(); ++i) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font.ttf(), static_cast<unsigned char>(text[i]), &glyph);
    TextGlyph g;
    g.id = static_cast<uint16_t>(glyph);
    g.x_advance = font.x_advance(g.id).value_or(Em(0.5));
    g.range = {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)};
    item->glyphs.push_back(g);
  }
  return item;
}

PagedDocument hundred_pages() {
  FontInstance regular = load("LibertinusSerif-Regular.otf").instantiate(FontVariant{}, Abs::pt(10), {});
  FontInstance bold = load("LibertinusSerif-Bold.otf").instantiate(FontVariant{}, Abs::pt(10), {});
  const std::string_view words = "The quick brown fox jumps over the lazy dog again.";
  SharedVec<Page> pages;
  for (int p = 0; p < 100; ++p) {
    Page page;
    page.frame = Frame::hard(Size(Abs::pt(595.28), Abs::pt(841.89)));
    for (int l = 0; l < 60; ++l)
      page.frame.push(Point(Abs::pt(60), Abs::pt(60 + 12 * l)), FrameItem{line(l % 10 == 0 ? bold : regular, words)});
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

void BM_PdfExport(benchmark::State& state) {
  PagedDocument document = hundred_pages();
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
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
