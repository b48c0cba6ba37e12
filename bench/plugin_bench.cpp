// Plugins: a 1 KiB echo through the call memo (a hit each round; goal: under 2 µs) and straight on
// a pooled instance (goal: under 20 µs), and a 14-instruction loop of 100,000 turns with and
// without the metering of running time (goal: metered under 1.5 times the plain run).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundations/wasm_engine.h"
#include "runel/library/foundations/plugin.h"

namespace runel {
namespace {

std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(RUNEL_PLUGIN_FIXTURES) + "/" + name + ".wasm", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Plugin echo_plugin() {
  static Plugin plugin = Plugin::new_(Bytes::from_vec(fixture("protocol"))).release_value();
  return plugin;
}

void BM_EchoCached(benchmark::State& state) {
  PluginFunc echo{echo_plugin(), "echo"};
  Bytes arg = Bytes::from_string(std::string(1024, 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(echo.call({arg}));
}
BENCHMARK(BM_EchoCached);

void BM_EchoUncached(benchmark::State& state) {
  Plugin plugin = echo_plugin();
  Bytes arg = Bytes::from_string(std::string(1024, 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(plugin.call("echo", {arg}));
}
BENCHMARK(BM_EchoUncached);

// The loop needs no host functions.
struct NoHost final : wasm::Host {
  void send_result(wasm::MemoryView, uint32_t, uint32_t) override {}
  void write_args(wasm::MemoryView, uint32_t) override {}
};

void loop(benchmark::State& state, bool metered) {
  std::vector<uint8_t> bytes = fixture("spin_count");
  wasm::Compiled compiled = wasm::compile(bytes.data(), bytes.size(), wasm::kDefaultBudget, metered);
  NoHost host;
  wasm::Instantiated made = wasm::instantiate(compiled.program, &host);
  for (auto _ : state) {
    wasm::CallOutcome outcome = wasm::call(*made.instance, "count", {100});
    if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
  }
}
void BM_LoopMetered(benchmark::State& state) { loop(state, true); }
void BM_LoopPlain(benchmark::State& state) { loop(state, false); }
BENCHMARK(BM_LoopMetered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
