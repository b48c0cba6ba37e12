// The open documents' hot paths: typing into a 1 MB document through the edit primitive (no view
// attached) and undoing the run, saving 100 dirty 10 kB documents, and listing a folder of many
// entries (goals: under 2 µs per typed character, 1 ms per 10 kB saved, listing that grows with
// the entries, not faster).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app_bench_support.h"
#include "core/workspace/document_store.h"
#include "core/workspace/file_node.h"
#include "core/workspace/open_document.h"

namespace documents_bench {

// 10,000 characters typed as one run at a place in the text (0: start, 1: middle, 2: end), then
// the run undone in one step. Time per typed character.
void BM_TypeThenUndo(benchmark::State& state) {
  static const QString text = app_bench::megabyteOfMarkup();
  const qint64 start = state.range(0) == 0 ? 0 : state.range(0) == 1 ? text.size() / 2 : text.size();
  constexpr int typed = 10000;
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<OpenDocument>(QUrl(), text, text);
    state.ResumeTiming();
    document->undoManager().beginUndoGrouping();
    std::shared_ptr<TypingRunRecord> run;
    for (int i = 0; i < typed; ++i)
      run = document->replaceCharacters({start + i, 0}, QStringLiteral("x"), TypingEditKind::insert, run).typingRun;
    document->undoManager().endUndoGrouping();
    document->undoManager().undo();
    benchmark::DoNotOptimize(document->nativeText().size());
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * typed);
}
BENCHMARK(BM_TypeThenUndo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// saveAllDirty() of 100 documents of 10 kB each, each dirtied by one typed character first.
void BM_SaveAllDirty(benchmark::State& state) {
  QTemporaryDir dir;
  DocumentStore store;
  QString body = app_bench::megabyteOfMarkup().left(10 * 1024);
  std::vector<std::shared_ptr<OpenDocument>> documents;
  for (int i = 0; i < 100; ++i) {
    const QString path = dir.filePath(QStringLiteral("doc%1.rnl").arg(i));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the documents");
    file.write(body.toUtf8());
    file.close();
    documents.push_back(store.document(QUrl::fromLocalFile(path)));
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& document : documents) {
      document->undoManager().beginUndoGrouping();
      document->replaceCharacters({0, 1}, QStringLiteral("y"));
      document->undoManager().endUndoGrouping();
    }
    state.ResumeTiming();
    if (!store.saveAllDirty()) return state.SkipWithError("a save failed");
  }
  state.SetBytesProcessed(state.iterations() * 100 * body.size());
}
BENCHMARK(BM_SaveAllDirty)->Unit(benchmark::kMillisecond);

// Listing a folder of N empty files: one node each, sorted.
void BM_ListFolder(benchmark::State& state) {
  QTemporaryDir dir;
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    QFile file(dir.filePath(QStringLiteral("Entry %1.rnl").arg(i * 7919 % count)));
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot make the entries");
  }
  const FileNode root(QUrl::fromLocalFile(dir.path()), true);
  for (auto _ : state) {
    auto children = root.loadChildren();
    if (children.size() != count) return state.SkipWithError("entries missing");
    benchmark::DoNotOptimize(children.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace documents_bench
