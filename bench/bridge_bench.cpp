// The bridge's compile entry on bench/gen_doc.py's document of 110 sections (below
// $RUNEL_BENCH_DOCS, or the build's bench-docs folder):
//   state/create:  a new bridge state (the first one, which scans the machine's fonts, is first_ms);
//   compile/cold:  every file and memo forgotten, then the entry;
//   compile/hit:   the entry again with unchanged arguments;
//   compile/edit:  one letter of a middle paragraph changed, then the entry;
//   pages/encode:  every page's display list of that document, encoded afresh (per_page_ms);
//   text/page:     the text model of its middle page;
//   highlight/edit: the colouring of a 1 MB text after a one-letter edit;
//   outline/1000:  the document outline of 1,000 headings.
// Goals: a state under 150 ms, a hit under 50 µs, an edit within 10% of bench_compile's edit/110;
// encoding under 0.2 ms a page, a text model under 0.5 ms, a highlight under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arena.h"
#include "bench_docs.h"
#include "render.h"
#include "runel/memo/cache.h"
#include "runel_bridge.h"

namespace runel::bridge {
namespace {

std::filesystem::path document_folder() { return bench::docs_folder() / "110"; }
using bench::read_text;

struct Document {
  std::string root = document_folder().string();
  std::string text = read_text(document_folder() / "main.rnl");
};

bool compiled(benchmark::State& state, const Document& doc) {
  if (runel_compile_in_project(doc.root.c_str(), "main.rnl", doc.text.c_str(), nullptr, nullptr) != 0) return true;
  state.SkipWithError(("no pages from " + doc.root).c_str());
  return false;
}

void create(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(lock_state().state.main_id);
  state.counters["first_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) benchmark::DoNotOptimize(new_bridge_state());
}

void cold(benchmark::State& state) {
  Document doc;
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    runel_invalidate_files();
    state.ResumeTiming();
    if (!compiled(state, doc)) return;
  }
}

void hit(benchmark::State& state) {
  Document doc;
  if (!compiled(state, doc)) return;
  for (auto _ : state) {
    if (!compiled(state, doc)) return;
  }
}

void edit(benchmark::State& state) {
  Document doc;
  size_t start = doc.text.rfind("\n\n", doc.text.size() / 2);
  start = start == std::string::npos ? 0 : start + 2;
  std::vector<size_t> letters;
  for (size_t at = start; at < std::min(doc.text.find("\n\n", start), doc.text.size()); at++) {
    if (std::islower(static_cast<unsigned char>(doc.text[at]))) letters.push_back(at);
  }
  if (letters.empty()) {
    state.SkipWithError("no paragraph to edit");
    return;
  }
  if (!compiled(state, doc)) return;
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char& letter = doc.text[letters[next++ % letters.size()]];
    letter = static_cast<char>(letter == 'z' ? 'a' : letter + 1);
    state.ResumeTiming();
    if (!compiled(state, doc)) return;
  }
}

void encode(benchmark::State& state) {
  Document doc;
  if (!compiled(state, doc)) return;
  size_t pages = runel_page_count();
  for (auto _ : state) {
    StateAccess access = lock_state();
    access.state.display_lists.clear();
    for (size_t page = 0; page < pages; page++) benchmark::DoNotOptimize(cached_page_display_list(access.state, page));
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["per_page_ms"] =
      benchmark::Counter(static_cast<double>(pages) / 1000.0,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void text_model(benchmark::State& state) {
  Document doc;
  if (!compiled(state, doc)) return;
  size_t page = runel_page_count() / 2;
  for (auto _ : state) {
    char* json = runel_page_text_json(page);
    benchmark::DoNotOptimize(json);
    runel_free_string(json);
  }
}

void highlight(benchmark::State& state) {
  std::string paragraph = "= Section\nSome *strong* words, a #link(\"https://x.org\")[link] and $x^2 + y$.\n\n";
  std::string text;
  while (text.size() < (1u << 20)) text += paragraph;
  size_t middle = text.find("words", text.size() / 2) + 1;
  runel_free_highlight_result(runel_highlight(text.c_str()));
  for (auto _ : state) {
    state.PauseTiming();
    text[middle] = text[middle] == 'o' ? 'a' : 'o';
    state.ResumeTiming();
    HighlightResult result = runel_highlight(text.c_str());
    benchmark::DoNotOptimize(result.count);
    runel_free_highlight_result(result);
  }
}

void outline(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 1000; i++) text += "= Heading " + std::to_string(i) + "\nText.\n";
  if (runel_compile_in_project(nullptr, "main.rnl", text.c_str(), nullptr, nullptr) == 0) {
    state.SkipWithError("no pages");
    return;
  }
  for (auto _ : state) {
    DocumentOutlineResult result = runel_document_outline();
    benchmark::DoNotOptimize(result.count);
    runel_free_document_outline_result(result);
  }
}

BENCHMARK(create)->Name("state/create")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cold)->Name("compile/cold")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hit)->Name("compile/hit")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(edit)->Name("compile/edit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encode)->Name("pages/encode")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(text_model)->Name("text/page")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(highlight)->Name("highlight/edit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(outline)->Name("outline/1000")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel::bridge
