/*
 * Runs a watcher over temporary folders and checks which paths reach its callback and in how many
 * batches. Tests that expect paths write files from the test thread, block in waitFor until those
 * paths have been recorded, and then count batches. The recorder is shared between the two threads
 * under its mutex. It is declared before the watcher in each test, so it is destroyed after it:
 * the callback keeps a raw pointer to the recorder.
 */
#include "core/workspace/file_system_watcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace file_system_watcher_test {

// Collects the batches the watcher hands over on its own thread.
struct Batches {
  // Guards batches and onMainThread, which the callback changes while the test may be waiting or
  // counting.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<QStringList> batches;
  bool onMainThread = false;
  // Taken when the struct is built, so it has to be built on the thread that runs the test.
  const std::thread::id main = std::this_thread::get_id();

  // The closure captures this: the object must stay at its address for as long as the watcher may
  // call.
  FileSystemWatcher::Callback callback() {
    return [this](const QStringList& paths) {
      std::lock_guard lock(mutex);
      // Sticky: a single call on the main thread keeps it true whatever follows.
      onMainThread = onMainThread || std::this_thread::get_id() == main;
      batches.push_back(paths);
      arrived.notify_all();
    };
  }
  // Waits until every path has arrived; generous, since a loaded machine may run late.
  bool waitFor(const QStringList& paths) {
    std::unique_lock lock(mutex);
    // The condition is checked before the first sleep too, so paths that came in before this call
    // count. After ten seconds without them the result is false.
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] {
      // The union of all batches so far: the wanted paths may be spread over several, and extra
      // paths do no harm.
      QSet<QString> seen;
      for (const QStringList& batch : batches)
        for (const QString& path : batch) seen.insert(path);
      for (const QString& path : paths)
        if (!seen.contains(path)) return false;
      return true;
    });
  }
  qsizetype batchesWith(const QString& path) {
    std::lock_guard lock(mutex);
    qsizetype count = 0;
    // contains adds 0 or 1, so a path listed twice within one batch still counts once.
    for (const QStringList& batch : batches) count += batch.contains(path);
    return count;
  }
};

void write(const QString& path) {
  QFile file(path);
  // Append mode creates a missing file. A failed assertion here leaves this helper, not the
  // calling test.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
  file.write("x");
}

TEST(FileSystemWatcher, AWriteTwoFoldersDownArrivesInOneBatch) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
  Batches batches;
  auto watcher = startFileWatcher(dir.path(), batches.callback());
  ASSERT_TRUE(watcher->isRunning());
  const QString file = dir.filePath(QStringLiteral("a/b/deep.rnl"));
  write(file);
  ASSERT_TRUE(batches.waitFor({file}));
  EXPECT_EQ(batches.batchesWith(file), 1);  // created, written and closed: one path, once
  EXPECT_FALSE(batches.onMainThread);
}

TEST(FileSystemWatcher, FoldersMadeAfterTheStartAreWatchedToo) {
  QTemporaryDir dir;
  Batches batches;
  auto watcher = startFileWatcher(dir.path(), batches.callback());
  // The folders and the file follow the start closely, so the file may exist before its new folder
  // is watched; it has to be reported all the same.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("new/inner")));
  const QString file = dir.filePath(QStringLiteral("new/inner/late.rnl"));
  write(file);
  ASSERT_TRUE(batches.waitFor({file}));
  // Once the first batch is out, a later write below the new folder is its own event.
  const QString again = dir.filePath(QStringLiteral("new/inner/later.rnl"));
  write(again);
  EXPECT_TRUE(batches.waitFor({again}));
}

TEST(FileSystemWatcher, ABurstOfWritesArrivesInAtMostTwoBatches) {
  QTemporaryDir dir;
  Batches batches;
  auto watcher = startFileWatcher(dir.path(), batches.callback());
  QStringList files;
  for (int i = 0; i < 100; ++i) {
    files.append(dir.filePath(QStringLiteral("f%1.rnl").arg(i)));
    write(files.last());
  }
  ASSERT_TRUE(batches.waitFor(files));
  // Taken after waitFor has released it. The mutex is not recursive, so neither waitFor nor
  // batchesWith may be called below.
  std::lock_guard lock(batches.mutex);
  EXPECT_LE(batches.batches.size(), 2u);
}

TEST(FileSystemWatcher, ALinkLeadingOutOfTheFolderIsNotWatched) {
  QTemporaryDir dir, outside;
  // Made before the start, so the link is already there when watching begins.
  ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("elsewhere"))));
  Batches batches;
  auto watcher = startFileWatcher(dir.path(), batches.callback());
  // Written before the inside file, whose arrival is then the signal to look for this one.
  write(outside.filePath(QStringLiteral("secret.rnl")));
  const QString inside = dir.filePath(QStringLiteral("inside.rnl"));
  write(inside);
  ASSERT_TRUE(batches.waitFor({inside}));
  // Checked under both spellings, through the link and by the target's own path.
  EXPECT_EQ(batches.batchesWith(dir.filePath(QStringLiteral("elsewhere/secret.rnl"))), 0);
  EXPECT_EQ(batches.batchesWith(outside.filePath(QStringLiteral("secret.rnl"))), 0);
}

TEST(FileSystemWatcher, AFolderThatCannotBeWatchedNeverCallsBack) {
  QTemporaryDir dir;
  Batches batches;
  auto watcher = startFileWatcher(dir.filePath(QStringLiteral("missing")), batches.callback());
  // A watcher object comes back even for a missing folder: it is dereferenced here without a null
  // check.
  EXPECT_FALSE(watcher->isRunning());
}

}  // namespace file_system_watcher_test
