// The app's bridge wrappers on injected records: what copying a compile's diagnostics into the
// app's values costs (goal: 10,000 diagnostics in 5 ms).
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

}  // namespace app_wrappers_bench
