// The document model: a '1.a.i' pattern applied with an engine to 100,000 three-level number
// lists, as heading and list numbers are written. Goal: under 150 ns per apply.
#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/model/numbering.h"

namespace runel {
namespace {

void BM_ApplyThreeLevels(benchmark::State& state) {
  constexpr size_t kLists = 100000;
  std::vector<std::array<uint64_t, 3>> lists;
  lists.reserve(kLists);
  for (uint64_t i = 0; i < kLists; ++i) lists.push_back({i / 400 + 1, i / 20 % 20 + 1, i % 20 + 1});
  NumberingPattern pattern = NumberingPattern::from_str(Str("1.a.i")).release_value();
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route};
  for (auto _ : state) {
    for (const std::array<uint64_t, 3>& numbers : lists) {
      benchmark::DoNotOptimize(pattern.apply(&engine, Span::detached(), numbers));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLists));
}
BENCHMARK(BM_ApplyThreeLevels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
