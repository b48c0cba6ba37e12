// Raw text: preparing and synthesising a block of 10,000 lines with tabs, cold (the memo off, so
// every round prepares the lines again; goal: under 5 ms) and through the memo (goal: under 1 µs
// per element on a hit); and highlighting 1,000 lines of Runel markup with Runel's own highlighter,
// cold (goal: under 10 ms) and through the memo (goal: under 1 µs per element).
#include <string>

#include <benchmark/benchmark.h>

#include "runel/compiler/library.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/memo/enabled.h"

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

// 1,000 lines of markup with headings, emphasis, code and math.
Content runel_block() {
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    switch (i % 4) {
      case 0:
        text += "= Section " + std::to_string(i) + "\n";
        break;
      case 1:
        text += "Some *strong* and _emphasised_ text with `raw` and a #link(\"x\")[link].\n";
        break;
      case 2:
        text += "#let value = calc.pow(" + std::to_string(i) + ", 2) // a comment\n";
        break;
      default:
        text += "$ sum_(k = 0)^n k^2 = (n (n + 1)(2n + 1)) / 6 $\n";
        break;
    }
  }
  RawElem elem;
  elem.text = RawContent::text(Str(text));
  elem.block = true;
  elem.lang = std::optional<Str>(Str("rnl"));
  return pack(std::move(elem));
}

void synthesise(benchmark::State& state, bool memo, const Content& block) {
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

void BM_SynthesiseTabbedBlockCold(benchmark::State& state) { synthesise(state, false, tabbed_block()); }
BENCHMARK(BM_SynthesiseTabbedBlockCold)->Unit(benchmark::kMillisecond);

void BM_SynthesiseTabbedBlockMemoised(benchmark::State& state) { synthesise(state, true, tabbed_block()); }
BENCHMARK(BM_SynthesiseTabbedBlockMemoised)->Unit(benchmark::kNanosecond);

void BM_HighlightRunelCold(benchmark::State& state) { synthesise(state, false, runel_block()); }
BENCHMARK(BM_HighlightRunelCold)->Unit(benchmark::kMillisecond);

void BM_HighlightRunelMemoised(benchmark::State& state) { synthesise(state, true, runel_block()); }
BENCHMARK(BM_HighlightRunelMemoised)->Unit(benchmark::kNanosecond);

void BM_PrepareTabbedLines(benchmark::State& state) {
  const Content block = tabbed_block();
  const RawContent& text = unpack<RawElem>(block).text;
  for (auto _ : state) benchmark::DoNotOptimize(prepare_raw_lines(text, 4, Span::detached()));
}
BENCHMARK(BM_PrepareTabbedLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
