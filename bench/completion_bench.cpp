// Completion's ranking: 5,000 candidates of mixed kinds ranked against a three-letter prefix, each
// scored once. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/editor/services/completion_engine.h"

namespace completion_bench {

QList<CompletionItem> candidates() {
  static const char* const stems[] = {"table", "text", "title", "terms", "image", "integral", "inset", "tint",
                                      "heading", "highlight", "hide", "list", "link", "line", "label", "lorem"};
  QList<CompletionItem> items;
  for (int i = 0; i < 5000; ++i) {
    CompletionItem item;
    item.label = QString::fromLatin1(stems[i % 16]) + QStringLiteral(".part%1").arg(i);
    item.kind = CompletionItem::Kind(i % 10);
    items.append(item);
  }
  return items;
}

void BM_Rank5000ForAThreeLetterPrefix(benchmark::State& state) {
  const QList<CompletionItem> items = candidates();
  for (auto _ : state) benchmark::DoNotOptimize(CompletionEngine::rankItems(items, QStringLiteral("itn")));
}
BENCHMARK(BM_Rank5000ForAThreeLetterPrefix)->Unit(benchmark::kMillisecond);

}  // namespace completion_bench

BENCHMARK_MAIN();
