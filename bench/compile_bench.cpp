// The whole road of one PDF, compile and export, on the documents bench/gen_doc.py writes: one
// folder per section count (10, 110 and 1000 give about 10, 100 and 1000 pages) below
// $RUNEL_BENCH_DOCS, or below the build's bench-docs folder (`make bench` fills it).
//   full/N: every cache emptied, then compile and export.
//   edit/N: the next letter of a middle paragraph replaced by another, then compile and export
//           with warm caches; every text is one letter from the last and new, so nothing is
//           answered from a cache by the whole document.
//   export/N: the export alone of a compiled, unchanged document with warm caches: what an edit's
//           export costs for the pages it did not touch.
// Goals on 110 sections, against pdfLaTeX's two passes (bench/compare_latex.py prints them side by
// side): the cold full compile at most a quarter of those passes, an edit at least 100 times faster
// in every repetition (130 times in the median of five),
// at most 100 MB peak resident memory. With RUNEL_BENCH_COUNTERS set, the first cold compile and the
// first edit also print the hits and misses they cost each cache and the time inside each timing
// scope (timing on). With RUNEL_BENCH_TRACE set to a file, the same runs' timing scopes go there as
// a trace of begin and end events per thread (the JSON that chrome://tracing and Perfetto read), to
// see which thread waits for which. With RUNEL_BENCH_SCOPES set, every timed run is timed and
// each scope's median over the runs on the compiling thread is printed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bench_docs.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/compiler/library.h"
#include "runel/kit/project_world.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/pdf/pdf.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/path.h"
#include "runel/timing/timing.h"

namespace runel {
namespace {

using bench::docs_folder;
using bench::read_text;

double peak_rss_mb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The program's own fonts only, as `runel compile --ignore-system-fonts` reads them.
kit::ProjectWorld open_world(const std::filesystem::path& folder) {
  FileId main = FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_("main.rnl").value()});
  kit::ProjectWorldOptions options;
  options.installed_fonts = false;
  return kit::ProjectWorld(default_library(), folder, main, std::move(options));
}

// Every cache's name with its hit and miss counts.
std::vector<std::tuple<std::string, uint64_t, uint64_t>> cache_counts() {
  std::vector<std::tuple<std::string, uint64_t, uint64_t>> out;
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* into) {
        static_cast<std::vector<std::tuple<std::string, uint64_t, uint64_t>>*>(into)->emplace_back(
            std::string(cache.name()), cache.hits(), cache.misses());
      },
      &out);
  return out;
}

// With RUNEL_BENCH_COUNTERS set, the hits and misses one edit cost each cache, on stderr: what an
// edit lays out and encodes again.
void print_counts(const std::vector<std::tuple<std::string, uint64_t, uint64_t>>& before) {
  std::vector<std::tuple<std::string, uint64_t, uint64_t>> after = cache_counts();
  for (const auto& [name, hits, misses] : after) {
    uint64_t h0 = 0, m0 = 0;
    for (const auto& [n, h, m] : before)
      if (n == name) h0 = h, m0 = m;
    if (hits == h0 && misses == m0) continue;
    // A store emptied during the edit restarts its counts: what it counted since then.
    bool reset = hits < h0 || misses < m0;
    fprintf(stderr, "  %-28s hits %6llu  misses %6llu%s\n", name.c_str(),
            static_cast<unsigned long long>(reset ? hits : hits - h0),
            static_cast<unsigned long long>(reset ? misses : misses - m0), reset ? "  (counts reset)" : "");
  }
}

// The time spent inside each timing scope (outermost of a name only), summed over threads.
void print_scopes(const std::vector<TimingEvent>& events) {
  std::map<std::pair<uint64_t, const char*>, std::pair<int, double>> open;  // depth, start
  std::vector<std::tuple<std::string, double, double>> closed;
  std::vector<std::pair<double, double>> iterations;
  for (const TimingEvent& e : events) {
    double t = static_cast<double>(e.seconds) * 1e3 + e.nanos / 1e6;
    auto& [depth, start] = open[{e.thread, e.name}];
    if (e.kind == TimingEventKind::Start) {
      if (depth++ == 0) start = t;
    } else if (--depth == 0) {
      closed.emplace_back(e.name, start, t);
      if (std::string_view(e.name).starts_with("iter (")) iterations.emplace_back(start, t);
    }
  }
  std::map<std::string, double> total;
  for (const auto& [name, start, end] : closed) total[name] += end - start;
  for (const auto& [name, ms] : total) fprintf(stderr, "  %-28s %8.2f ms\n", name.c_str(), ms);
  // The same split by layout iteration: each scope counts in the iteration it started in.
  if (iterations.size() < 2) return;
  std::sort(iterations.begin(), iterations.end());
  std::map<std::string, std::vector<double>> split;
  for (const auto& [name, start, end] : closed) {
    // The latest that started by then: one iteration may start at the instant the one before ends.
    for (size_t i = iterations.size(); i-- > 0;) {
      if (start < iterations[i].first || start > iterations[i].second) continue;
      std::vector<double>& row = split[name];
      row.resize(iterations.size());
      row[i] += end - start;
      break;
    }
  }
  fprintf(stderr, "  by iteration (ms):\n");
  for (const auto& [name, row] : split) {
    double sum = 0;
    for (double ms : row) sum += ms;
    if (sum < 0.5) continue;
    fprintf(stderr, "  %-28s", name.c_str());
    for (double ms : row) fprintf(stderr, " %8.2f", ms);
    fprintf(stderr, "\n");
  }
}

