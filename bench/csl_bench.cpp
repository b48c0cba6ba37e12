// Reading the built-in citation styles from their XML: each of the 80 (goal: under 2 ms each) and
// ieee alone (goal: under 1 ms). The archive keeps what it reads, so these call the reader itself.
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "runel/csl/archive.h"
#include "runel/csl/read.h"

namespace runel::csl {
namespace {

std::string_view text_of(size_t row) {
  std::span<const uint8_t> data = builtin_style_data(row);
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

// One case per row, in table order.
void BM_ReadStyle(benchmark::State& state) {
  size_t row = static_cast<size_t>(state.range(0));
  state.SetLabel(std::string(builtin_style_names(row)[0]));
  for (auto _ : state) benchmark::DoNotOptimize(read_style(text_of(row)));
}
BENCHMARK(BM_ReadStyle)->DenseRange(0, 79)->Unit(benchmark::kMillisecond);

void BM_ReadIeee(benchmark::State& state) {
  size_t row = *find_builtin_style("ieee");
  for (auto _ : state) benchmark::DoNotOptimize(read_style(text_of(row)));
}
BENCHMARK(BM_ReadIeee)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel::csl
