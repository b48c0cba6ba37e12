// Style lookups, the hottest path of layout: a hit and a miss at chain depths 1, 8 and 64, and a
// folding getter over every link.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/styles.h"

namespace runel {
namespace {

const FieldVtable kFields[] = {{.name = "level", .settable = true}, {.name = "gap", .settable = true}};
const ContentVtable kHeading{.name = "heading", .fields = kFields};
const ContentVtable kList{.name = "list", .fields = kFields};

// `depth` links of four entries each; the wanted field sits only in the outermost link.
struct Chains {
  std::vector<Styles> lists;
  std::vector<StyleChain> links;

  explicit Chains(int depth) {
    lists.reserve(depth);
    links.reserve(depth);
    for (int i = 0; i < depth; i++) {
      Styles list;
      list.push(Property(kList, 0, Block::make(int64_t{i})));
      list.push(Property(kList, 1, Block::make(int64_t{i})));
      list.push(Property(kHeading, 1, Block::make(int64_t{i})));
      if (i == 0) list.push(Property(kHeading, 0, Block::make(int64_t{1})));
      lists.push_back(std::move(list));
    }
    links.emplace_back(lists[0]);
    for (int i = 1; i < depth; i++) links.push_back(links.back().chain(lists[i]));
  }
  const StyleChain& innermost() const { return links.back(); }
};

void BM_FindHit(benchmark::State& state) {
  Chains chains(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chains.innermost().find_value<int64_t>(kHeading, 0));
}
BENCHMARK(BM_FindHit)->Arg(1)->Arg(8)->Arg(64);

void BM_FindMiss(benchmark::State& state) {
  Chains chains(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chains.innermost().find_value<int64_t>(kHeading, 7));
}
BENCHMARK(BM_FindMiss)->Arg(1)->Arg(8)->Arg(64);

void BM_Folded(benchmark::State& state) {
  Chains chains(static_cast<int>(state.range(0)));
  auto add = [](int64_t inner, int64_t outer) { return inner + outer; };
  for (auto _ : state) benchmark::DoNotOptimize(chains.innermost().get_folded<int64_t>(kHeading, 1, 0, add));
}
BENCHMARK(BM_Folded)->Arg(1)->Arg(8)->Arg(64);

}  // namespace
}  // namespace runel
