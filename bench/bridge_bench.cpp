// The bridge's compile entry on bench/gen_doc.py's document of 110 sections (below
// $RUNEL_BENCH_DOCS, or the build's bench-docs folder):
//   state/create:  a new bridge state (the first one, which scans the machine's fonts, is first_ms);
//   compile/cold:  every file and memo forgotten, then the entry;
//   compile/hit:   the entry again with unchanged arguments;
//   compile/edit:  one letter of a middle paragraph changed, then the entry;
//   compile/edit_pdf: the same through the PDF entry that the app's PDF previews call;
//   compile/cancel: a cold compile of the 1,000-section document cancelled at points spread over
//                  its run, timed from the cancel to the entry's return (max_ms the slowest);
//   pages/encode:  every page's display list of that document, encoded afresh (per_page_ms);
//   text/page:     the text model of its middle page;
//   highlight/edit: the colouring of a 1 MB text after a one-letter edit;
//   brackets/edit: the bracket match in that text after an edit the colouring has not seen (a
//                  whole parse of it, which the match made before, takes about 17 ms);
//   outline/1000:  the document outline of 1,000 headings.
//   complete/caret: completions at 100 carets spread over that document (per call);
//   symbols/first, symbols/later: the symbol table built, then copied out;
//   bib/1mb:       a 1 MB bibliography as JSON;
//   svg/1mb:       a 1 MB SVG drawn at scale 2;
//   packages/scan: the project's packages among 256 folders with 20 unchanged manifests;
//   packages/known: the known-package list with 1,000 index entries.
// Goals: a cancelled compile returns within 50 ms, a state under 150 ms, a hit under 50 µs, an
// edit within 10% of bench_compile's edit/110; encoding under 0.2 ms a page, a text model under
// 0.5 ms, a highlight under 2 ms; a completion under 5 ms, the first
// symbol table under 20 ms, the bibliography under 10 ms, a scan under 2 ms and the known packages
// under 1 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "arena.h"
#include "packages.h"
#include "symbols.h"
#include "bench_docs.h"
#include "render.h"
#include "runel/memo/eviction.h"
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

// The compile entry, or the PDF entry (its file freed).
bool compiled_as(benchmark::State& state, const Document& doc, bool pdf) {
  if (!pdf) return compiled(state, doc);
  size_t length = 0;
  uint8_t* file = compile_runel_to_pdf_in_project(doc.root.c_str(), "main.rnl", doc.text.c_str(), nullptr, nullptr,
                                                  0, &length);
  if (file != nullptr) {
    free_pdf_buffer(file);
    return true;
  }
  state.SkipWithError(("no PDF from " + doc.root).c_str());
  return false;
}

void edit_through(benchmark::State& state, bool pdf) {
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
  if (!compiled_as(state, doc, pdf)) return;
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char& letter = doc.text[letters[next++ % letters.size()]];
    letter = static_cast<char>(letter == 'z' ? 'a' : letter + 1);
    state.ResumeTiming();
    if (!compiled_as(state, doc, pdf)) return;
  }
}

void edit(benchmark::State& state) { edit_through(state, false); }

// The PDF entry prints a timing line for every call: the lines go nowhere while it runs.
void edit_pdf(benchmark::State& state) {
  std::fflush(stderr);
  const int kept = ::dup(STDERR_FILENO);
  const int sink = ::open("/dev/null", O_WRONLY);
  if (sink >= 0) ::dup2(sink, STDERR_FILENO);
  edit_through(state, true);
  std::fflush(stderr);
  if (kept >= 0) ::dup2(kept, STDERR_FILENO);
  for (int fd : {kept, sink})
    if (fd >= 0) ::close(fd);
}

