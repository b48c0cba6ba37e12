/*
 * Compares and splices text; the file system is not consulted.
 */
#include "core/shell/display_path.h"

QString displayPath(const QString& path, const QString& home) {
  // Any path starts with an empty string, so an empty home must be ruled out first.
  if (home.isEmpty() || !path.startsWith(home)) return path;
  return QStringLiteral("~") + path.mid(home.size());
}
