// FileSystemWatcher: reports the paths that change anywhere below one folder: files and folders
// created, deleted, moved, written and closed, or given new attributes. It runs inotify on a
// thread of its own, with a watch on every folder (folders that appear later included, links
// never followed), and hands each batch of paths to the callback on that thread, 0.4 s after the
// batch's first event. A lost event queue reports the folder itself. When the watch limit is
// reached, one "Vorel: " line says so and the existing watches go on. A watcher whose folder
// cannot be watched never calls back. Linux only. Made and destroyed on one thread; destruction
// stops the thread and waits for it, so the callback never runs afterwards (and must never wait
// for the thread that destroys the watcher).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FileSystemWatcher {
public:
  using Callback = std::function<void(const QStringList& paths)>;
  static constexpr int latencyMs = 400;

  FileSystemWatcher(const QString& folder, Callback callback);
  ~FileSystemWatcher();
  FileSystemWatcher(const FileSystemWatcher&) = delete;
  FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;

  // Whether the watch runs (false when the folder could not be watched).
  bool isRunning() const;

private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// Starts watching `folder`.
std::unique_ptr<FileSystemWatcher> startFileWatcher(const QString& folder, FileSystemWatcher::Callback callback);