void cancel(benchmark::State& state) {
  const std::filesystem::path folder = bench::docs_folder() / "1000";
  Document doc{folder.string(), read_text(folder / "main.rnl")};
  if (!compiled(state, doc)) return;
  double slowest = 0;
  int64_t point = 0;
  for (auto _ : state) {
    memo::evict(0);
    runel_invalidate_files();
    doc.text[doc.text.size() / 2] = doc.text[doc.text.size() / 2] == 'a' ? 'b' : 'a';
    std::thread worker(
        [&] { runel_compile_in_project(doc.root.c_str(), "main.rnl", doc.text.c_str(), nullptr, nullptr); });
    // Points 20, 60, ..., 460 ms into the compile, over and over: one asked before the compile
    // starts would stop nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 40 * (point++ % 12)));
    auto asked = std::chrono::steady_clock::now();
    runel_cancel_compile();
    worker.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    slowest = std::max(slowest, seconds * 1e3);
    state.SetIterationTime(seconds);
  }
  state.counters["max_ms"] = slowest;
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

// The editor's bracket match on that text after a one-letter edit that the colouring has not seen.
void brackets(benchmark::State& state) {
  std::string paragraph = "= Section\nSome *strong* words, a #link(\"https://x.org\")[link] and $x^2 + y$.\n\n";
  std::string text;
  while (text.size() < (1u << 20)) text += paragraph;
  const size_t middle = text.find("words", text.size() / 2) + 1;
  const uint32_t bracket = static_cast<uint32_t>(text.find('(', middle));
  runel_free_highlight_result(runel_highlight(text.c_str()));
  for (auto _ : state) {
    state.PauseTiming();
    text[middle] = text[middle] == 'o' ? 'a' : 'o';
    state.ResumeTiming();
    uint32_t partner = 0;
    benchmark::DoNotOptimize(runel_find_matching_bracket(text.c_str(), bracket, &partner));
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

void complete_carets(benchmark::State& state) {
  Document doc;
  if (!compiled(state, doc)) return;
  std::vector<uint32_t> carets;
  for (size_t i = 1; i <= 100; i++) carets.push_back(static_cast<uint32_t>(doc.text.size() * i / 101));
  size_t next = 0;
  for (auto _ : state) {
    AutocompleteResult result = runel_autocomplete(doc.text.c_str(), carets[next++ % carets.size()]);
    benchmark::DoNotOptimize(result.count);
    runel_free_autocomplete_result(result);
  }
}

void symbols_first(benchmark::State& state) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(math_symbol_table().size());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void symbols_later(benchmark::State& state) {
  runel_free_symbols_result(runel_symbols());
  for (auto _ : state) {
    SymbolTableResult result = runel_symbols();
    benchmark::DoNotOptimize(result.count);
    runel_free_symbols_result(result);
  }
}

void bibliography(benchmark::State& state) {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); i++) {
    text += "@article{key" + std::to_string(i) + ",\n  title = {A Title of Entry " + std::to_string(i) +
            "},\n  author = {Doe, Jane and Roe, Richard},\n  journal = {Journal},\n  year = 2020\n}\n\n";
  }
  for (auto _ : state) {
    char* json = runel_bib_parse(text.c_str());
    benchmark::DoNotOptimize(json);
    runel_free_string(json);
  }
}

void svg(benchmark::State& state) {
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300'>";
  for (int i = 0; text.size() < (1u << 20); i++) {
    text += "<rect x='" + std::to_string(i % 390) + "' y='" + std::to_string(i % 290) +
            "' width='10' height='10' fill='#336699' opacity='0.5'/>";
  }
  text += "</svg>";
  for (auto _ : state) {
    uint32_t w = 0, h = 0;
    float sw = 0, sh = 0;
    uint64_t length = 0;
    uint8_t* pixels = runel_render_svg(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &w, &h, &sw, &sh, 2,
                                       &length);
    benchmark::DoNotOptimize(pixels);
    free_image_buffer(pixels);
  }
}

void package_scan(benchmark::State& state) {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "runel-bench-packages";
  std::filesystem::remove_all(root);
  for (int i = 0; i < 255; i++) {
    std::filesystem::path folder = root / ("f" + std::to_string(i));
    std::filesystem::create_directories(folder);
    if (i % 12 == 0 && i / 12 < 20) {
      std::ofstream(folder / "runel.toml") << "[package]\nname = \"p" << i << "\"\nversion = \"1.0.0\"\n"
                                           << "entrypoint = \"lib.rnl\"\n";
    }
  }
  scan_project_packages(root);
  state.counters["packages"] = static_cast<double>(project_package_list().size());
  for (auto _ : state) scan_project_packages(root);
  std::filesystem::remove_all(root);
}

void known_packages(benchmark::State& state) {
  std::vector<KnownPackage> index;
  for (uint32_t i = 0; i < 1000; i++) {
    index.push_back(KnownPackage{PackageSpec{SharedString("preview"), SharedString("pkg" + std::to_string(i)),
                                             PackageVersion{0, i, 0}},
                                 SharedString("A package")});
  }
  set_package_index(std::move(index));
  for (auto _ : state) benchmark::DoNotOptimize(collect_known_packages());
}

BENCHMARK(create)->Name("state/create")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cold)->Name("compile/cold")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hit)->Name("compile/hit")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(edit)->Name("compile/edit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(edit_pdf)->Name("compile/edit_pdf")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cancel)->Name("compile/cancel")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);
BENCHMARK(encode)->Name("pages/encode")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(text_model)->Name("text/page")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(highlight)->Name("highlight/edit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(brackets)->Name("brackets/edit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(outline)->Name("outline/1000")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(complete_carets)->Name("complete/caret")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(symbols_first)->Name("symbols/first")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(symbols_later)->Name("symbols/later")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bibliography)->Name("bib/1mb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(svg)->Name("svg/1mb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(package_scan)->Name("packages/scan")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(known_packages)->Name("packages/known")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel::bridge
