/*
 * Reads a path's stamp with one stat call, so any failure, a missing file included, gives no
 * stamp.
 */
#include "core/workspace/file_stamp.h"

#include <QFile>
#include <sys/stat.h>

std::optional<FileStamp> FileStamp::of(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return FileStamp{qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_size),
                   quint64(info.st_ino)};
}
