// Realization of the generated prose document of about 1 MiB (headings, strong and emphasized
// text, lists, terms, labels), evaluated once outside the measured loop and realized in Document
// mode with the paged target's rules, on one thread. Goal: under 15 ms per MiB.
//
// Each iteration starts from fresh arenas and a fresh locator, as a compile does.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_document.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/realize/realize.h"

namespace runel {
namespace {

void BM_RealizeProse(benchmark::State& state) {
  const std::string text = bench::make_prose_document();
  MemoryWorld world(default_library(), "prose.rnl", text);
  Source source = world.source(world.main()).release_value();
  TraceTarget no_target;
  Sink eval_sink;
  SourceResult<Module> module = eval(world, world.library(), no_target, eval_sink, Route::root(), source);
  if (module.is_err()) {
    state.SkipWithError(("evaluation failed: " + module.error()[0].message.str()).c_str());
    return;
  }
  const Content content = module.value().content();

  size_t pairs = 0;
  for (auto _ : state) {
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
    RealizeArenas arenas;
    SplitLocator locator = Locator::root().split();
    Styles root;
    SourceResult<RealizedPairs> result = realize(RealizeMode::document(nullptr), engine, locator, arenas, content,
                                                 StyleChain(root));
    if (result.is_err()) {
      state.SkipWithError(("realization failed: " + result.error()[0].message.str()).c_str());
      break;
    }
    pairs = result.value().size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RealizeProse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