// The events as trace events, microseconds from the first one; each name is a static text
// without quotes or backslashes.
void write_trace(const std::vector<TimingEvent>& events, const char* path) {
  std::ofstream out(path);
  if (events.empty() || !out) return;
  auto micros = [](const TimingEvent& e) { return static_cast<double>(e.seconds) * 1e6 + e.nanos / 1e3; };
  double start = micros(events.front());
  out << "{\"traceEvents\":[";
  for (size_t i = 0; i < events.size(); i++) {
    const TimingEvent& e = events[i];
    char line[256];
    snprintf(line, sizeof line, "%s{\"name\":\"%s\",\"ph\":\"%c\",\"ts\":%.3f,\"pid\":1,\"tid\":%llu}",
             i ? ",\n" : "\n", e.name, e.kind == TimingEventKind::Start ? 'B' : 'E', micros(e) - start,
             static_cast<unsigned long long>(e.thread));
    out << line;
  }
  out << "\n]}\n";
}

// With RUNEL_BENCH_COUNTERS set, the first timed run of a benchmark prints what it cost each
// cache and each timing scope: `begin` before it (timing paused), `end` after it. With
// RUNEL_BENCH_TRACE set, it writes the run's scopes as a trace. RUNEL_BENCH_PROBE_SKIP=N probes
// the run after the first N instead, to see an edit once the allocator and the caches settled.
// With RUNEL_BENCH_SCOPES set instead, every timed run is timed, and the median over the runs of
// each scope's time on the compiling thread is printed when the benchmark ends: a steadier reading
// of one phase than a single probe on a busy host.
struct CountsProbe {
  bool counters = std::getenv("RUNEL_BENCH_COUNTERS") != nullptr;
  const char* trace = std::getenv("RUNEL_BENCH_TRACE");
  bool scopes = std::getenv("RUNEL_BENCH_SCOPES") != nullptr;
  bool on = counters || trace != nullptr;
  long skip = std::getenv("RUNEL_BENCH_PROBE_SKIP") ? std::atol(std::getenv("RUNEL_BENCH_PROBE_SKIP")) : 0;
  std::vector<std::tuple<std::string, uint64_t, uint64_t>> before;
  std::map<std::string, std::vector<double>> runs;

  ~CountsProbe() {
    for (auto& [name, ms] : runs) {
      std::sort(ms.begin(), ms.end());
      fprintf(stderr, "  %-28s %8.3f ms median of %zu\n", name.c_str(), ms[ms.size() / 2], ms.size());
    }
  }
  void begin() {
    if (scopes) set_timing_enabled(true);
    if (!on || skip > 0) return;
    before = cache_counts();
    set_timing_enabled(true);
  }
  // The outermost scopes of each name on the thread of the first event, summed.
  void add_scopes(const std::vector<TimingEvent>& events) {
    if (events.empty()) return;
    std::map<const char*, std::pair<int, double>> open;
    std::map<std::string, double> total;
    for (const TimingEvent& e : events) {
      if (e.thread != events.front().thread) continue;
      double t = static_cast<double>(e.seconds) * 1e3 + e.nanos / 1e6;
      auto& [depth, start] = open[e.name];
      if (e.kind == TimingEventKind::Start) {
        if (depth++ == 0) start = t;
      } else if (--depth == 0) {
        total[e.name] += t - start;
      }
    }
    for (const auto& [name, ms] : total) runs[name].push_back(ms);
  }
  void end(benchmark::State& state) {
    if (scopes && !on) {
      state.PauseTiming();
      set_timing_enabled(false);
      add_scopes(timing_events_take());
      state.ResumeTiming();
      return;
    }
    if (!on) return;
    if (skip > 0) {
      skip--;
      return;
    }
    state.PauseTiming();
    set_timing_enabled(false);
    std::vector<TimingEvent> events = timing_events_take();
    if (counters) {
      print_counts(before);
      print_scopes(events);
    }
    if (trace) write_trace(events, trace);
    on = false;
    state.ResumeTiming();
  }
};

// One timed compile and export; false (and the benchmark stopped) on any error.
bool timed_run(benchmark::State& state, const World& world, double& compile_ms, double& export_ms, size_t& pages) {
  PdfCompile run = compile_pdf(world);
  if (run.compile.output.is_err() || !run.pdf || run.pdf->is_err()) {
    const Diagnostics& errors = run.compile.output.is_err() ? run.compile.output.error() : run.pdf->error();
    state.SkipWithError(("compile failed: " + errors[0].message.str()).c_str());
    return false;
  }
  compile_ms += run.compile_ms;
  export_ms += run.export_ms;
  pages = run.pages;
  return true;
}

