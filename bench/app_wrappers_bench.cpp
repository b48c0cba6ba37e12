// The app's bridge wrappers on injected records: what copying a compile's diagnostics and a text's
// highlight spans into the app's values costs (goals: 10,000 diagnostics in 5 ms, 100,000 spans of
// a 1 MB text in 3 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/compile/bridge_api.h"
#include "core/compile/runel_bridge.h"

namespace app_wrappers_bench {

std::vector<std::string> texts;
std::vector<DiagnosticItemRecord> items;

DiagnosticsResult diagnostics(uint8_t) noexcept { return {items.data(), items.size(), 1}; }
void release(DiagnosticsResult) noexcept {}

void BM_Diagnostics(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  texts.assign(count, std::string());
  items.assign(count, DiagnosticItemRecord{});
  static std::string path = "/home/user/Documents/thesis/chapters/introduction.rnl";
  for (std::size_t i = 0; i < count; ++i) {
    texts[i] = "unknown variable: name" + std::to_string(i);
    items[i] = {uint32_t(i * 10), uint32_t(i * 10 + 4), uint32_t(i % 2), texts[i].data(), path.data()};
  }
  BridgeApi api = BridgeApi::real();
  api.getDiagnostics = &diagnostics;
  api.freeDiagnosticsResult = &release;
  const BridgeApi* previous = BridgeApi::install(&api);
  for (auto _ : state) benchmark::DoNotOptimize(RunelBridge::diagnostics(false));
  BridgeApi::install(previous);
}
BENCHMARK(BM_Diagnostics)->Arg(10000)->Unit(benchmark::kMillisecond);

std::vector<HighlightSpanRecord> spans;

HighlightResult highlight(const char*) noexcept { return {spans.data(), spans.size(), nullptr, true}; }
void releaseHighlight(HighlightResult) noexcept {}

// The wrapper's whole cost on the text: its UTF-8 copy for the call, then one token per span.
void BM_HighlightTokens(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  QString text;
  text.reserve(1000000);
  while (text.size() < 1000000) text += QStringLiteral("Some *strong* words and #f(x) with $x^2$.\n");
  text.truncate(1000000);
  spans.assign(count, HighlightSpanRecord{});
  const std::size_t step = std::size_t(text.size()) / count;
  // Every tenth span is uncoloured syntax, which the wrapper leaves out.
  for (std::size_t i = 0; i < count; ++i) spans[i] = {uint32_t(i * step), uint32_t(step), uint32_t(i % 10 == 9 ? 21 : i % 21)};
  BridgeApi api = BridgeApi::real();
  api.highlight = &highlight;
  api.freeHighlightResult = &releaseHighlight;
  const BridgeApi* previous = BridgeApi::install(&api);
  for (auto _ : state) benchmark::DoNotOptimize(RunelBridge::highlightTokens(text, 100));
  BridgeApi::install(previous);
}
BENCHMARK(BM_HighlightTokens)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace app_wrappers_bench
