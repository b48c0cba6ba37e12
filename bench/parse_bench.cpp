// The parser on generated documents of about 1 MiB: one full parse per iteration. The prose
// benchmark also reports the peak resident memory of a fresh process that parses the document
// once (peak_rss_mib) and how much of it the parse adds (parse_rss_mib).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <string>
#include <string_view>

#include "bench_document.h"
#include "runel/syntax/parser.h"

namespace {

void BM_ParseDocument(benchmark::State& state) {
  const std::string text = bench::make_document();
  for (auto _ : state) benchmark::DoNotOptimize(runel::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocument)->Name("parse/document_1mib")->Unit(benchmark::kMillisecond);

// Peak resident memory is measured in a fresh process: this one has parsed before, and its
// allocator keeps those pages. The benchmark runs this binary again with kRssChild set; the child
// builds the prose document, parses it when asked to, prints its peak resident set in KiB and
// exits before Google Benchmark starts. The child reads VmHWM rather than getrusage: after an exec
// from a vfork, ru_maxrss still counts the parent's pages.
constexpr const char* kRssChild = "RUNEL_BENCH_RSS_CHILD";

long peak_rss_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

[[maybe_unused]] const bool kRssChildRan = [] {
  const char* what = std::getenv(kRssChild);
  if (what == nullptr) return false;
  const std::string text = bench::make_prose_document();
  if (std::string_view(what) == "parse") benchmark::DoNotOptimize(runel::parse(text));
  std::printf("%ld\n", peak_rss_kib());
  std::fflush(stdout);
  _exit(0);
}();

// The peak resident set in MiB of a child run with kRssChild set to `what`, or -1.
double child_peak_rss_mib(const char* what) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  const std::string command = std::string("exec env ") + kRssChild + "=" + what + " '" + self + "'";
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kib = -1;
  if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
  if (pclose(child) != 0 || kib < 0) return -1;
  return static_cast<double>(kib) / 1024.0;
}

void BM_ParseProse(benchmark::State& state) {
  const std::string text = bench::make_prose_document();
  for (auto _ : state) benchmark::DoNotOptimize(runel::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  const double idle = child_peak_rss_mib("idle");
  const double parsed = child_peak_rss_mib("parse");
  state.counters["peak_rss_mib"] = parsed;
  state.counters["parse_rss_mib"] = parsed - idle;
}
BENCHMARK(BM_ParseProse)->Name("parse/prose_1mib")->Unit(benchmark::kMillisecond);

}  // namespace