void report(benchmark::State& state, double compile_ms, double export_ms, size_t pages) {
  double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["compile_ms"] = compile_ms / runs;
  state.counters["export_ms"] = export_ms / runs;
  state.counters["ms_per_page"] = pages ? (compile_ms + export_ms) / runs / static_cast<double>(pages) : 0;
  state.counters["peak_MB"] = peak_rss_mb();
}

void full(benchmark::State& state, std::filesystem::path folder) {
  kit::ProjectWorld world = open_world(folder);
  world.book();  // the fonts, outside the timed part
  double compile_ms = 0, export_ms = 0;
  size_t pages = 0;
  CountsProbe counts;
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    world.reset();
    counts.begin();
    state.ResumeTiming();
    if (!timed_run(state, world, compile_ms, export_ms, pages)) return;
    counts.end(state);
  }
  report(state, compile_ms, export_ms, pages);
}

// The letters of the paragraph that holds the middle of the text, or of the next paragraph of
// plain words when that one is code, an equation, a list or a sentence of references.
std::vector<size_t> middle_letters(const std::string& text) {
  size_t start = text.rfind("\n\n", text.size() / 2);
  start = start == std::string::npos ? 0 : start + 2;
  for (; start < text.size(); start = text.find("\n\n", start) + 2) {
    size_t end = std::min(text.find("\n\n", start), text.size());
    std::string_view paragraph(text.data() + start, end - start);
    if (!std::isupper(static_cast<unsigned char>(text[start])) || paragraph.find_first_of("#$@\n") != paragraph.npos) {
      if (end == text.size()) break;
      continue;
    }
    std::vector<size_t> letters;
    for (size_t at = start; at < end; at++) {
      if (std::islower(static_cast<unsigned char>(text[at]))) letters.push_back(at);
    }
    return letters;
  }
  return {};
}

void edit(benchmark::State& state, std::filesystem::path folder) {
  kit::ProjectWorld world = open_world(folder);
  std::string text = read_text(folder / "main.rnl");
  std::vector<size_t> letters = middle_letters(text);
  if (letters.empty()) {
    state.SkipWithError("no paragraph to edit");
    return;
  }
  double compile_ms = 0, export_ms = 0;
  size_t pages = 0;
  world.set_main_text(text);
  if (!timed_run(state, world, compile_ms, export_ms, pages)) return;  // warms the caches
  compile_ms = export_ms = 0;
  size_t next = 0;
  CountsProbe counts;
  for (auto _ : state) {
    state.PauseTiming();
    char& letter = text[letters[next++ % letters.size()]];
    letter = static_cast<char>(letter == 'z' ? 'a' : letter + 1);
    counts.begin();
    state.ResumeTiming();
    world.set_main_text(text);
    if (!timed_run(state, world, compile_ms, export_ms, pages)) return;
    counts.end(state);
  }
  report(state, compile_ms, export_ms, pages);
}

void export_only(benchmark::State& state, std::filesystem::path folder) {
  kit::ProjectWorld world = open_world(folder);
  PdfCompile first = compile_pdf(world);  // warms the caches
  if (first.compile.output.is_err() || !first.pdf || first.pdf->is_err()) {
    state.SkipWithError("compile failed");
    return;
  }
  const PagedDocument& document = first.compile.output.value();
  PdfOptions options;
  CountsProbe counts;
  double export_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    counts.begin();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    SourceResult<std::vector<uint8_t>> pdf = runel_pdf::pdf(document, options);
    export_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (pdf.is_err()) {
      state.SkipWithError("export failed");
      return;
    }
    benchmark::DoNotOptimize(pdf.value().data());
    counts.end(state);
    // RUNEL_BENCH_PDF names a file for the warm export, to compare with a cold compile's.
    if (const char* out = std::getenv("RUNEL_BENCH_PDF")) {
      std::ofstream file(out, std::ios::binary);
      file.write(reinterpret_cast<const char*>(pdf.value().data()), static_cast<std::streamsize>(pdf.value().size()));
    }
  }
  report(state, 0, export_ms, document.pages.size());
}

}  // namespace
}  // namespace runel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::filesystem::path docs = runel::docs_folder();
  std::vector<int> sizes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(docs, ec)) {
    std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit) &&
        std::filesystem::exists(entry.path() / "main.rnl")) {
      sizes.push_back(std::stoi(name));
    }
  }
  if (sizes.empty()) {
    fprintf(stderr, "no documents below %s: write them with bench/gen_doc.py SECTIONS %s/SECTIONS\n",
            docs.c_str(), docs.c_str());
    return 1;
  }
  std::sort(sizes.begin(), sizes.end());
  for (int n : sizes) {
    std::filesystem::path folder = docs / std::to_string(n);
    benchmark::RegisterBenchmark(("full/" + std::to_string(n)).c_str(), runel::full, folder)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("edit/" + std::to_string(n)).c_str(), runel::edit, folder)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("export/" + std::to_string(n)).c_str(), runel::export_only, folder)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
