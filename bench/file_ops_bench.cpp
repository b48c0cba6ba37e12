// The workspace's file operations on large selections: renaming a folder that holds 1,000 open
// documents, and trashing 1,000 files as one undo step. Goal: under 5 ms of workspace work beyond
// the disk calls, with one tree refresh each. The "side folder" variants put a plain rename in
// place of the Trash, so they show the workspace's own share; the Trash variant adds Qt's Trash,
// which writes one record per item.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app_bench_support.h"
#include "core/workspace/file_ops.h"
#include "core/workspace/undo_manager.h"
#include "core/workspace/workspace.h"

namespace file_ops_bench {

// The Trash's own folders out of the user's.
const QTemporaryDir& dataHome() {
  static QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
  return dir;
}

void writeFiles(const QString& folder, int count) {
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    QFile file(folder + QStringLiteral("/f%1.rnl").arg(i));
    if (file.open(QIODevice::WriteOnly)) file.write("= Chapter\n\nText.\n");
  }
}

// Trashes by renaming into a folder beside the project: one cheap disk call per item.
class SideFolderOps final : public FileOps {
public:
  explicit SideFolderOps(QString folder) : folder_(std::move(folder)) {}
  Trashed trash(const QString& path) override {
    const QString location = folder_ + QLatin1Char('/') + QString::number(++count_);
    if (std::optional<QString> error = move(path, location)) return {error, {}};
    return {std::nullopt, location};
  }
  std::optional<QString> restore(const QString& location, const QString& to) override { return move(location, to); }

private:
  QString folder_;
  int count_ = 0;
};

void BM_RenameFolderOfOpenDocuments(benchmark::State& state) {
  app_bench::ensureApplication("bench_file_ops");
  QTemporaryDir dir;
  const int count = int(state.range(0));
  writeFiles(dir.filePath(QStringLiteral("ch")), count);
  Workspace workspace(QUrl::fromLocalFile(dir.path()));
  for (int i = 0; i < count; ++i) workspace.store.document(QUrl::fromLocalFile(dir.filePath(QStringLiteral("ch/f%1.rnl").arg(i))));
  workspace.selectFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("ch/f0.rnl"))));
  bool there = false;
  for (auto _ : state) {
    const QString from = there ? QStringLiteral("ch2") : QStringLiteral("ch");
    const int revision = workspace.fileStructureRevision();
    workspace.renameItem(FileNode(QUrl::fromLocalFile(dir.filePath(from)), true), there ? QStringLiteral("ch") : QStringLiteral("ch2"));
    there = !there;
    if (workspace.fileStructureRevision() != revision + 1) return state.SkipWithError("not one refresh");
  }
  if (workspace.store.documents().size() != count) state.SkipWithError("documents lost");
}
BENCHMARK(BM_RenameFolderOfOpenDocuments)->Arg(1000)->Unit(benchmark::kMillisecond);

// Trashing `count` files with one undo record; undoing it is not timed.
void trashFiles(benchmark::State& state, bool realTrash) {
  app_bench::ensureApplication("bench_file_ops");
  (void)dataHome();
  QTemporaryDir dir, side;
  const int count = int(state.range(0));
  writeFiles(dir.filePath(QStringLiteral("p")), count);
  Workspace workspace(QUrl::fromLocalFile(dir.filePath(QStringLiteral("p"))));
  SideFolderOps ops(side.path());
  if (!realTrash) workspace.fileOps = &ops;
  QList<QUrl> items;
  for (int i = 0; i < count; ++i) items.append(QUrl::fromLocalFile(dir.filePath(QStringLiteral("p/f%1.rnl").arg(i))));
  UndoManager undo;
  for (auto _ : state) {
    const int revision = workspace.fileStructureRevision();
    workspace.trashItem(items, &undo);
    state.PauseTiming();
    if (workspace.fileStructureRevision() != revision + 1 || undo.undoCount() != 1) return state.SkipWithError("not one step");
    undo.undo();
    undo.removeAllActions();
    if (!QFile::exists(items.back().toLocalFile())) return state.SkipWithError("not restored");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_TrashFilesToSideFolder(benchmark::State& state) { trashFiles(state, false); }
void BM_TrashFilesToTrash(benchmark::State& state) { trashFiles(state, true); }
BENCHMARK(BM_TrashFilesToSideFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrashFilesToTrash)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace file_ops_bench
