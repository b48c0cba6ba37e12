// The symbol modules: building `sym` and `emoji` from their constant tables, and the lookup of
// `sym.arrow.r.long` as a field access chain does it (the module, the binding, two modifiers);
// the math letter styles over the Latin and Greek runs, and the lookup of a delimiter's or an
// accent's wrapper once its table is built.
// Goals: a build under 0.5 ms, a lookup under 100 ns; 10 ns per styled character, 50 ns per
// wrapper lookup.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/math/accent.h"
#include "runel/library/math/lr.h"
#include "runel/library/symbols/symbols.h"
#include "runel/symbol_tables/styling.h"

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

// The Latin letters and the Greek run, as an equation's letters come.
std::u32string latin_and_greek() {
  std::u32string chars;
  for (char32_t c = U'A'; c <= U'Z'; c++) chars += c;
  for (char32_t c = U'a'; c <= U'z'; c++) chars += c;
  for (char32_t c = U'\u0391'; c <= U'\u03C9'; c++) {
    if (c != U'\u03A2' && (c <= U'\u03A9' || c >= U'\u03B1')) chars += c;
  }
  chars += U"\u03F4\u2207\u2202\u03F5\u03D1\u03F0\u03D5\u03F1\u03D6";
  return chars;
}

// Argument: the style, as its kind (2 italic, 11 double-struck with its letterlike holes).
void BM_ToStyleLatinGreek(benchmark::State& state) {
  using symbol_tables::MathStyle;
  const std::u32string chars = latin_and_greek();
  const MathStyle style(static_cast<MathStyle::Kind>(state.range(0)));
  for (auto _ : state) {
    for (char32_t c : chars) {
      symbol_tables::ToStyle styled = symbol_tables::to_style(c, style);
      benchmark::DoNotOptimize(styled);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * chars.size()));
}
BENCHMARK(BM_ToStyleLatinGreek)->Arg(2)->Arg(11);

// Choosing the style as well, with no family and italic automatic.
void BM_SelectAndStyleLatinGreek(benchmark::State& state) {
  using symbol_tables::MathStyle;
  const std::u32string chars = latin_and_greek();
  for (auto _ : state) {
    for (char32_t c : chars) {
      symbol_tables::ToStyle styled = symbol_tables::to_style(c, MathStyle::select(c, std::nullopt, false, std::nullopt));
      benchmark::DoNotOptimize(styled);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * chars.size()));
}
BENCHMARK(BM_SelectAndStyleLatinGreek);

void BM_LrWrapperLookup(benchmark::State& state) {
  benchmark::DoNotOptimize(get_lr_wrapper_func("("));
  for (auto _ : state) benchmark::DoNotOptimize(get_lr_wrapper_func("\u27E8"));
}
BENCHMARK(BM_LrWrapperLookup);

void BM_AccentWrapperLookup(benchmark::State& state) {
  benchmark::DoNotOptimize(get_accent_func("^"));
  for (auto _ : state) benchmark::DoNotOptimize(get_accent_func("\u2192"));
}
BENCHMARK(BM_AccentWrapperLookup);

}  // namespace
}  // namespace runel
