// The bridge's compile entry on bench/gen_doc.py's document of 110 sections (below
// $RUNEL_BENCH_DOCS, or the build's bench-docs folder):
//   state/create:  a new bridge state (the first one, which scans the machine's fonts, is first_ms);
//   compile/cold:  every file and memo forgotten, then the entry;
//   compile/hit:   the entry again with unchanged arguments;
//   compile/edit:  one letter of a middle paragraph changed, then the entry.
// Goals: a state under 150 ms, a hit under 50 µs, an edit within 10% of bench_compile's edit/110.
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
#include "runel/memo/cache.h"
#include "runel_bridge.h"

namespace runel::bridge {
namespace {

std::filesystem::path document_folder() {
  const char* env = std::getenv("RUNEL_BENCH_DOCS");
  std::filesystem::path docs = env && *env ? std::filesystem::path(env) : std::filesystem::path(RUNEL_BENCH_DOCS);
  return docs / "110";
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

BENCHMARK(create)->Name("state/create")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cold)->Name("compile/cold")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hit)->Name("compile/hit")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(edit)->Name("compile/edit")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel::bridge
