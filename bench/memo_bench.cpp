// Memoisation of the evaluator's entries: `eval` of bench_eval's 1 MB prose document answered from
// the cache against evaluated anew, and closure calls, 100,000 distinct and 100,000 equal ones.
// Goals: a 1 MB `eval` hit under 10 µs, a closure hit under 0.5 µs, a miss's bookkeeping under
// 0.5 µs per call (the distinct calls with memoisation on, less the same calls with it off, per
// call). The store beside the caches: a hit, and an addition.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bench_document.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/memo/store_impl.h"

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

// The store beside the memo caches, as the shaped-glyph memo and the kept pages use it: 16 shards of
// 10,000 values, looked up from as many threads as the pool has (hits), and added then emptied
// (additions). Goals: a hit under 50 ns on one thread, an addition under 200 ns.
using BenchStore = memo::Store<std::unordered_map<uint64_t, memo::Held<std::shared_ptr<const int>>>, 16>;

uint64_t bench_word(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

BenchStore& bench_store() {
  static BenchStore* const store = [] {
    auto* made = new BenchStore("bench_store");
    for (uint64_t key = 0; key < 10000; key++) made->write(bench_word(key)).emplace(key, std::make_shared<const int>(1));
    return made;
  }();
  return *store;
}

void BM_StoreHit(benchmark::State& state) {
  BenchStore& store = bench_store();
  uint64_t key = static_cast<uint64_t>(state.thread_index()) * 997;
  for (auto _ : state) {
    key = (key + 7919) % 10000;
    auto reader = store.read(bench_word(key));
    const BenchStore::Entry* found = reader.find(key);
    reader.use(*found);
    benchmark::DoNotOptimize(found->value.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreHit)->ThreadRange(1, 8)->UseRealTime();

void BM_StoreAdditions(benchmark::State& state) {
  BenchStore store("bench_store_additions");
  const auto value = std::make_shared<const int>(1);
  for (auto _ : state) {
    for (uint64_t key = 0; key < 10000; key++) store.write(bench_word(key)).emplace(key, value);
    state.PauseTiming();
    store.evict(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_StoreAdditions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
