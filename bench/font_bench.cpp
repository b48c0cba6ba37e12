// Font selection and instances, the font look-ups of text layout: a family selection, a fallback
// search over 1,000 faces, and an instance request that the cache answers.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runel/library/gen/text/text.gen.h"
#include "runel/library/text/font/font.h"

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

}  // namespace
}  // namespace runel
