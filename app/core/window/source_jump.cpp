/*
 * Maps a preview click to a source position in two stages: the bridge is queried under the session
 * lock, then the path it names is resolved and checked against the project folder. The
 * asynchronous form runs this on a pool thread and posts the answer to the application object's
 * thread.
 */
#include "core/window/source_jump.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>

#include "core/compile/bridge_api.h"
#include "core/compile/bridge_session.h"

namespace {

// Canonical paths resolve symbolic links and "..", and are empty for a file that does not exist,
// which is refused. The added slash keeps /p/docs/a.rnl from counting as below /p/doc.
bool liesBelow(const QString& path, const QUrl& root) {
  QString folder = QFileInfo(root.toLocalFile()).canonicalFilePath();
  if (folder.isEmpty()) return false;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QFileInfo file(path);
  const QString canonical = file.canonicalFilePath();
  return !canonical.isEmpty() && canonical.startsWith(folder);
}

}  // namespace

std::optional<SourceJumpTarget> jumpFromPreviewClick(quint64 owner, qint64 page, double x, double y,
                                                     quint32 version, const QUrl& root) {
  if (page < 0) return std::nullopt;
  const BridgeApi& api = BridgeApi::current();
  uint32_t offset = 0;
  char* path = nullptr;
  bool found = false;
  {
    BridgeSession& session = BridgeSession::shared();
    QMutexLocker hold(&session.lock());
    // Under the same lock as the query, so no other holder can take the bridge between the two.
    if (!session.ensureHolder(owner)) return std::nullopt;
    found = api.jumpFromClick(uint64_t(page), version, float(x), float(y), &offset, &path);
  }
  QString file;
  // Freed before the result is judged, so a path that comes with a failed lookup does not leak.
  if (path) {
    file = QString::fromUtf8(path);
    api.freeString(path);
  }
  if (!found || file.isEmpty()) return std::nullopt;
  // The bridge's path may be relative to the project folder.
  if (QFileInfo(file).isRelative()) file = QDir(root.toLocalFile()).filePath(file);
  if (!liesBelow(file, root)) return std::nullopt;
  return SourceJumpTarget{QUrl::fromLocalFile(QFileInfo(file).canonicalFilePath()), qint64(offset)};
}

void requestJumpFromPreviewClick(QObject* context, quint64 owner, qint64 page, double x, double y, quint32 version,
                                 const QUrl& root, std::function<void(std::optional<SourceJumpTarget>)> done) {
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start([=, done = std::move(done)] {
    std::optional<SourceJumpTarget> target = jumpFromPreviewClick(owner, page, x, y, version, root);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, done, target] {
          // Tested here, inside the queued call, because the context may go while the lookup runs.
          if (guard) done(target);
        },
        Qt::QueuedConnection);
  });
}
