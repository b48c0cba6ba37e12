// TemplateStore: the templates a new project can start from. A template is a package folder with
// a "runel.toml" naming the package and a scaffold folder ("template" unless the manifest says
// otherwise) whose contents become the project. The catalogue is the app's own templates (the
// resources under ":/templates") and the user's (GenericDataLocation/Vorel/templates), which hide
// built-ins of the same folder name; nothing is kept between calls. Main thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct RunelTemplate {
  QString id;  // the package folder's name
  QUrl url;    // the package folder
  QString name;
  QString version;
  QString description;
  QStringList authors;
  QStringList keywords;
  QStringList categories;
  QUrl scaffoldURL;
  QString entrypoint;  // relative to the scaffold; "main.rnl" unless the manifest names one
  std::optional<QUrl> thumbnailURL;
  bool operator==(const RunelTemplate&) const = default;
};

namespace TemplateStore {

// The folder of the user's templates, and of the compiler's installed packages of the preview
// namespace.
QString userTemplatesFolder();
QString installedPackagesFolder();
// Where the app's own templates are: ":/templates".
QString builtInTemplatesFolder();

// The template of a package folder (a local path, or a resource path beginning ":"); none for a
// library, a broken manifest or anything else.
std::optional<RunelTemplate> readManifest(const QString& folder);
// The templates directly in `folder`, hidden entries left out, in listing order.
QList<RunelTemplate> scanFolder(const QString& folder);
// Both folders' templates, the user's replacing built-ins of the same id, sorted by name
// (case-insensitive, the user's locale).
QList<RunelTemplate> loadTemplates(const QString& builtIn = builtInTemplatesFolder(),
                                   const QString& user = userTemplatesFolder());

// Fills `destination` with the scaffold, overwriting nothing there, then installs the package.
// The file system's message when a folder cannot be made or an item copied.
std::optional<QString> copyScaffold(const RunelTemplate& templ, const QString& destination,
                                    const QString& packages = installedPackagesFolder());
// Copies the whole package (less "thumbnail.png") to packages/NAME/VERSION once; a failure is
// logged, and the compiler then downloads the package instead.
void installPackage(const RunelTemplate& templ, const QString& packages = installedPackagesFolder());

// Copies `from` (a file, folder or link; links are copied as links and never followed) to `to`,
// which must not exist. Pipes, sockets and devices are refused. The message of the first failure.
std::optional<QString> copyItem(const QString& from, const QString& to);

// The path a template's URL names: a file's, or a resource's (":/...") for the app's own.
QString pathOf(const QUrl& url);

}  // namespace TemplateStore
