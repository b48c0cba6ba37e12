// The parser on a generated document of about 1 MiB that mixes markup, embedded code, code
// blocks and equations: one full parse per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench_document.h"
#include "runel/syntax/parser.h"

namespace {

void BM_ParseDocument(benchmark::State& state) {
  const std::string text = bench::make_document();
  for (auto _ : state) benchmark::DoNotOptimize(runel::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocument)->Name("parse/document_1mib")->Unit(benchmark::kMillisecond);

}  // namespace
