// The parser on generated documents of about 1 MiB: one full parse per iteration. The prose
// benchmark also reports the peak resident memory of a fresh process that parses the document
// once (peak_rss_mib), how much of it the parse adds (parse_rss_mib) and how much the finished
// tree keeps (tree_rss_mib).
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

// The two halves of the benchmark above: building the tree, with its release outside the timing,
// and releasing it. A parse's tree is about twenty times the size of its text, and freeing it walks
// all of it again.
void BM_ParseDocumentBuild(benchmark::State& state) {
  const std::string text = bench::make_document();
  for (auto _ : state) {
    runel::SyntaxNode tree = runel::parse(text);
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    tree = runel::SyntaxNode();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocumentBuild)->Name("parse/document_1mib_build")->Unit(benchmark::kMillisecond);

void BM_ReleaseDocument(benchmark::State& state) {
  const std::string text = bench::make_document();
  for (auto _ : state) {
    state.PauseTiming();
    runel::SyntaxNode tree = runel::parse(text);
    benchmark::DoNotOptimize(tree);
    state.ResumeTiming();
    tree = runel::SyntaxNode();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReleaseDocument)->Name("parse/document_1mib_release")->Unit(benchmark::kMillisecond);

// The document's five kinds of block apart (prose, code, lists, equations, calls with
// destructuring and conditionals), each repeated to about 1 MiB: which of them holds the whole
// document's figure back. The blocks are cut from the document itself at their first words, so
// they stay the ones it is made of.
void BM_ParseBlock(benchmark::State& state) {
  static constexpr const char* kStarts[] = {"= Introduction", "#let total", "- first item", "$ sum_", "#figure("};
  const std::string document = bench::make_document();
  const auto i = static_cast<size_t>(state.range(0));
  const size_t from = document.find(kStarts[i]);
  const size_t to = i + 1 < std::size(kStarts) ? document.find(kStarts[i + 1]) : document.find(kStarts[0], 1);
  if (from == std::string::npos || to == std::string::npos || to <= from) {
    state.SkipWithError("the document no longer starts its blocks with the words looked for");
    return;
  }
  const std::string block = document.substr(from, to - from);
  std::string text;
  while (text.size() < bench::kTextSize) text += block;
  for (auto _ : state) benchmark::DoNotOptimize(runel::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseBlock)->Name("parse/block_1mib")->ArgName("block")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Peak resident memory is measured in a fresh process: this one has parsed before, and its
// allocator keeps those pages. The benchmark runs this binary again with kRssChild set; the child
// builds the prose document, parses it when asked to, prints its peak resident set in KiB and
// exits before Google Benchmark starts. The child reads VmHWM rather than getrusage: after an exec
// from a vfork, ru_maxrss still counts the parent's pages.
constexpr const char* kRssChild = "RUNEL_BENCH_RSS_CHILD";

// A field of /proc/self/status in KiB ("VmHWM", the peak resident set, or "VmRSS", the current one).
long status_kib(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  const std::string pattern = std::string(field) + ": %ld kB";
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, pattern.c_str(), &kib) == 1) break;
  std::fclose(status);
  return kib;
}

[[maybe_unused]] const bool kRssChildRan = [] {
  const char* what = std::getenv(kRssChild);
  if (what == nullptr) return false;
  const std::string text = bench::make_prose_document();
  runel::SyntaxNode tree;
  if (std::string_view(what) == "parse") tree = runel::parse(text);
  benchmark::DoNotOptimize(tree);
  std::printf("%ld %ld\n", status_kib("VmHWM"), status_kib("VmRSS"));
  std::fflush(stdout);
  _exit(0);
}();

struct ChildRss {
  double peak_mib = -1;
  double end_mib = -1;  // with the tree still alive
};

// The resident sets of a child run with kRssChild set to `what`; -1 where it failed.
ChildRss child_rss(const char* what) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = 0;
  const std::string command = std::string("exec env ") + kRssChild + "=" + what + " '" + self + "'";
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return {};
  long peak = -1;
  long end = -1;
  if (std::fscanf(child, "%ld %ld", &peak, &end) != 2) peak = -1;
  if (pclose(child) != 0 || peak < 0 || end < 0) return {};
  return {static_cast<double>(peak) / 1024.0, static_cast<double>(end) / 1024.0};
}

void BM_ParseProse(benchmark::State& state) {
  const std::string text = bench::make_prose_document();
  for (auto _ : state) benchmark::DoNotOptimize(runel::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  const ChildRss idle = child_rss("idle");
  const ChildRss parsed = child_rss("parse");
  state.counters["peak_rss_mib"] = parsed.peak_mib;
  state.counters["parse_rss_mib"] = parsed.peak_mib - idle.peak_mib;
  state.counters["tree_rss_mib"] = parsed.end_mib - idle.end_mib;
}
BENCHMARK(BM_ParseProse)->Name("parse/prose_1mib")->Unit(benchmark::kMillisecond);

}  // namespace
