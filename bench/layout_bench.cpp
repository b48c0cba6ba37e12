// Page layout of generated documents: a heading and paragraphs of 90 words per page, a page break
// every ten pages, laid out with `create` (realization, page runs, flow, finalisation) after one
// evaluation outside the measured loop, every cache emptied before each layout. Reports
// milliseconds per page at one thread and at all.
// Goals: 1 ms per page on one thread, flat from 10 to 1,000 pages; 100 pages in 20 ms on 8 threads.
// The shapes case is 100 pages of 20 shapes each (rectangles and circles with bodies, curves,
// polygons); goal: within 1.3 times the plain case per page.
// The insertions case adds a footnote to every page and a float
// every ten pages; goal: within 1.3 times the plain case per page.
// The numbered case numbers every line of the plain case; goal: within 1.2 times it per page.
// The references case compiles (every layout iteration) 100 numbered, labelled headings and 1,000
// references to them; goal: under 2 ms per layout iteration.
// The outline case compiles 100 pages of 1,000 numbered headings (levels 1 and 2) with their
// paragraphs, with and without an outline of them; goal: the outline adds under 20% per layout
// iteration and settles within three iterations.
// The lists case is 100 pages of 30 items each (3,000), in bullet lists and enumerations nested
// two deep; goal: within 1.3 times the plain case per page.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/global_control.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "runel/compiler/compile.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/layout/flow.h"
#include "runel/memo/eviction.h"
#include "runel/realize/realize.h"

#include "layout_document.h"

