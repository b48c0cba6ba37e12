/*
 * Opens project windows for source files and converts the forms in which such requests arrive.
 * openFinderURLs filters the URLs, then either calls the stored handler with each file's folder or
 * queues the files; registerOpenProjectHandler stores a handler and drains that queue. Handler and
 * queue are function-local statics, used without locking. encodeOpenRequest and decodeOpenRequest
 * touch neither: they are the two ends of one message and apply the same limits.
 */
#include "core/shell/finder_file_open.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/shell/recent_projects.h"
#include "core/workspace/workspace.h"

// Built on the first call, so it is usable whatever the order of static initialisation; empty
// until a handler is assigned through the reference.
std::function<void(const QUrl&)>& openProjectHandler() {
  static std::function<void(const QUrl&)> handler;
  return handler;
}

QList<QUrl>& pendingFinderURLs() {
  static QList<QUrl> urls;
  return urls;
}

void openFinderURLs(const QList<QUrl>& urls) { openFinderURLs(urls, RecentProjects::shared()); }

void openFinderURLs(const QList<QUrl>& urls, RecentProjects& recents) {
  QList<QUrl> kept;
  for (const QUrl& url : urls)
    if (url.isLocalFile() && QFileInfo(url.path()).suffix().compare(QLatin1String("rnl"), Qt::CaseInsensitive) == 0)
      kept.append(url);
  if (kept.isEmpty()) return;
  if (!openProjectHandler()) {
    pendingFinderURLs().append(kept);
    return;
  }
  for (const QUrl& file : std::as_const(kept)) {
    // The key is the folder URL the project window gives its view: the canonical one.
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    // Symbolic links are resolved here; a missing folder gives an empty string and keeps its
    // cleaned path instead. With /home/link pointing to /data/p, /home/link/a.rnl gives folder
    // /data/p and file /data/p/a.rnl.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString folderPath = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    const QUrl folderURL = QUrl::fromLocalFile(folderPath);
    // The file under that folder, as the project's tree names it.
    pendingFileOpens().insert(folderURL, QUrl::fromLocalFile(QDir(folderPath).filePath(file.fileName())));
    recents.add(folderURL);
    // A handler may replace itself (a window it opens is shown): call a copy.
    const std::function<void(const QUrl&)> handler = openProjectHandler();
    // The file is already in pendingFileOpens, so a window opened by this call can find it under
    // its folder.
    handler(folderURL);
  }
}

void registerOpenProjectHandler(std::function<void(const QUrl&)> handler) {
  openProjectHandler() = std::move(handler);
  if (!openProjectHandler() || pendingFinderURLs().isEmpty()) return;
  // The queue is emptied before the replay, so a registration nested in a handler call finds
  // nothing to open twice.
  const QList<QUrl> waiting = std::exchange(pendingFinderURLs(), {});
  openFinderURLs(waiting);
}

std::optional<QUrl> openArgumentURL(const QString& argument, const QString& workingFolder) {
  if (argument.isEmpty()) return std::nullopt;
  // "name:rest" with a scheme's letters is a URI; a path needs no scheme.
  const qsizetype colon = argument.indexOf(QLatin1Char(':'));
  const qsizetype slash = argument.indexOf(QLatin1Char('/'));
  const QString path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
  if (colon > 0 && (slash < 0 || colon < slash) && !QFileInfo::exists(path)) {
    const QUrl url(argument, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
      if (!url.isLocalFile() || !url.host().isEmpty()) return std::nullopt;
      return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    }
  }
  return QUrl::fromLocalFile(path);
}

std::optional<QByteArray> encodeOpenRequest(const QStringList& paths, QString* error) {
  if (paths.size() > OpenRequestLimits::maximumPaths) {
    *error = QStringLiteral("too many files to open at once (") + QString::number(paths.size()) + QStringLiteral(")");
    return std::nullopt;
  }
  // Compact JSON escapes line breaks inside strings, so the one added here is the only raw one; it
  // counts towards the size limit.
  QByteArray message = QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact) + '\n';
  if (message.size() > OpenRequestLimits::maximumBytes) {
    *error = QStringLiteral("the open request is too large (") + QString::number(message.size()) + QStringLiteral(" bytes)");
    return std::nullopt;
  }
  return message;
}

std::optional<QStringList> decodeOpenRequest(const QByteArray& message, QString* error) {
  if (message.size() > OpenRequestLimits::maximumBytes) {
    *error = QStringLiteral("open request refused: larger than 64 KiB");
    return std::nullopt;
  }
  QByteArray body = message;
  if (body.endsWith('\n')) body.chop(1);
  QJsonParseError parse{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
  if (parse.error != QJsonParseError::NoError || !document.isArray()) {
    *error = QStringLiteral("open request refused: not a JSON array");
    return std::nullopt;
  }
  const QJsonArray array = document.array();
  if (array.size() > OpenRequestLimits::maximumPaths) {
    *error = QStringLiteral("open request refused: more than 1000 paths");
    return std::nullopt;
  }
  QStringList paths;
  paths.reserve(array.size());
  for (const QJsonValue& value : array) {
    const QString path = value.toString();
    // toString gives an empty string for a value of another type, hence the type check. One bad
    // path refuses the whole message, while an empty array passes as an empty list.
    if (!value.isString() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) {
      *error = QStringLiteral("open request refused: not an absolute path");
      return std::nullopt;
    }
    paths.append(path);
  }
  return paths;
}
