// Memoisation of the evaluator's entries: `eval` of bench_eval's 1 MB prose document answered from
// the cache against evaluated anew, and closure calls, 100,000 distinct and 100,000 equal ones.
// Goals: a 1 MB `eval` hit under 10 µs, a closure hit under 0.5 µs, a miss's bookkeeping under
// 0.5 µs per call (the distinct calls with memoisation on, less the same calls with it off, per
// call).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench_document.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/memo/cache.h"

namespace runel {
namespace {

const Library& memo_bench_library() {
  static const Library* const library = new Library(default_library());
  return *library;
}

SourceResult<Module> eval_main(const MemoryWorld& world, const Source& source) {
  TraceTarget no_target;
  Route route = Route::root();
  Sink sink;
  return eval(world, memo_bench_library(), no_target, sink, route, source);
}

void BM_EvalProseHit(benchmark::State& state) {
  static const std::string text = bench::make_prose_document();
  MemoryWorld world(memo_bench_library(), "memo-prose.rnl", text);
  Source source = world.source(world.main()).release_value();
  if (eval_main(world, source).is_err()) {
    state.SkipWithError("evaluation failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(eval_main(world, source));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EvalProseHit)->Unit(benchmark::kMicrosecond);

void BM_EvalProseMiss(benchmark::State& state) {
  static const std::string text = bench::make_prose_document();
  MemoryWorld world(memo_bench_library(), "memo-prose.rnl", text);
  Source source = world.source(world.main()).release_value();
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(eval_main(world, source));
  }
}
BENCHMARK(BM_EvalProseMiss)->Unit(benchmark::kMillisecond);

// A document of 100,000 closure calls from a loop, evaluated from empty caches each time, with
// memoisation on (argument 1) or off (0).
void run_calls(benchmark::State& state, std::string_view path, const std::string& text) {
  MemoryWorld world(memo_bench_library(), path, text);
  Source source = world.source(world.main()).release_value();
  memo::set_enabled(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    if (eval_main(world, source).is_err()) {
      state.SkipWithError("evaluation failed");
      break;
    }
  }
  memo::set_enabled(true);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

// Each call with a new argument: all misses; the difference per call is a miss's bookkeeping.
void BM_DistinctClosureCalls(benchmark::State& state) {
  run_calls(state, "memo-distinct.rnl",
            "#let f(x) = x + 1\n#let n = 0\n#for i in range(100000) { n = f(n) }\n#assert.eq(n, 100000)\n");
}
BENCHMARK(BM_DistinctClosureCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Equal calls: all but the first hit.
void BM_EqualClosureCalls(benchmark::State& state) {
  run_calls(state, "memo-equal.rnl",
            "#let f(x) = x + 1\n#let n = 0\n#for i in range(100000) { n = f(1) }\n#assert.eq(n, 2)\n");
}
BENCHMARK(BM_EqualClosureCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One closure call answered from the cache, without the loop around it.
void BM_ClosureHit(benchmark::State& state) {
  MemoryWorld world(memo_bench_library(), "memo-hit.rnl", "#let f(x) = x + 1");
  Source source = world.source(world.main()).release_value();
  SourceResult<Module> module = eval_main(world, source);
  if (module.is_err()) {
    state.SkipWithError("evaluation failed");
    return;
  }
  const Func& f = module.value().scope().get("f")->value().as<Func>();
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  Engine engine{sink, route, memo_bench_library().routines(), &world, &EmptyIntrospector::shared(), &target,
                &memo_bench_library()};
  Context context;
  SharedVec<Arg> items{Arg{std::nullopt, Spanned<Value>(Value(int64_t{41}), f.span()), f.span()}};
  for (auto _ : state) benchmark::DoNotOptimize(f.call_impl(engine, context, Args(f.span(), items)));
  state.counters["hits"] = static_cast<double>(entry_caches().eval_closure.hits());
}
BENCHMARK(BM_ClosureHit);

}  // namespace
}  // namespace runel
