// Evaluation of a whole source file into its module, on three generated documents of about 1 MiB:
// prose (headings, strong and emphasized text, lists, terms, labels), code-heavy markup (bindings,
// literals, native calls, methods, operators, set rules) and scripting (destructuring, loops,
// closures, context expressions, equations); and 100,000 closure calls from one loop. Parsing
// happens once, outside the measured loop. Goals: 200 ms per MiB of scripting, 1 µs per call.
//
// A document that fails to evaluate skips its benchmark with the first error instead of ending
// the run, so a missing evaluation rule shows up as a message next to the other results.
//
// The first benchmark parses and evaluates the prose document once and reports the process's peak
// resident memory before and after; it runs before the others, so their allocations do not raise
// the figure.
//
// The entries are memoised: each iteration starts from empty caches, emptied outside the measured
// time, so the loop measures evaluation and not cache hits (bench_memo measures those).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "bench_document.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/memo/eviction.h"

namespace runel {
namespace {

constexpr size_t kDocumentSize = size_t{1} << 20;

// Appends `block(i)` for i = 0, 1, ... until the text reaches the document size; the counter
// keeps numbers, names and labels distinct, as in a real document.
template <class Block>
std::string generate(Block block) {
  std::string text;
  text.reserve(kDocumentSize + 1024);
  for (size_t i = 0; text.size() < kDocumentSize; i++) text += block(std::to_string(i));
  return text;
}

// The parse benchmark's prose document, so that both measure the same text.
std::string prose_document() { return bench::make_prose_document(); }

std::string code_document() {
  return generate([](const std::string& i) {
    return "#let n" + i + " = " + i + " * 3 + 1\n" +
           "#let name" + i + " = \"item number " + i + "\"\n" +
           "#let xs" + i + " = (1, 2.5, 3em, true, none, \"s\", " + i + ")\n" +
           "#let d" + i + " = (a: " + i + ", b: \"two\", c: (3, 4))\n" +
           "#set text(size: 11pt, lang: \"en\")\n"
           "#set heading(numbering: \"1.\")\n"
           "Values #n" + i + ", #calc.max(n" + i + ", 7), #calc.pow(2, 10), #calc.rem(n" + i + ", 5) and #repr(d" +
           i + ").\n" +
           "Methods #name" + i + ".len(), #name" + i + ".replace(\"item\", \"entry\"), #xs" + i + ".len(), #d" + i +
           ".at(\"a\"), #xs" + i + ".slice(1, 3).\n" +
           "#(n" + i + " + 2 * 3 - 1 > 4 and not false) #str(n" + i + ") #(\"a\" + \"b\") #(1pt + 2em)\n\n";
  });
}

std::string script_document() {
  return generate([](const std::string& i) {
    return "#let (a" + i + ", b" + i + ", ..rest" + i + ") = (" + i + ", 2, 3, 4)\n" +
           "#let (x: px" + i + ", y: py" + i + ") = (x: 1, y: " + i + ")\n" +
           "#let total" + i + " = 0\n" +
           "#for k in range(10) { total" + i + " += k * a" + i + " }\n" +
           "#for (key, value) in (p: 1, q: 2) [#key: #value ]\n" +
           "#let sq" + i + "(v, scale: 1) = v * v * scale\n" +
           "#let add" + i + " = (u, w) => u + w\n" +
           "#(sq" + i + "(b" + i + ", scale: 2) + add" + i + "(px" + i + ", py" + i + "))\n" +
           "#context [in context " + i + "]\n" +
           "#if total" + i + " > 10 [big] else [small]\n" +
           "$ x_k^" + i + " = (a + b) / 2 + y_1 $ and $x_" + i + "$.\n\n";
  });
}

void run(benchmark::State& state, std::string_view path, const std::string& text) {
  MemoryWorld world(default_library(), path, text);
  Source source = world.source(world.main()).release_value();
  TraceTarget no_target;
  Route route = Route::root();
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    Sink sink;
    SourceResult<Module> module = eval(world, world.library(), no_target, sink, route, source);
    if (module.is_err()) {
      const CompilerDiagnostic& first = module.error()[0];
      state.SkipWithError(("evaluation failed: " + first.message.str()).c_str());
      break;
    }
    benchmark::DoNotOptimize(module);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Peak resident memory of the process so far, in MiB (Linux reports ru_maxrss in KiB).
double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ProsePeakMemory(benchmark::State& state) {
  const std::string text = prose_document();
  const double before = peak_rss_mib();
  for (auto _ : state) {
    MemoryWorld world(default_library(), "prose.rnl", text);
    Source source = world.source(world.main()).release_value();
    TraceTarget no_target;
    Sink sink;
    SourceResult<Module> module = eval(world, world.library(), no_target, sink, Route::root(), source);
    if (module.is_err()) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(module);
  }
  state.counters["rss_before_MiB"] = before;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
// Registered first, and run once, so that the peak belongs to this document.
BENCHMARK(BM_ProsePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EvalProse(benchmark::State& state) {
  static const std::string text = prose_document();
  run(state, "prose.rnl", text);
}
BENCHMARK(BM_EvalProse)->Unit(benchmark::kMillisecond);

void BM_EvalCode(benchmark::State& state) {
  static const std::string text = code_document();
  run(state, "code.rnl", text);
}
BENCHMARK(BM_EvalCode)->Unit(benchmark::kMillisecond);

void BM_EvalScript(benchmark::State& state) {
  static const std::string text = script_document();
  run(state, "script.rnl", text);
}
BENCHMARK(BM_EvalScript)->Unit(benchmark::kMillisecond);

// One loop calling a small closure 100,000 times; the time per iteration over 100,000 is the cost
// of one call.
void BM_ClosureCalls(benchmark::State& state) {
  static const std::string text =
      "#let f(x, y: 1) = x + y\n#let n = 0\n#for i in range(100000) { n = f(n) }\n#assert.eq(n, 100000)\n";
  run(state, "calls.rnl", text);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_ClosureCalls)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
