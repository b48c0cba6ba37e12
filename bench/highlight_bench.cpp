// Highlighting: loading a grammar of the collection from its data (goal: under 20 ms) and
// highlighting 1,000 lines of Rust and of C++ with the default theme once it is loaded (goal:
// under 5 ms per 1,000 lines), and fifty lines of 6,400 letters on which Rust's search gives up
// (goal: under 300 ms).
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "runel/assets/grammars.h"
#include "runel/highlight/highlighter.h"
#include "runel/highlight/syntax_set.h"

namespace runel::highlighting {
namespace {

constexpr int kLines = 1000;

std::vector<std::string> rust_lines() {
  const char* block[] = {
      "/// Sums the values, skipping the negative ones.",
      "pub fn sum(values: &[i64]) -> i64 {",
      "    let mut total: i64 = 0; // running",
      "    for v in values.iter().filter(|v| **v >= 0) {",
      "        total += *v * 2 + 0x1f;",
      "    }",
      "    println!(\"total = {}\", total);",
      "    total",
      "}",
      "",
  };
  std::vector<std::string> out;
  for (int i = 0; i < kLines; i++) out.emplace_back(block[i % 10]);
  return out;
}

std::vector<std::string> cpp_lines() {
  const char* block[] = {
      "#include <vector>",
      "// Sums the values, skipping the negative ones.",
      "template <class T> T sum(const std::vector<T>& values) {",
      "  T total = 0;  /* running */",
      "  for (const T& v : values) {",
      "    if (v >= 0) total += v * 2 + 0x1f;",
      "  }",
      "  std::printf(\"total = %d\\n\", static_cast<int>(total));",
      "  return total;",
      "}",
  };
  std::vector<std::string> out;
  for (int i = 0; i < kLines; i++) out.emplace_back(block[i % 10]);
  return out;
}

std::string data_of(const char* file) {
  for (const assets::GrammarFile& f : assets::grammars()) {
    if (std::strcmp(f.name, file) == 0) return std::string(reinterpret_cast<const char*>(f.data.data()), f.data.size());
  }
  return {};
}

// Parsing the JSON, building the contexts and highlighting one line, which gathers and compiles
// the patterns it meets.
void BM_FirstLoad(benchmark::State& state, const char* file) {
  const std::string data = data_of(file);
  for (auto _ : state) {
    auto set = SyntaxSet::build({{GrammarFormat::TextMateJson, data}});
    Highlighter h(*set.value(), 0, default_theme());
    benchmark::DoNotOptimize(h.line("fn main() { let x = 1; }"));
  }
}
BENCHMARK_CAPTURE(BM_FirstLoad, rust, "rust.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstLoad, cpp, "cpp.json")->Unit(benchmark::kMillisecond);

void BM_Lines(benchmark::State& state, const char* token, std::vector<std::string> (*lines)()) {
  const SyntaxSet& set = SyntaxSet::builtin();
  const size_t syntax = *set.find(token);
  const std::vector<std::string> text = lines();
  { Highlighter warm(set, syntax, default_theme()); for (const auto& l : text) (void)warm.line(l); }
  for (auto _ : state) {
    // A fresh state per round, as each raw block gets: it compiles the patterns it meets again.
    Highlighter h(set, syntax, default_theme());
    for (const std::string& line : text) benchmark::DoNotOptimize(h.line(line));
  }
}
BENCHMARK_CAPTURE(BM_Lines, rust, "rs", rust_lines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lines, cpp, "cpp", cpp_lines)->Unit(benchmark::kMillisecond);

// Rust's function-call pattern retries from every letter: each line costs the search's retry limit.
std::vector<std::string> letter_lines() { return std::vector<std::string>(50, std::string(6400, 'a')); }
BENCHMARK_CAPTURE(BM_Lines, rust_give_up, "rs", letter_lines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel::highlighting
