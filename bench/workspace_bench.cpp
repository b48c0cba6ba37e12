// The workspace's steps a user waits for: restoring a session's tabs, and switching between two
// open 1 MB documents (the editor excluded). Goals: 5 ms for 50 tabs, 1 ms per switch. A session
// of 100,000 entries shows that restoring grows with the entries and no faster.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app_bench_support.h"
#include "core/workspace/workspace.h"

namespace workspace_bench {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// restoreSession() of N entries naming 50 files of the project in turn.
void BM_RestoreSession(benchmark::State& state) {
  app_bench::ensureApplication("bench_workspace");
  QTemporaryDir dir;
  const int entries = int(state.range(0));
  QByteArray session = "{\"activeTabIndex\": 0, \"tabs\": [";
  for (int i = 0; i < 50; ++i) writeFile(dir.filePath(QStringLiteral("f%1.rnl").arg(i)), "= Chapter\n\nText.\n");
  for (int i = 0; i < entries; ++i) session += (i ? ",\"f" : "\"f") + QByteArray::number(i % 50) + ".rnl\"";
  writeFile(dir.filePath(QStringLiteral(".vorel")), session + "]}");
  for (auto _ : state) {
    state.PauseTiming();
    auto workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    state.ResumeTiming();
    workspace->restoreSession();
    if (workspace->tabs().size() != entries) return state.SkipWithError("tabs missing");
    state.PauseTiming();
    workspace.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_RestoreSession)->Arg(50)->Arg(100000)->Unit(benchmark::kMillisecond);

// Activating the other of two tabs, each showing a 1 MB document.
void BM_SwitchDocuments(benchmark::State& state) {
  app_bench::ensureApplication("bench_workspace");
  QTemporaryDir dir;
  QByteArray text;
  while (text.size() < (1 << 20)) text += "Some *strong* words and #f(x) with $x^2$.\n";
  writeFile(dir.filePath(QStringLiteral("a.rnl")), text);
  writeFile(dir.filePath(QStringLiteral("b.rnl")), text);
  Workspace workspace(QUrl::fromLocalFile(dir.path()));
  workspace.selectFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.rnl"))));
  workspace.openInNewTab(QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.rnl"))));
  qsizetype next = 0;
  for (auto _ : state) {
    workspace.activateTab(workspace.tabs()[next].id);
    next = 1 - next;
  }
}
BENCHMARK(BM_SwitchDocuments)->Unit(benchmark::kMicrosecond);

}  // namespace workspace_bench
