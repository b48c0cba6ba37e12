// The symbol modules: building `sym` and `emoji` from their constant tables, and the lookup of
// `sym.arrow.r.long` as a field access chain does it (the module, the binding, two modifiers).
// Goals: a build under 0.5 ms, a lookup under 100 ns.
#include <benchmark/benchmark.h>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/symbols/symbols.h"

namespace runel {
namespace {

Scope symbol_modules() {
  Scope scope = Scope::deduplicating();
  scope.set_category(DefinitionCategory::Symbols);
  extend_scope_from_table(scope, symbol_tables::kRoot);
  scope.clear_category();
  return scope;
}

void BM_BuildModules(benchmark::State& state) {
  for (auto _ : state) {
    Scope scope = symbol_modules();
    benchmark::DoNotOptimize(scope);
  }
}
BENCHMARK(BM_BuildModules)->Unit(benchmark::kMicrosecond);

void BM_LookupArrowRLong(benchmark::State& state) {
  Scope global = symbol_modules();
  for (auto _ : state) {
    const Module& sym = global.get("sym")->value().as<Module>();
    Symbol arrow = sym.scope().get("arrow")->value().as<Symbol>();
    benchmark::DoNotOptimize(arrow.apply_modifier("r"));
    benchmark::DoNotOptimize(arrow.apply_modifier("long"));
    benchmark::DoNotOptimize(arrow.text());
  }
}
BENCHMARK(BM_LookupArrowRLong)->Iterations(100000);

}  // namespace
}  // namespace runel
