// Equations: 1,000 bodies of the benchmark document's form (`integral_0^1 x^N dif x = 1/(N+1)`)
// resolved into math items, and documents of 1,000 numbered display equations laid out with
// `create`, of boxes (cold), of the benchmark form cold (every memo emptied: glyphs shaped and
// measured again) and warm (the glyph caches filled). Reports microseconds per equation.
// Goals: 10 us per resolution, 30 us per laid-out box equation, 20 us per warm benchmark equation.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/math/ir/resolver.h"
#include "runel/memo/eviction.h"

namespace runel {
namespace {

// Both text builders and the per-equation counter use this number, so the reported time stays
// right only while each text holds exactly this many equations.
constexpr size_t kEquations = 1000;

// Each body differs in its exponent and denominator: n = 1 gives x^1 and 1/2, n = 1000 gives
// x^1000 and 1/1001. The blank line after each keeps them in separate paragraphs.
std::string benchmark_equations(bool numbered) {
  std::string text = numbered ? "#set math.equation(numbering: \"(1)\")\n" : "";
  for (size_t n = 1; n <= kEquations; n++) {
    text += "$ integral_0^1 x^" + std::to_string(n) + " dif x = 1/" + std::to_string(n + 1) + " $\n\n";
  }
  return text;
}

// Unlike the integrals, these equations all have the same body.
std::string box_equations() {
  std::string text = "#set math.equation(numbering: \"(1)\")\n";
  for (size_t n = 0; n < kEquations; n++) text += "$ #box[abc] $\n\n";
  return text;
}

// Evaluates the text once, before any timing starts. The content stays empty when evaluation
// fails, so callers test it first; the engines point into this world, so it has to outlive them.
struct Evaluated {
  MemoryWorld world;
  std::optional<Content> content;

  explicit Evaluated(std::string text) : world(default_library(), "math.rnl", std::move(text)) {
    world.add_builtin_fonts();
    Source source = world.source(world.main()).release_value();
    TraceTarget no_target;
    Sink sink;
    SourceResult<Module> module = eval(world, world.library(), no_target, sink, Route::root(), source);
    if (module.is_ok()) content = module.value().content();
  }
};

// The flags multiply 1,000 by the iterations, divide by the elapsed time and invert the result: an
// iteration of 20 ms reads as 20 µs.
void per_equation(benchmark::State& state) {
  // Seconds per equation, printed with its SI prefix.
  state.counters["per_equation"] = benchmark::Counter(
      static_cast<double>(kEquations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MathResolve(benchmark::State& state) {
  Evaluated doc(benchmark_equations(false));
  if (!doc.content) return state.SkipWithError("evaluation failed");
  std::vector<Content> equations;
  // Only direct children of the sequence are looked at, and whatever stands between the equations
  // is left out.
  for (const Content& child : unpack<SequenceElem>(*doc.content).children) {
    if (child.is<EquationElem>()) equations.push_back(child);
  }
  // The resolver is called without a layout around it, so display size is handed in as a style.
  Styles root = Styles::from(EquationElem::set_size(MathSize::Display));
  for (auto _ : state) {
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &doc.world, nullptr, nullptr, &doc.world.library()};
    for (const Content& equation : equations) {
      // New arenas for each equation, their setup counted in the time. They are declared before
      // the item, so they are destroyed after it.
      RealizeArenas arenas;
      SourceResult<MathItem> item = resolve_equation(equation, engine, Locator::root(), arenas, StyleChain(root));
      benchmark::DoNotOptimize(item);
    }
  }
  per_equation(state);
}

void run_layout(benchmark::State& state, std::string text, bool cold) {
  Evaluated doc(std::move(text));
  if (!doc.content) return state.SkipWithError("evaluation failed");
  for (auto _ : state) {
    // Emptying the caches is kept off the clock. A warm run skips it, so later iterations can
    // reuse what earlier ones cached.
    if (cold) {
      state.PauseTiming();
      memo::evict(0);
      state.ResumeTiming();
    }
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &doc.world, nullptr, nullptr, &doc.world.library()};
    Styles root;
    SourceResult<PagedDocument> document = create(engine, *doc.content, StyleChain(root));
    if (document.is_err()) return state.SkipWithError(("layout failed: " + document.error()[0].message.str()).c_str());
    benchmark::DoNotOptimize(document);
  }
  per_equation(state);
}

void BM_MathLayoutBoxes(benchmark::State& state) { run_layout(state, box_equations(), true); }
// The same text as the warm run, so the two differ only in the eviction.
void BM_MathLayoutCold(benchmark::State& state) { run_layout(state, benchmark_equations(true), true); }
void BM_MathLayoutWarm(benchmark::State& state) { run_layout(state, benchmark_equations(true), false); }

BENCHMARK(BM_MathResolve)->Unit(benchmark::kMillisecond);
// The layouts are measured by wall time, which the per-equation counter then follows; the resolver
// keeps the default CPU time.
BENCHMARK(BM_MathLayoutBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MathLayoutCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MathLayoutWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel
