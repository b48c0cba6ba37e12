// Font selection and instances, the font look-ups of text layout: a family selection, a fallback
// search over 1,000 faces, and an instance request that the cache answers. Then the embedder's
// side: a scan of 1,000 installed faces, a font store answering a loaded slot, and the outline box
// of a 100-glyph text item.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runel/assets/fonts.h"
#include "runel/kit/embedded_fonts.h"
#include "runel/kit/font_store.h"
#include "runel/kit/fonts.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/text/font/embedded.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"

namespace runel {
namespace {

FontVariant variant(uint16_t weight) { return FontVariant{FontStyle::Normal, FontWeight{weight}, FontStretch{1000}}; }

// 1,000 faces in 125 families of eight weights each; every face covers Basic Latin and a few blocks
// beyond, in the runs a real font has.
FontBook make_book() {
  FontBook book;
  for (int family = 0; family < 125; family++) {
    for (int weight = 1; weight <= 8; weight++) {
      FontInfo info;
      info.family = "Family Sans " + std::to_string(family);
      info.variant = variant(static_cast<uint16_t>(weight * 100));
      std::vector<uint32_t> covers;
      for (uint32_t c = 0x20; c < 0x7F; c++) covers.push_back(c);
      for (uint32_t c = 0xA0; c < 0x180; c += (c % 7 == 0) ? 2 : 1) covers.push_back(c);
      // The last family alone covers Devanagari.
      if (family == 124) covers.push_back(0x915);
      info.coverage = Coverage::from_vec(std::move(covers));
      book.push(std::move(info));
    }
  }
  return book;
}

void BM_Select(benchmark::State& state) {
  FontBook book = make_book();
  for (auto _ : state) benchmark::DoNotOptimize(book.select("family sans 77", variant(700)));
}
BENCHMARK(BM_Select);

void BM_SelectFallback1000(benchmark::State& state) {
  FontBook book = make_book();
  FontInfo like = *book.info(3);
  const char* text = state.range(0) == 0 ? "\xe0\xa4\x95" : "a";
  for (auto _ : state) benchmark::DoNotOptimize(book.select_fallback(&like, variant(400), text));
}
BENCHMARK(BM_SelectFallback1000)->Arg(0)->Arg(1);

void BM_InstanceCacheHit(benchmark::State& state) {
  std::ifstream in(RUNEL_TEST_FONTS "/variable.ttf", std::ios::binary);
  Bytes data(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  Font font = Font::new_(data, 0).value();
  FontVariations explicit_{{{FontTag{{'w', 'g', 'h', 't'}}, 550.0f}}};
  (void)font.instantiate(variant(700), Abs::pt(11), explicit_);
  for (auto _ : state) benchmark::DoNotOptimize(font.instantiate(variant(700), Abs::pt(11), explicit_));
}
BENCHMARK(BM_InstanceCacheHit);

// A folder of 1,000 links to the built-in font files, taken in turn: real faces of every size,
// CFF and TrueType. Made once and left in /tmp for the next run.
std::string thousand_faces() {
  std::string root = "/tmp/runel-bench-fonts-" + std::to_string(getuid());
  mkdir(root.c_str(), 0755);
  std::span<const assets::FontFile> files = assets::fonts();
  for (size_t i = 0; i < 1000; i++) {
    std::string target = std::string(RUNEL_ASSET_FONTS "/") + files[i % files.size()].name;
    std::string link = root + "/face-" + std::to_string(i) + ".otf";
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) std::abort();
  }
  return root;
}

void BM_ScanThousandFaces(benchmark::State& state) {
  std::string root = thousand_faces();
  size_t faces = 0;
  for (auto _ : state) faces = kit::fonts::scan(kit::fonts::ScanRoots{{root}, std::nullopt}).size();
  if (faces != 1000) state.SkipWithError("the scan did not find 1,000 faces");
}
BENCHMARK(BM_ScanThousandFaces)->Unit(benchmark::kMillisecond);

void BM_StoreHit(benchmark::State& state) {
  kit::FontStore store;
  kit::load_embedded_fonts(store, embedded_fonts());
  (void)store.font(3);
  for (auto _ : state) benchmark::DoNotOptimize(store.font(3));
}
BENCHMARK(BM_StoreHit);

// 100 glyphs of the first built-in face (CFF outlines, arg 0) or the last one (TrueType, arg 1).
void BM_Bbox100(benchmark::State& state) {
  std::span<const Bytes> fonts = embedded_fonts();
  Font font = Font::iter(state.range(0) == 0 ? fonts.front() : fonts.back()).at(0);
  std::vector<TextGlyph> glyphs(100);
  for (size_t i = 0; i < glyphs.size(); i++) glyphs[i].id = static_cast<uint16_t>(36 + i);
  TextItem item{.font = font.instantiate(variant(400), Abs::pt(11), FontVariations{}),
                .size = Abs::pt(11),
                .fill = Color(ProcessColor::luma(0)),
                .lang = Lang::english(),
                .region = std::nullopt,
                .text = SharedString(),
                .glyphs = std::move(glyphs),
                .spans = {},
                .extras = {}};
  for (size_t i = 0; i < item.glyphs.size(); i++) item.set_advance(i, Em(0.5));
  for (auto _ : state) benchmark::DoNotOptimize(item.bbox());
}
BENCHMARK(BM_Bbox100)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace runel
