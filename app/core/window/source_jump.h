// A click in the preview back to its source: the bridge names the file and the UTF-16 offset
// that produced the clicked point of this window's document. The lookup waits on the bridge's
// lock, which a compile holds for its whole run, so the window asks for it off the main thread.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;

struct SourceJumpTarget {
  QUrl url;
  qint64 offset = 0;
};

// None for a negative page (the bridge is not asked), a point that maps to no source or to an
// empty path, or a file outside `root`. The bridge first holds `owner`'s document again when
// another window compiled since.
std::optional<SourceJumpTarget> jumpFromPreviewClick(quint64 owner, qint64 page, double x, double y,
                                                     quint32 version, const QUrl& root);

// The same lookup on the thread pool; returns at once. `done` runs on the main thread with the
// answer, unless `context` is gone by then.
void requestJumpFromPreviewClick(QObject* context, quint64 owner, qint64 page, double x, double y, quint32 version,
                                 const QUrl& root, std::function<void(std::optional<SourceJumpTarget>)> done);
