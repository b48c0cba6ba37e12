// The jump entries on bench/gen_doc.py's document of 110 sections (below $RUNEL_BENCH_DOCS, or the
// build's bench-docs folder), compiled once:
//   jump/cursor:  a caret in the middle paragraph's text, to its place on the pages;
//   jump/click:   10,000 clicks spread over a middle page, a time per click.
// Goals: a cursor jump under 1 ms, a click under 5 µs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arena.h"
#include "bench_docs.h"
#include "runel_bridge.h"

namespace runel::bridge {
namespace {

std::filesystem::path document_folder() { return bench::docs_folder() / "110"; }
using bench::read_text;

struct Document {
  std::string root = document_folder().string();
  std::string text = read_text(document_folder() / "main.rnl");
  size_t pages = 0;
};

// Compiled once for every case; a document without pages skips them.
const Document& document(benchmark::State& state) {
  static Document doc = [] {
    Document d;
    d.pages = runel_compile_in_project(d.root.c_str(), "main.rnl", d.text.c_str(), nullptr, nullptr);
    return d;
  }();
  if (doc.pages == 0) state.SkipWithError(("no pages from " + doc.root).c_str());
  return doc;
}

void cursor(benchmark::State& state) {
  const Document& doc = document(state);
  if (doc.pages == 0) return;
  // A letter of the middle paragraph; the main text is ASCII, so bytes are UTF-16 units.
  size_t start = doc.text.rfind("\n\n", doc.text.size() / 2);
  auto caret = static_cast<uint32_t>(start == std::string::npos ? doc.text.size() / 2 : start + 4);
  uint64_t page = 0;
  float x = 0, y = 0;
  if (!runel_jump_from_cursor(caret, 0, &page, &x, &y)) {
    state.SkipWithError("the caret's text was not found");
    return;
  }
  state.counters["page"] = static_cast<double>(page);
  for (auto _ : state) benchmark::DoNotOptimize(runel_jump_from_cursor(caret, 0, &page, &x, &y));
}

void click(benchmark::State& state) {
  const Document& doc = document(state);
  if (doc.pages == 0) return;
  uint64_t page = doc.pages / 2;
  float width = 0, height = 0;
  {
    StateAccess access = lock_state();
    Size size = access.state.document->pages[page].frame.size();
    width = static_cast<float>(size.x.to_pt());
    height = static_cast<float>(size.y.to_pt());
  }
  // A 100 × 100 grid over the page.
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) points.emplace_back(width * (j + 0.5f) / 100, height * (i + 0.5f) / 100);
  }
  size_t hits = 0;
  for (auto _ : state) {
    for (const auto& [x, y] : points) {
      uint32_t offset = 0;
      char* path = nullptr;
      if (runel_jump_from_click(page, 0, x, y, &offset, &path)) ++hits;
      runel_free_string(path);
    }
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  // An iteration is all 10,000 clicks, so its time in ms is the time per click in 0.1 µs.
  state.counters["clicks"] =
      benchmark::Counter(static_cast<double>(points.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(cursor)->Name("jump/cursor")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(click)->Name("jump/click")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel::bridge
