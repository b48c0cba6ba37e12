// A click in the preview back to its source: the bridge names the file and the UTF-16 offset
// that produced the clicked point of this window's document. Main thread (it waits on the
// bridge's lock).
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

struct SourceJumpTarget {
  QUrl url;
  qint64 offset = 0;
};

// None for a negative page (the bridge is not asked), a point that maps to no source or to an
// empty path, or a file outside `root`. The bridge first holds `owner`'s document again when
// another window compiled since.
std::optional<SourceJumpTarget> jumpFromPreviewClick(quint64 owner, qint64 page, double x, double y,
                                                     quint32 version, const QUrl& root);
