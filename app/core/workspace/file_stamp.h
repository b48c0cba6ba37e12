// FileStamp: what tells a file's content apart over time without reading it: the modification
// time to the nanosecond, with the size and the inode (a save that replaces the file changes the
// inode even within one clock tick). Two writes in one millisecond still compare unequal, which
// millisecond dates miss.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

struct FileStamp {
  qint64 seconds = 0;
  qint64 nanoseconds = 0;
  qint64 size = 0;
  quint64 inode = 0;
  bool operator==(const FileStamp&) const = default;

  // The stamp of the file at `path` (links followed); absent when it cannot be read.
  static std::optional<FileStamp> of(const QString& path);
};
