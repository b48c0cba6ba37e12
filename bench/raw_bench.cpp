// Raw text: preparing and synthesising a block of 10,000 lines with tabs, cold (the memo off, so
// every round prepares the lines again; goal: under 5 ms) and through the memo (goal: under 1 µs
// per element on a hit).
#include <string>

#include <benchmark/benchmark.h>

#include "runel/compiler/library.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/memo/cache.h"

namespace runel {
namespace {

constexpr int kLines = 10000;

Content tabbed_block() {
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "\tlet value_" + std::to_string(i) + " =\t" + std::to_string(i) + ";\n";
  RawElem elem;
  elem.text = RawContent::text(Str(text));
  elem.block = true;
  return pack(std::move(elem));
}

void synthesise(benchmark::State& state, bool memo) {
  const Content block = tabbed_block();
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines()};
  memo::set_enabled(memo);
  for (auto _ : state) {
    // A fresh handle per round: synthesis copies the shared box, as it does in a document.
    Content elem = block;
    benchmark::DoNotOptimize(RawElem::synthesize(elem, engine, StyleChain()));
  }
  memo::set_enabled(true);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_SynthesiseTabbedBlockCold(benchmark::State& state) { synthesise(state, false); }
BENCHMARK(BM_SynthesiseTabbedBlockCold)->Unit(benchmark::kMillisecond);

void BM_SynthesiseTabbedBlockMemoised(benchmark::State& state) { synthesise(state, true); }
BENCHMARK(BM_SynthesiseTabbedBlockMemoised)->Unit(benchmark::kNanosecond);

void BM_PrepareTabbedLines(benchmark::State& state) {
  const Content block = tabbed_block();
  const RawContent& text = unpack<RawElem>(block).text;
  for (auto _ : state) benchmark::DoNotOptimize(prepare_raw_lines(text, 4, Span::detached()));
}
BENCHMARK(BM_PrepareTabbedLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
