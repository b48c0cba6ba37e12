#include "core/workspace/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

bool statOf(const QString& path, struct stat& info, bool followLinks) {
  const QByteArray encoded = QFile::encodeName(path);
  return (followLinks ? ::stat(encoded.constData(), &info) : ::lstat(encoded.constData(), &info)) == 0;
}

// The ".trashinfo" of an item at `location` («…/files/NAME» → «…/info/NAME.trashinfo»).
QString trashInfoOf(const QString& location) {
  const QFileInfo item(location);
  return QDir::cleanPath(item.path() + QStringLiteral("/../info/") + item.fileName() + QStringLiteral(".trashinfo"));
}

// A trash folder at the top of another device («TOP/.Trash-UID/files» or «TOP/.Trash/UID/files»),
// which the Trash uses for items the home Trash cannot take without copying.
bool isTopTrash(const QString& filesFolder) {
  const QString uid = QString::number(::getuid());
  return filesFolder.endsWith(QStringLiteral("/.Trash-") + uid + QStringLiteral("/files")) ||
         filesFolder.endsWith(QStringLiteral("/.Trash/") + uid + QStringLiteral("/files"));
}

}  // namespace

FileOps::~FileOps() = default;

FileOps& FileOps::disk() {
  static FileOps ops;
  return ops;
}

bool FileOps::exists(const QString& path) {
  struct stat info {};
  return statOf(path, info, false);
}

bool FileOps::isFolder(const QString& path) {
  struct stat info {};
  return statOf(path, info, false) && S_ISDIR(info.st_mode);
}

QString FileOps::homeTrash() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return QString();
    data = home + QStringLiteral("/.local/share");
  }
  return QDir::cleanPath(data + QStringLiteral("/Trash"));
}

std::optional<QString> FileOps::move(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  // No-replace in one call, so an item that appeared meanwhile is never overwritten.
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return std::nullopt;
  if (errno != EINVAL && errno != ENOSYS) return errnoText(errno);
  if (exists(to)) return errnoText(EEXIST);
  if (::rename(source.constData(), target.constData()) == 0) return std::nullopt;
  return errnoText(errno);
}

std::optional<QString> FileOps::copy(const QString& from, const QString& to) {
  if (exists(to)) return errnoText(EEXIST);
  std::error_code error;
  std::filesystem::copy(nativePath(from), nativePath(to),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
  if (!error) return std::nullopt;
  // What was copied so far is ours: the target did not exist before.
  std::error_code ignored;
  std::filesystem::remove_all(nativePath(to), ignored);
  return QString::fromStdString(error.message());
}

std::optional<QString> FileOps::makeFolder(const QString& path) {
  if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return std::nullopt;
  return errnoText(errno);
}

FileOps::Trashed FileOps::trash(const QString& path) {
  const QString home = homeTrash();
  if (home.isEmpty()) return {QStringLiteral("no Trash folder: neither XDG_DATA_HOME nor HOME is set"), {}};
  // Without these folders Qt 6.4 puts the item in «./files» of the working directory, or in
  // «/.Trash-UID» without HOME.
  if (!QDir().mkpath(home + QStringLiteral("/files")) || !QDir().mkpath(home + QStringLiteral("/info")))
    return {QStringLiteral("cannot create the Trash folder ") + home, {}};
  QFile file(path);
  if (!file.moveToTrash()) return {file.errorString(), {}};
  const QString location = file.fileName();
  const QString folder = QFileInfo(location).path();
  bool accepted = folder == home + QStringLiteral("/files");
  if (!accepted && isTopTrash(folder)) {
    struct stat homeInfo {}, itemInfo {};
    accepted = statOf(home, homeInfo, true) && statOf(location, itemInfo, false) && homeInfo.st_dev != itemInfo.st_dev;
  }
  if (accepted) return {std::nullopt, location};
  // Anywhere else is not the Trash: put the item back.
  const QByteArray back = QFile::encodeName(location), original = QFile::encodeName(path);
  if (::renameat2(AT_FDCWD, back.constData(), AT_FDCWD, original.constData(), RENAME_NOREPLACE) == 0)
    QFile::remove(trashInfoOf(location));
  return {QStringLiteral("the Trash put the item in ") + location, {}};
}

std::optional<QString> FileOps::restore(const QString& location, const QString& to) {
  if (std::optional<QString> error = move(location, to)) return error;
  // A plain rename leaves the record behind, which would list the item in the Trash still.
  QFile::remove(trashInfoOf(location));
  return std::nullopt;
}

std::optional<QString> FileOps::remove(const QString& path) {
  // remove_all never follows a link, at the top or inside the folder.
  std::error_code error;
  std::filesystem::remove_all(nativePath(path), error);
  if (!error) return std::nullopt;
  return QString::fromStdString(error.message());
}