namespace runel {
namespace {

// About `pages` pages: each is a heading and seven paragraphs; a page break every ten pages, or
// none. With insertions, the third paragraph of a page ends with a footnote, and every tenth page
// starts with a float. Numbered, every line gets a number in the margin.
std::string make_document(size_t pages, bool breaks, bool insertions = false, bool numbered = false) {
  std::string text = numbered ? "#set par.line(numbering: \"1\")\n" : "";
  for (size_t p = 0; p < pages; p++) {
    if (insertions && p % 10 == 0) text += "#place(top, float: true, block(width: 100%, height: 60pt))\n\n";
    text += "= Section " + std::to_string(p) + "\n\n";
    for (size_t i = 0; i < 7; i++) {
      text += bench::layout_paragraph(p * 5 + i);
      if (insertions && i == 2) text += "#footnote[A note on section " + std::to_string(p) + ".]";
      text += "\n\n";
    }
    if (breaks && p % 10 == 9 && p + 1 < pages) text += "#pagebreak()\n\n";
  }
  return text;
}

// `pages` pages of 20 shapes each, a page break after each twenty.
std::string make_shapes_document(size_t pages) {
  std::string text = "#set page(width: 400pt, height: 1000pt)\n";
  for (size_t p = 0; p < pages; p++) {
    for (size_t i = 0; i < 5; i++) {
      std::string n = std::to_string(p * 5 + i);
      text += "#rect(width: 60pt, fill: red)[Box " + n + "]\n";
      text += "#circle(stroke: 1pt + blue)[" + n + "]\n";
      text += "#curve(curve.move((0pt, 10pt)), curve.cubic(auto, (20pt, 0pt), (40pt, 10pt)), "
              "curve.quad((50pt, 20pt), (60pt, 10pt)), curve.close())\n";
      text += "#polygon(fill: green, (0pt, 0pt), (20pt, 4pt), (30pt, 18pt), (6pt, 12pt))\n";
    }
    if (p + 1 < pages) text += "#pagebreak()\n";
  }
  return text;
}

// A list item's text: the first `words` words of a paragraph.
std::string item_text(size_t seed, size_t words) {
  std::string paragraph = bench::layout_paragraph(seed);
  size_t end = 0;
  for (size_t w = 0; w < words && end != std::string::npos; w++) end = paragraph.find(' ', end + 1);
  return paragraph.substr(0, end);
}

// `pages` pages of a heading, a bullet list of six items with three nested under every other one,
// and an enumeration of eleven with two nested under the second and the seventh: 30 items a page,
// a page break every ten pages.
std::string make_lists_document(size_t pages) {
  std::string text;
  for (size_t p = 0; p < pages; p++) {
    text += "= Section " + std::to_string(p) + "\n\n";
    size_t seed = p * 30;
    for (size_t i = 0; i < 6; i++) {
      text += "- " + item_text(seed++, 18) + "\n";
      if (i % 2 == 0) {
        for (size_t j = 0; j < 3; j++) text += "  - " + item_text(seed++, 14) + "\n";
      }
    }
    text += "\n";
    for (size_t i = 0; i < 11; i++) {
      text += "+ " + item_text(seed++, 18) + "\n";
      if (i == 1 || i == 6) {
        for (size_t j = 0; j < 2; j++) text += "  + " + item_text(seed++, 14) + "\n";
      }
    }
    text += "\n";
    if (p % 10 == 9 && p + 1 < pages) text += "#pagebreak()\n\n";
  }
  return text;
}

void run_document(benchmark::State& state, std::string document, size_t threads,
                  const Routines& with = routines()) {
  tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
  MemoryWorld world(default_library(), "layout.rnl", std::move(document));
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
    Engine engine{sink, route, with, &world, nullptr, nullptr, &world.library()};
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

void run_layout(benchmark::State& state, size_t pages, bool breaks, size_t threads, bool insertions = false,
                bool numbered = false) {
  run_document(state, make_document(pages, breaks, insertions, numbered), threads);
}

size_t all_threads() { return std::max<size_t>(1, std::thread::hardware_concurrency()); }

// 100 numbered headings, each labelled and followed by ten references to headings around it.
std::string make_references_document() {
  std::string text = "#set heading(numbering: \"1.\")\n";
  for (size_t h = 0; h < 100; h++) {
    text += "= Section " + std::to_string(h) + " <s" + std::to_string(h) + ">\n\n";
    for (size_t r = 0; r < 10; r++) text += "See @s" + std::to_string((h * 7 + r * 13) % 100) + ". ";
    text += "\n\n";
  }
  return text;
}

// 1,000 numbered headings, every other one of level 2, each with a short paragraph: about 100
// pages; with an outline of them first.
std::string make_outline_document(bool outline) {
  std::string text = "#set heading(numbering: \"1.1\")\n";
  if (outline) text += "#outline()\n\n";
  for (size_t h = 0; h < 1000; h++) {
    text += (h % 2 == 0 ? "= Section " : "== Part ") + std::to_string(h) + "\n\n";
    text += bench::layout_paragraph(h).substr(0, 200) + "\n\n";
  }
  return text;
}

// Whole compiles, cold: what needs introspection settles over the layout iterations the loop
// needs.
void run_compile(benchmark::State& state, std::string_view name, std::string text) {
  MemoryWorld world(default_library(), name, std::move(text));
  world.add_builtin_fonts();
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    CompileResult result = compile(world);
    if (result.output.is_err()) {
      state.SkipWithError(("compile failed: " + result.output.error()[0].message.str()).c_str());
      break;
    }
    pages = result.output.value().pages.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_LayoutReferences(benchmark::State& state) { run_compile(state, "references.rnl", make_references_document()); }
void BM_LayoutOutline(benchmark::State& state) {
  run_compile(state, "outline.rnl", make_outline_document(state.range(0) != 0));
}

void BM_LayoutOneThread(benchmark::State& state) { run_layout(state, static_cast<size_t>(state.range(0)), true, 1); }
void BM_LayoutAllThreads(benchmark::State& state) {
  run_layout(state, static_cast<size_t>(state.range(0)), true, all_threads());
}
void BM_LayoutEightThreads(benchmark::State& state) { run_layout(state, 100, true, 8); }
// One run of 100 pages: nothing to lay out in parallel.
void BM_LayoutOneRun(benchmark::State& state) { run_layout(state, 100, false, all_threads()); }
void BM_LayoutInsertionsOneThread(benchmark::State& state) { run_layout(state, 100, true, 1, true); }
void BM_LayoutShapesOneThread(benchmark::State& state) { run_document(state, make_shapes_document(100), 1); }
void BM_LayoutNumberedOneThread(benchmark::State& state) { run_layout(state, 100, true, 1, false, true); }
void BM_LayoutListsOneThread(benchmark::State& state) { run_document(state, make_lists_document(100), 1); }

BENCHMARK(BM_LayoutOneThread)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutAllThreads)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutOneRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutInsertionsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutShapesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutNumberedOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutListsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutReferences)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel
