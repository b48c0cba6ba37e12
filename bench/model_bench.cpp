// The document model: a '1.a.i' pattern applied with an engine to 100,000 three-level number
// lists, as heading and list numbers are written (goal: under 150 ns per apply); and the show-set
// and synthesis of 10,000 headings of mixed levels, as realization prepares them (goal: under
// 1 µs per heading).
#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "runel/compiler/library.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/model/heading.h"
#include "runel/library/model/numbering.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace {

void BM_ApplyThreeLevels(benchmark::State& state) {
  constexpr size_t kLists = 100000;
  std::vector<std::array<uint64_t, 3>> lists;
  lists.reserve(kLists);
  for (uint64_t i = 0; i < kLists; ++i) lists.push_back({i / 400 + 1, i / 20 % 20 + 1, i % 20 + 1});
  NumberingPattern pattern = NumberingPattern::from_str(Str("1.a.i")).release_value();
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines()};
  for (auto _ : state) {
    for (const std::array<uint64_t, 3>& numbers : lists) {
      benchmark::DoNotOptimize(pattern.apply(&engine, Span::detached(), numbers));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLists));
}
BENCHMARK(BM_ApplyThreeLevels)->Unit(benchmark::kMillisecond);

void BM_PrepareHeadings(benchmark::State& state) {
  constexpr size_t kHeadings = 10000;
  std::vector<Content> headings;
  headings.reserve(kHeadings);
  for (size_t i = 0; i < kHeadings; ++i) {
    HeadingElem elem;
    elem.depth = *NonZero<uint64_t>::make(i % 3 + 1);
    elem.body = TextElem::packed(Str("A section title"));
    headings.push_back(pack(std::move(elem)));
  }
  Styles lang = Styles::from(TextElem::set_lang(Lang::parse("de").release_value()));
  StyleChain styles(lang);
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines()};
  for (auto _ : state) {
    for (const Content& heading : headings) {
      // A fresh handle per round: synthesis copies the shared box, as it does in a document.
      Content elem = heading;
      benchmark::DoNotOptimize(HeadingElem::show_set(elem, styles));
      benchmark::DoNotOptimize(HeadingElem::synthesize(elem, engine, styles));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kHeadings));
}
BENCHMARK(BM_PrepareHeadings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
