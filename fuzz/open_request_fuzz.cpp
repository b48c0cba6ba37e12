// Bytes as a message from another process on the open-request socket: refused or accepted,
// never a crash; an accepted one is within the limits, and only absolute «.rnl» paths reach the
// opener's tables.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "core/settings/defaults_store.h"
#include "core/shell/finder_file_open.h"
#include "core/shell/recent_projects.h"
#include "core/workspace/workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir settings;
  static DefaultsStore defaults(settings.filePath(QStringLiteral("defaults.json")));
  static RecentProjects recents(defaults);
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QString error;
  std::optional<QStringList> paths = decodeOpenRequest(bytes, &error);
  if (!paths) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  if (bytes.size() > OpenRequestLimits::maximumBytes || paths->size() > OpenRequestLimits::maximumPaths) std::abort();
  pendingFileOpens().clear();
  int opened = 0;
  openProjectHandler() = [&opened](const QUrl& folder) {
    if (!folder.isLocalFile() || !QDir::isAbsolutePath(folder.toLocalFile())) std::abort();
    ++opened;
  };
  QList<QUrl> urls;
  for (const QString& path : std::as_const(*paths)) {
    if (!path.startsWith(QLatin1Char('/'))) std::abort();
    urls.append(QUrl::fromLocalFile(path));
  }
  openFinderURLs(urls, recents);
  for (const QUrl& file : std::as_const(pendingFileOpens())) {
    const QString path = file.toLocalFile();
    if (!QDir::isAbsolutePath(path) || !path.endsWith(QLatin1String(".rnl"), Qt::CaseInsensitive)) std::abort();
  }
  if (opened > paths->size()) std::abort();
  return 0;
}
