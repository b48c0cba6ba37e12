// The bottom bar's word count over prose of short words and single spaces with a line feed every
// ten words, at 1 M and 50 M characters. Goals: under 1 ms and under 40 ms.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/window/word_count.h"

namespace word_count_bench {

QString prose(qsizetype units) {
  const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog, again.\n");
  QString text = line.repeated(units / line.size() + 1);
  text.truncate(units);
  return text;
}

void BM_CountWords(benchmark::State& state) {
  const QString text = prose(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(countWords(text));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CountWords)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

}  // namespace word_count_bench
