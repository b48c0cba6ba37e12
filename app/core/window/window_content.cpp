/*
 * Sorts a URL into one content kind by the lower-cased last suffix of its path, and takes the
 * window titles from the same path.
 */
#include "core/window/window_content.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include "core/preview/preview_file.h"

namespace {

QString extension(const QUrl& url) { return QFileInfo(url.path()).suffix().toLower(); }

}  // namespace

bool isPlainTextFile(const QUrl& url) {
  const QString ext = extension(url);
  return ext == u"txt" || ext == u"text" || ext == u"log" || ext == u"toml";
}

bool isEditorKind(const QUrl& url) { return isPreviewSourceFile(url) || isPlainTextFile(url); }

bool isMediaFile(const QUrl& url) {
  const QString ext = extension(url);
  if (ext.isEmpty()) return false;
  if (ext == u"svg") return true;
  static const QMimeDatabase mimes;
  // The made-up name "x." carries only the suffix into the lookup, and MatchExtension keeps it
  // from opening a file: "png" becomes "x.png", whose type "image/png" passes the prefix test.
  const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
  return type.name().startsWith(QLatin1String("image/"));
}

bool isPdfFile(const QUrl& url) { return extension(url) == u"pdf"; }

ActiveFileContent activeFileContent(const QUrl& selected) {
  // The order decides: a URL matching two tests gets the earlier kind.
  if (selected.isEmpty()) return ActiveFileContent::noFile;
  if (isEditorKind(selected)) return ActiveFileContent::editor;
  if (extension(selected) == u"bib") return ActiveFileContent::bibliography;
  if (isMediaFile(selected)) return ActiveFileContent::media;
  if (isPdfFile(selected)) return ActiveFileContent::pdf;
  return ActiveFileContent::unsupported;
}

QString projectWindowTitle(const QUrl& selected, const QUrl& root) {
  // cleanPath drops a trailing slash, without which fileName() would be empty: "/home/thesis/"
  // gives "thesis".
  return QFileInfo(QDir::cleanPath((selected.isEmpty() ? root : selected).path())).fileName();
}

QString detachedPreviewTitle(const QUrl& selected, const QUrl& root) {
  return projectWindowTitle(selected, root) + QStringLiteral(" — Preview");
}
