// Moving 1,000 files into a folder while 20 of them are open in tabs, as a drop on a folder row
// does. Goal: under 50 ms beyond the file system's own time, which BM_RenameFilesOnly measures
// with the same renames and nothing else.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app_bench_support.h"
#include "core/workspace/workspace.h"

namespace file_operations_bench {

constexpr int kFiles = 1000;
constexpr int kTabs = 20;

QList<QUrl> writeFiles(const QString& folder) {
  QDir().mkpath(folder);
  QList<QUrl> urls;
  for (int i = 0; i < kFiles; ++i) {
    const QString path = folder + QStringLiteral("/f%1.rnl").arg(i);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("= Chapter\n");
    urls.append(QUrl::fromLocalFile(path));
  }
  return urls;
}

// Keeps the order of its input, so entry i of the result is the new place of entry i;
// BM_RenameFilesOnly pairs the two lists by index.
QList<QUrl> movedTo(const QList<QUrl>& urls, const QString& folder) {
  QList<QUrl> out;
  for (const QUrl& url : urls) out.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + url.fileName()));
  return out;
}

void BM_MoveFilesWithOpenTabs(benchmark::State& state) {
  app_bench::ensureApplication("bench_file_operations");
  QTemporaryDir dir;
  QList<QUrl> items = writeFiles(dir.filePath(QStringLiteral("a")));
  QDir().mkpath(dir.filePath(QStringLiteral("b")));
  Workspace workspace(QUrl::fromLocalFile(dir.path()));
  // The tabs hold the first 20 of the 1,000 files, f0 to f19, at their paths in folder a.
  for (int i = 0; i < kTabs; ++i) workspace.openInNewTab(items[i]);
  bool inB = false;
  for (auto _ : state) {
    // The files go back and forth: the first iteration moves them from a to b, the second from b
    // to a, so no iteration needs its files set up again.
    const QString to = dir.filePath(inB ? QStringLiteral("a") : QStringLiteral("b"));
    const QList<QUrl> moved = workspace.moveItem(items, QUrl::fromLocalFile(to));
    if (moved.size() != kFiles) return state.SkipWithError("not all moved");
    // The next move must start from the new URLs, as the old paths are gone once the files have
    // moved.
    items = moved;
    inB = !inB;
  }
  // By now items holds the URLs after the last move, so a tab still on a path in the other folder
  // is not counted, and the total falls below 20.
  int following = 0;
  for (const EditorTab& tab : workspace.tabs()) following += items.contains(tab.url) ? 1 : 0;
  if (following != kTabs) state.SkipWithError("tabs did not follow");
}
BENCHMARK(BM_MoveFilesWithOpenTabs)->Unit(benchmark::kMillisecond);

void BM_RenameFilesOnly(benchmark::State& state) {
  QTemporaryDir dir;
  QList<QUrl> items = writeFiles(dir.filePath(QStringLiteral("a")));
  QDir().mkpath(dir.filePath(QStringLiteral("b")));
  bool inB = false;
  for (auto _ : state) {
    const QString to = dir.filePath(inB ? QStringLiteral("a") : QStringLiteral("b"));
    // The target URLs are built inside the timed loop, so this baseline holds that small cost
    // besides the renames.
    const QList<QUrl> target = movedTo(items, to);
    for (int i = 0; i < kFiles; ++i) QFile::rename(items[i].toLocalFile(), target[i].toLocalFile());
    items = target;
    inB = !inB;
  }
}
BENCHMARK(BM_RenameFilesOnly)->Unit(benchmark::kMillisecond);

}  // namespace file_operations_bench
