// The compile loop's stability check: 10,000 distinct recorded `page()` questions replayed against
// a 100-page document (goal: under 5 ms); and a 100-page document compiled with warm caches, with
// the share of an iteration spent in "check stabilized" as a counter (goal: under 1%). Warm, the
// whole layout is one cache hit, so the same compile with the caches emptied first shows the share
// against a real layout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runel/compiler/compile.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/introspect.h"
#include "runel/memo/eviction.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/timing/timing.h"

namespace {

using namespace runel;

constexpr int kPages = 100;
constexpr int kPerPage = 100;

// 10,000 located elements, 100 on each of 100 pages; their locations in order.
std::vector<Page> make_pages(std::vector<Location>& locations) {
  std::vector<Page> pages;
  u128 next = 1;
  for (int p = 0; p < kPages; p++) {
    Page page;
    page.frame = Frame::soft(Size());
    for (int e = 0; e < kPerPage; e++) {
      Location at(next * 0x9E3779B97F4A7C15ULL);
      next++;
      locations.push_back(at);
      page.frame.push(Point(), FrameItem{Tag::start(SymbolElem::packed("x").located(at))});
      page.frame.push(Point(), FrameItem{Tag::end(at, at.raw())});
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

void BM_ValidateRecordedCalls(benchmark::State& state) {
  std::vector<Location> locations;
  PagedIntrospector document = PagedIntrospector::new_(make_pages(locations));
  IntrospectorRecorder recorder;
  TrackedIntrospector tracked(document, &recorder);
  for (Location at : locations) benchmark::DoNotOptimize(tracked.page(at));
  if (recorder.size() != locations.size()) state.SkipWithError("the calls were not all recorded");
  for (auto _ : state) {
    bool stable = validate_introspector_calls(recorder, document);
    benchmark::DoNotOptimize(stable);
  }
}
BENCHMARK(BM_ValidateRecordedCalls)->Unit(benchmark::kMillisecond);

// One heading and a paragraph per page, every page asking the page count.
std::string hundred_pages() {
  std::string text = "#set page(height: 200pt)\n";
  for (int p = 0; p < kPages; p++) {
    std::string n = std::to_string(p + 1);
    text += "= Section " + n + "\n\nA paragraph of section " + n + ", on a page of its own. #context query(heading).len()\n\n";
    if (p + 1 < kPages) text += "#pagebreak()\n";
  }
  return text;
}

// Nanoseconds between each start of `name` and its end on the same thread, summed.
double scope_nanos(const std::vector<TimingEvent>& events, std::string_view name) {
  double total = 0;
  double started = 0;
  for (const TimingEvent& event : events) {
    if (std::string_view(event.name) != name) continue;
    double at = static_cast<double>(event.seconds) * 1e9 + event.nanos;
    if (event.kind == TimingEventKind::Start) {
      started = at;
    } else {
      total += at - started;
    }
  }
  return total;
}

void compile_hundred(benchmark::State& state, bool warm) {
  MemoryWorld world(default_library(), "/bench/loop-hundred.rnl", hundred_pages());
  world.add_builtin_fonts();
  CompileResult first = compile(world);
  if (first.output.is_err() || first.output.value().pages.size() != kPages) {
    state.SkipWithError("the document did not compile into 100 pages");
    return;
  }
  double check = 0;
  double iterations = 0;
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      memo::evict(0);
      state.ResumeTiming();
    }
    timing_events_take();
    set_timing_enabled(true);
    CompileResult result = compile(world);
    set_timing_enabled(false);
    benchmark::DoNotOptimize(result);
    std::vector<TimingEvent> events = timing_events_take();
    check += scope_nanos(events, "check stabilized");
    for (const char* name : {"iter (1)", "iter (2)", "iter (3)", "iter (4)", "iter (5)"}) {
      iterations += scope_nanos(events, name);
    }
  }
  state.counters["check_share_pct"] = iterations > 0 ? 100.0 * check / iterations : 0;
}
void BM_CompileWarm(benchmark::State& state) { compile_hundred(state, true); }
void BM_CompileCold(benchmark::State& state) { compile_hundred(state, false); }
BENCHMARK(BM_CompileWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileCold)->Unit(benchmark::kMillisecond);

}  // namespace
