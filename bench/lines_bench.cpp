// The line index on a 1 MiB text: building the table, and one keystroke near the end of the
// text applied incrementally against rebuilding the table from scratch.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "runel/syntax/lines.h"

namespace {

constexpr size_t kTextSize = 1 << 20;

// Source-like lines of about 60 bytes, some with two-, three- and four-byte characters and CRLF.
std::string make_text() {
  const char* const rows[] = {
      "#let title = [A heading with some words in it] // comment\n",
      "Some running text with an accent: caf\xC3\xA9, and a price of 5 \xE2\x82\xAC.\n",
      "  #set page(margin: 2cm, numbering: \"1\") \xF0\x9F\x98\x80 done\r\n",
      "$ sum_(i=0)^n i = (n (n + 1)) / 2 $ and more text after it\n",
  };
  std::string text;
  text.reserve(kTextSize + 128);
  for (size_t i = 0;; i++) {
    std::string_view row = rows[i % std::size(rows)];
    if (text.size() + row.size() >= kTextSize) break;
    text += row;
  }
  text.resize(kTextSize - 1, 'a');
  text += '\n';
  return text;
}

void BM_BuildTable(benchmark::State& state) {
  const std::string text = make_text();
  for (auto _ : state) benchmark::DoNotOptimize(runel::lines(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildTable);

// Each iteration types one character 100 bytes before the end and deletes it again.
void BM_KeystrokeIncremental(benchmark::State& state) {
  runel::Lines l = runel::Lines::new_(make_text());
  const size_t at = l.text().size() - 100;
  for (auto _ : state) {
    l.edit(at, at, "x");
    l.edit(at, at + 1, "");
    benchmark::DoNotOptimize(l.len_lines());
  }
}
BENCHMARK(BM_KeystrokeIncremental);

void BM_KeystrokeRebuild(benchmark::State& state) {
  std::string text = make_text();
  const size_t at = text.size() - 100;
  for (auto _ : state) {
    text.insert(at, 1, 'x');
    benchmark::DoNotOptimize(runel::lines(text));
    text.erase(at, 1);
    benchmark::DoNotOptimize(runel::lines(text));
  }
}
BENCHMARK(BM_KeystrokeRebuild);

}  // namespace
