/*
 * Turns inotify events below one folder into batches of changed paths. The constructor opens both
 * descriptors and walks the tree on the caller's thread, then starts the thread that runs the poll
 * loop; from then on the watch map and the batch belong to that thread, so they need no lock. In
 * the loop, read drains the queue, handle turns events into paths and adjusts the watches, and add
 * collects the paths until the deadline passes. The destructor wakes the loop through the eventfd
 * and joins it before the descriptors close.
 */
#include "core/workspace/file_system_watcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

#include "core/workspace/system_log.h"

namespace {

// IN_ONLYDIR with IN_DONT_FOLLOW makes the kernel refuse a path that has become a file or a link
// since it was listed.
constexpr uint32_t eventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;

using Clock = std::chrono::steady_clock;

}  // namespace

// Everything below lives on the watcher's thread, apart from the two descriptors and the stop.
struct FileSystemWatcher::Stream {
  QString root;
  Callback callback;
  int inotify = -1;
  int wake = -1;  // an eventfd the destructor writes to stop the thread
  std::thread thread;

  QHash<int, QString> folders;  // watch descriptor to folder path
  QStringList batch;
  // Holds the same paths as batch for a quick duplicate test, while batch keeps the order of
  // arrival; both are emptied together.
  QSet<QString> inBatch;
  bool warnedLimit = false;

  ~Stream() {
    if (inotify >= 0) ::close(inotify);
    if (wake >= 0) ::close(wake);
  }

  void add(const QString& path) {
    if (inBatch.contains(path)) return;
    inBatch.insert(path);
    batch.append(path);
  }

  // Watches `folder` and every folder below it. With `report`, the entries found are reported
  // too: they may have been made before the watch, so their own events were missed.
  bool watchTree(const QString& folder, bool report) {
    // The watch comes before the listing: an entry made in between shows up in one or both, and
    // add drops the double. The other order would lose it.
    if (!watchFolder(folder)) return false;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::NoIteratorFlags);
    QStringList subfolders;
    while (it.hasNext()) {
      it.next();
      const QFileInfo info = it.fileInfo();
      if (report) add(info.filePath());
      if (!info.isSymLink() && info.isDir()) subfolders.append(info.filePath());
    }
    // A subfolder that cannot be watched does not stop its siblings; only the failure of the top
    // folder is returned.
    for (const QString& sub : subfolders) watchTree(sub, report);
    return true;
  }

  bool watchFolder(const QString& folder) {
    const int wd = ::inotify_add_watch(inotify, QFile::encodeName(folder).constData(), eventMask);
    if (wd < 0) {
      if (errno == ENOSPC && !warnedLimit) {
        warnedLimit = true;
        logSystemLine(QStringLiteral("no more file watches for ") + folder +
                      QStringLiteral(": later changes below it are not seen (raise fs.inotify.max_user_watches)"));
      }
      return false;
    }
    folders.insert(wd, folder);
    return true;
  }

  // Drops the watches of a folder moved away and everything below it; their paths are stale.
  void unwatchTree(const QString& folder) {
    // The slash keeps a move of "/p/a" from dropping the watches of "/p/ab".
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = folders.begin(); it != folders.end();) {
      if (it.value() == folder || it.value().startsWith(prefix)) {
        ::inotify_rm_watch(inotify, it.key());
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
  }

  void read() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(inotify, buffer, sizeof buffer);
      // The descriptor is non-blocking, so an empty queue gives -1 here and ends the loop instead
      // of hanging the thread.
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events vary in size: len counts the name and its padding after the fixed header.
        at += ssize_t(sizeof(inotify_event) + event->len);
        handle(*event);
      }
    }
  }

  void handle(const inotify_event& event) {
    // An overflow event carries no valid watch descriptor, so it must be handled before the lookup
    // below.
    if (event.mask & IN_Q_OVERFLOW) {
      add(root);
      return;
    }
    auto folder = folders.constFind(event.wd);
    // Events still queued for a watch that unwatchTree removed end here, as their stored path is
    // already gone.
    if (folder == folders.cend()) return;
    const QString base = *folder;
    if (event.mask & IN_IGNORED) {
      folders.remove(event.wd);
      return;
    }
    // An event without a name concerns the watched folder itself, such as its deletion or new
    // attributes.
    if (event.len == 0 || event.name[0] == '\0') {
      add(base);
      return;
    }
    const QString path = base + QLatin1Char('/') + QFile::decodeName(event.name);
    add(path);
    if (!(event.mask & IN_ISDIR)) return;
    // With "mkdir -p a/b", b may exist before a is watched; the reporting walk finds it.
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) watchTree(path, true);
    if (event.mask & IN_MOVED_FROM) unwatchTree(path);
  }

  void run() {
    // The batch goes out `latencyMs` after its first event; until then the thread waits for more.
    bool collecting = false;
    Clock::time_point deadline = Clock::now();
    for (;;) {
      int timeout = -1;
      if (collecting) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Clamped at 0, since a negative timeout would make poll wait without end once the
        // deadline has passed.
        timeout = int(std::max<qint64>(0, left));
      }
      pollfd fds[2] = {{wake, POLLIN, 0}, {inotify, POLLIN, 0}};
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      // A stop wins over pending work: a batch still being collected is dropped, not delivered.
      if (fds[0].revents) return;
      if (fds[1].revents & POLLIN) {
        read();
        if (!collecting && !batch.isEmpty()) {
          collecting = true;
          // Set only by the first event of a batch, so a steady stream of changes cannot put
          // delivery off for ever.
          deadline = Clock::now() + std::chrono::milliseconds(latencyMs);
        }
      }
      if (collecting && Clock::now() >= deadline) {
        collecting = false;
        QStringList paths = std::exchange(batch, {});
        inBatch.clear();
        if (!paths.isEmpty()) callback(paths);
      }
    }
  }
};

FileSystemWatcher::FileSystemWatcher(const QString& folder, Callback callback) {
  auto stream = std::make_unique<Stream>();
  stream->root = QDir::cleanPath(folder);
  stream->callback = std::move(callback);
  stream->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stream->wake = ::eventfd(0, EFD_CLOEXEC);
  // An early return leaves stream_ null, which isRunning reports as false, and Stream's destructor
  // closes whatever was opened.
  if (stream->inotify < 0 || stream->wake < 0) return;
  // The first walk runs here, so whatever changes once the watcher exists is seen.
  if (!stream->watchTree(stream->root, false)) return;
  Stream* running = stream.get();
  stream->thread = std::thread([running] { running->run(); });
  stream_ = std::move(stream);
}

FileSystemWatcher::~FileSystemWatcher() {
  if (!stream_) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(stream_->wake, &one, sizeof one);
  // The join must precede the destruction of stream_, which closes the descriptors the thread
  // polls and would terminate the process on a joinable thread.
  stream_->thread.join();
}

bool FileSystemWatcher::isRunning() const { return bool(stream_); }

std::unique_ptr<FileSystemWatcher> startFileWatcher(const QString& folder, FileSystemWatcher::Callback callback) {
  return std::make_unique<FileSystemWatcher>(folder, std::move(callback));
}
