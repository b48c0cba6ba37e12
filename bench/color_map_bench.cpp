// The colour maps: building the fifteen arrays (what the first use of `color.map` costs the
// process), and the handle every later use copies.
// Goal: a build under 1 ms.
#include <benchmark/benchmark.h>

#include "visualize/color_map.h"

namespace runel {
namespace {

void BM_BuildColorMap(benchmark::State& state) {
  for (auto _ : state) {
    Module map = build_color_map();
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_BuildColorMap)->Unit(benchmark::kMicrosecond);

void BM_ColorMapHandle(benchmark::State& state) {
  benchmark::DoNotOptimize(color_map());
  for (auto _ : state) {
    Module map = color_map();
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_ColorMapHandle);

}  // namespace
}  // namespace runel
