/*
 * Builds the text inserted for dropped files from cleaned local paths, without touching the files'
 * contents. insertionText filters the URLs, insertionPath chooses between relative and absolute,
 * and relativePath compares components.
 */
#include "core/editor/drop_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace DropPaths {

// From "/p/a" to "/p/b/x" one component is shared, which gives "../b/x".
QString relativePath(const QString& base, const QString& file) {
  const QStringList from = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QStringList to = file.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  qsizetype common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  QStringList parts;
  for (qsizetype i = common; i < from.size(); ++i) parts << QStringLiteral("..");
  for (qsizetype i = common; i < to.size(); ++i) parts << to[i];
  if (parts.isEmpty()) return QFileInfo(file).fileName();
  return parts.join(QLatin1Char('/'));
}

QString insertionPath(const QUrl& file, const QUrl& root, const QUrl& current) {
  const QString path = QDir::cleanPath(file.toLocalFile());
  if (root.isEmpty() || !root.isLocalFile()) return path;
  const QString rootPath = QDir::cleanPath(root.toLocalFile());
  // The added slash keeps "/proj2/x" from counting as inside "/proj".
  const bool inside = path == rootPath || path.startsWith(rootPath + QLatin1Char('/'));
  if (!inside || current.isEmpty() || !current.isLocalFile()) return path;
  // Relative to the folder of the edited file, not to the project's root.
  return relativePath(QFileInfo(QDir::cleanPath(current.toLocalFile())).path(), path);
}

QString insertionText(const QList<QUrl>& urls, const QUrl& root, const QUrl& current) {
  QStringList paths;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) paths << insertionPath(url, root, current);
  return paths.join(QLatin1Char(' '));
}

}  // namespace DropPaths
