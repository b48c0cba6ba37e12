// Page layout of generated documents: a heading and paragraphs of 90 words per page, a page break
// every ten pages, laid out with `create` (realization, page runs, flow, finalisation) after one
// evaluation outside the measured loop, every cache emptied before each layout. Reports
// milliseconds per page at one thread and at all.
// Goals: 1 ms per page on one thread, flat from 10 to 1,000 pages; 100 pages in 20 ms on 8 threads.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/global_control.h>

#include <memory>
#include <string>
#include <thread>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/memo/cache.h"

namespace runel {
namespace {

// Words of varying length, so that lines break at different places.
std::string paragraph(size_t seed) {
  static const char* const kWords[] = {"layout", "of",    "a",       "page",   "flows", "lines",   "into",
                                       "regions", "where", "spacing", "keeps",  "the",   "blocks",  "apart",
                                       "and",     "every", "heading", "sticks", "to",    "what",    "follows"};
  std::string text;
  for (size_t w = 0; w < 90; w++) {
    if (w) text += ' ';
    text += kWords[(seed * 7 + w * 13) % std::size(kWords)];
  }
  return text + ".";
}

// About `pages` pages: each is a heading and seven paragraphs; a page break every ten pages, or
// none.
std::string make_document(size_t pages, bool breaks) {
  std::string text;
  for (size_t p = 0; p < pages; p++) {
    text += "= Section " + std::to_string(p) + "\n\n";
    for (size_t i = 0; i < 7; i++) text += paragraph(p * 5 + i) + "\n\n";
    if (breaks && p % 10 == 9 && p + 1 < pages) text += "#pagebreak()\n\n";
  }
  return text;
}

void run_layout(benchmark::State& state, size_t pages, bool breaks, size_t threads) {
  tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
  MemoryWorld world(default_library(), "layout.rnl", make_document(pages, breaks));
  world.add_builtin_fonts();
  Source source = world.source(world.main()).release_value();
  TraceTarget no_target;
  Sink eval_sink;
  SourceResult<Module> module = eval(world, world.library(), no_target, eval_sink, Route::root(), source);
  if (module.is_err()) {
    state.SkipWithError(("evaluation failed: " + module.error()[0].message.str()).c_str());
    return;
  }
  const Content content = module.value().content();
  size_t laid_out = 0;
  for (auto _ : state) {
    // Every layout cold: the memoised bodies would answer a repeated layout at once.
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, &routines(), &world, nullptr, nullptr, &world.library()};
    Styles root;
    SourceResult<PagedDocument> document = create(engine, content, StyleChain(root));
    if (document.is_err()) {
      state.SkipWithError(("layout failed: " + document.error()[0].message.str()).c_str());
      break;
    }
    laid_out = document.value().pages.size();
    benchmark::DoNotOptimize(document);
  }
  state.counters["pages"] = static_cast<double>(laid_out);
  state.counters["ms_per_page"] = benchmark::Counter(
      static_cast<double>(laid_out) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

size_t all_threads() { return std::max<size_t>(1, std::thread::hardware_concurrency()); }

void BM_LayoutOneThread(benchmark::State& state) { run_layout(state, static_cast<size_t>(state.range(0)), true, 1); }
void BM_LayoutAllThreads(benchmark::State& state) {
  run_layout(state, static_cast<size_t>(state.range(0)), true, all_threads());
}
void BM_LayoutEightThreads(benchmark::State& state) { run_layout(state, 100, true, 8); }
// One run of 100 pages: nothing to lay out in parallel.
void BM_LayoutOneRun(benchmark::State& state) { run_layout(state, 100, false, all_threads()); }

BENCHMARK(BM_LayoutOneThread)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutAllThreads)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutOneRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel
