// The sidebar's lists: grouping a long problems list and one arrow key over it, and building the
// outline's tree. Goals: grouping 10,000 diagnostics and one arrow key under 2 ms, building the
// tree of 5,000 headings under 1 ms.
#include <benchmark/benchmark.h>

#include "core/sidebar/outline_model.h"
#include "core/sidebar/problems_model.h"

namespace sidebar_bench {

using RunelBridge::Diagnostic;

// 10,000 diagnostics in 500 files, interleaved as a compile of many files reports them.
QList<Diagnostic> manyDiagnostics() {
  QList<Diagnostic> out;
  out.reserve(10000);
  QList<QUrl> files;
  for (int f = 0; f < 500; ++f) files.append(QUrl::fromLocalFile(QStringLiteral("/p/ch%1/file%2.rnl").arg(f % 7).arg(f)));
  for (int i = 0; i < 10000; ++i)
    out.append(Diagnostic{TextRange{i, 4}, i % 3 ? Diagnostic::Severity::warning : Diagnostic::Severity::error,
                          QStringLiteral("unknown variable: x%1").arg(i), files[(i * 37) % 500]});
  return out;
}

void BM_GroupProblems(benchmark::State& state) {
  const QList<Diagnostic> diagnostics = manyDiagnostics();
  const QUrl active = diagnostics[5].fileURL;
  ProblemsModel model;
  model.setActiveFile(active);
  for (auto _ : state) {
    model.setDiagnostics(diagnostics);
    benchmark::DoNotOptimize(model.rows().size());
  }
}
BENCHMARK(BM_GroupProblems)->Unit(benchmark::kMillisecond);

void BM_ProblemsArrowKey(benchmark::State& state) {
  ProblemsModel model;
  model.setDiagnostics(manyDiagnostics());
  int reveals = 0;
  model.onReveal = [&](const QUrl&, TextRange, EditorJumpKind) { ++reveals; };
  for (int i = 0; i < 5000; ++i) model.moveSelection(1);
  int step = 1;
  for (auto _ : state) {
    model.moveSelection(step);
    step = -step;
  }
  benchmark::DoNotOptimize(reveals);
}
BENCHMARK(BM_ProblemsArrowKey)->Unit(benchmark::kMicrosecond);

void BM_OutlineBuildTree(benchmark::State& state) {
  QList<RunelBridge::OutlineEntry> entries;
  const qint64 levels[] = {1, 2, 3, 3, 2, 3, 4, 2};
  for (qint64 i = 0; i < 5000; ++i)
    entries.append(RunelBridge::OutlineEntry{i, i * 40, levels[i % 8], QStringLiteral("Heading"), std::nullopt, -1, 0, 0});
  for (auto _ : state) {
    const OutlineTree tree = buildOutlineTree(entries);
    benchmark::DoNotOptimize(visibleOutlineRows(entries, tree, {}).size());
  }
}
BENCHMARK(BM_OutlineBuildTree)->Unit(benchmark::kMicrosecond);

}  // namespace sidebar_bench
