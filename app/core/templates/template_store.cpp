/*
 * Reads template packages from folders, builds the sorted catalogue and copies packages out again.
 * readManifest turns one folder into a RunelTemplate, scanFolder applies it to a folder's
 * children, and loadTemplates merges two such scans by folder name. In the other direction
 * copyScaffold fills a project folder through copyItem and then calls installPackage, which copies
 * with copyItem too. Folders may be local or resource paths; urlOf and pathOf translate between
 * these and the URLs held in a template. The copying functions return a message on failure and
 * none on success.
 */
#include "core/templates/template_store.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <string>

#include <unistd.h>

#include "core/templates/mini_toml.h"
#include "core/workspace/system_log.h"

namespace TemplateStore {
namespace {

// ":/templates/x" becomes "qrc:/templates/x", and pathOf turns it back.
QUrl urlOf(const QString& path) {
  // Resource paths have no file URL of their own; they keep the "qrc" scheme.
  if (path.startsWith(QLatin1Char(':'))) return QUrl(QStringLiteral("qrc") + path);
  return QUrl::fromLocalFile(path);
}

// Counts a dangling link as present, which QFileInfo::exists() alone would not, so the copying
// code treats its name as taken.
bool exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// Keys are table and name joined by a dot, such as "package.name".
std::optional<QString> stringOf(const MiniTOML::Map& map, const QString& key) {
  auto found = map.constFind(key);
  if (found == map.constEnd()) return std::nullopt;
  return found->string;
}

// A missing key and a value that is no array both give an empty list, so authors, keywords and
// categories can't make a manifest fail.
QStringList arrayOf(const MiniTOML::Map& map, const QString& key) {
  auto found = map.constFind(key);
  if (found == map.constEnd() || !found->array) return {};
  return *found->array;
}

}  // namespace

QString pathOf(const QUrl& url) {
  if (url.scheme() == u"qrc") return QLatin1Char(':') + url.path();
  return url.toLocalFile();
}

QString userTemplatesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vorel/templates");
}

QString installedPackagesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/runel/packages/preview");
}

QString builtInTemplatesFolder() { return QStringLiteral(":/templates"); }

std::optional<RunelTemplate> readManifest(const QString& folder) {
  const std::optional<MiniTOML::Map> map = MiniTOML::parseFile(folder + QStringLiteral("/runel.toml"));
  if (!map) return std::nullopt;
  const std::optional<QString> name = stringOf(*map, QStringLiteral("package.name"));
  const std::optional<QString> version = stringOf(*map, QStringLiteral("package.version"));
  // Name and version are the only required entries; the others fall back to a default or stay
  // empty.
  if (!name || !version) return std::nullopt;
  const QString scaffold =
      folder + QLatin1Char('/') + stringOf(*map, QStringLiteral("template.path")).value_or(QStringLiteral("template"));
  // Without a scaffold the package is a library.
  if (!exists(scaffold)) return std::nullopt;
  RunelTemplate templ;
  // The folder's name, not the package's, for example "modern-cv-1.2.0". `folder` must not end in
  // "/", or QFileInfo would give an empty name here.
  templ.id = QFileInfo(folder).fileName();
  templ.url = urlOf(folder);
  templ.name = *name;
  templ.version = *version;
  templ.description = stringOf(*map, QStringLiteral("package.description")).value_or(QString());
  templ.authors = arrayOf(*map, QStringLiteral("package.authors"));
  templ.keywords = arrayOf(*map, QStringLiteral("package.keywords"));
  templ.categories = arrayOf(*map, QStringLiteral("package.categories"));
  templ.scaffoldURL = urlOf(scaffold);
  templ.entrypoint = stringOf(*map, QStringLiteral("template.entrypoint")).value_or(QStringLiteral("main.rnl"));
  const QString thumbnail = folder + QStringLiteral("/thumbnail.png");
  // Left unset without the file, which is how an add knows that a thumbnail still has to be drawn.
  if (exists(thumbnail)) templ.thumbnailURL = urlOf(thumbnail);
  return templ;
}

QList<RunelTemplate> scanFolder(const QString& folder) {
  QList<RunelTemplate> found;
  const QDir dir(folder);
  if (!dir.exists()) return found;
  for (const QString& child : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort)) {
    // Also keeps out the hidden folder in which a download is being unpacked beside its
    // destination.
    if (child.startsWith(QLatin1Char('.'))) continue;
    if (std::optional<RunelTemplate> templ = readManifest(folder + QLatin1Char('/') + child)) found.append(*templ);
  }
  return found;
}

QList<RunelTemplate> loadTemplates(const QString& builtIn, const QString& user) {
  QHash<QString, RunelTemplate> byId;
  for (const RunelTemplate& templ : scanFolder(builtIn)) byId.insert(templ.id, templ);
  // Has to come after the built-ins: insert() replaces the value of an equal id, and that is how
  // the user's template wins.
  for (const RunelTemplate& templ : scanFolder(user)) byId.insert(templ.id, templ);
  QList<RunelTemplate> templates = byId.values();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // byId.values() comes in no useful order, so the sort alone gives the catalogue its order.
  std::stable_sort(templates.begin(), templates.end(), [&](const RunelTemplate& a, const RunelTemplate& b) {
    return collator.compare(a.name, b.name) < 0;
  });
  return templates;
}

std::optional<QString> copyItem(const QString& from, const QString& to) {
  const QFileInfo info(from);
  // Tested before isDir(), which follows links: a link to a folder would otherwise be copied as
  // that folder's contents.
  if (info.isSymLink()) {
    // The link itself, its text unchanged: a relative link stays relative.
    const QByteArray source = QFile::encodeName(from);
    std::string text(4096, '\0');
    const ssize_t length = ::readlink(source.constData(), text.data(), text.size());
    // readlink cuts a long text silently and adds no terminator. A result that fills the buffer
    // may be cut, so 4096 bytes count as failure and 4095 are the most that can be copied.
    if (length < 0 || size_t(length) >= text.size() || ::symlink(text.substr(0, size_t(length)).c_str(),
                                                                 QFile::encodeName(to).constData()) != 0)
      return QStringLiteral("could not copy the link ") + from;
    return std::nullopt;
  }
  if (info.isDir()) {
    // mkdir fails when `to` exists, so a folder is not merged into another.
    if (!QDir().mkdir(to)) return QStringLiteral("could not create the folder ") + to;
    const QDir dir(from);
    for (const QString& child :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
      // Stops at the first failure and leaves what was copied so far; clearing it away is up to
      // the caller.
      if (std::optional<QString> error = copyItem(from + QLatin1Char('/') + child, to + QLatin1Char('/') + child))
        return error;
    }
    return std::nullopt;
  }
  // A pipe or a device would block the copy, or copy without end: only files are copied.
  if (info.exists() && !info.isFile()) return QStringLiteral("could not copy ") + from + QStringLiteral(": not a regular file");
  QFile source(from);
  if (!source.copy(to)) return QStringLiteral("could not copy ") + from + QStringLiteral(": ") + source.errorString();
  // Files copied out of the resources arrive read-only.
  QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  return std::nullopt;
}

std::optional<QString> copyScaffold(const RunelTemplate& templ, const QString& destination, const QString& packages) {
  // The system's own reason, which the picker's alert shows.
  std::error_code made;
  // A folder that already exists is no error here, so a project can be filled into an existing
  // one.
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(destination).toStdString()), made);
  if (made) return QStringLiteral("could not create the folder ") + destination + QStringLiteral(": ") +
                   QString::fromStdString(made.message());
  const QString scaffold = pathOf(templ.scaffoldURL);
  const QDir dir(scaffold);
  if (!dir.exists()) return QStringLiteral("the template's scaffold is missing: ") + scaffold;
  // Hidden entries are included, so a scaffold's dot files reach the project.
  for (const QString& child :
       dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort)) {
    const QString target = destination + QLatin1Char('/') + child;
    // Decided for top-level entries only: if the destination already has a folder "img", the
    // scaffold's "img" is skipped whole, not merged.
    if (exists(target)) continue;
    if (std::optional<QString> error = copyItem(scaffold + QLatin1Char('/') + child, target)) return error;
  }
  // Runs only after the scaffold has been copied in full, and its failure doesn't change the
  // result.
  installPackage(templ, packages);
  return std::nullopt;
}

void installPackage(const RunelTemplate& templ, const QString& packages) {
  // An empty path turns installing off.
  if (packages.isEmpty()) return;
  const QString target = packages + QLatin1Char('/') + templ.name + QLatin1Char('/') + templ.version;
  // A version already there is left as it is, even if the template's folder has changed since.
  if (exists(target)) return;
  std::optional<QString> error;
  // Makes the parent only, packages/NAME, because copyItem needs the VERSION folder itself to be
  // absent.
  if (!QDir().mkpath(QFileInfo(target).absolutePath()))
    error = QStringLiteral("could not create the folder ") + QFileInfo(target).absolutePath();
  else
    error = copyItem(pathOf(templ.url), target);
  if (error) {
    // A partial copy would count as installed from now on.
    if (exists(target)) QDir(target).removeRecursively();
    logSystemLine(QStringLiteral("template package install failed (will download instead): ") + *error);
    return;
  }
  // A package without a thumbnail makes this fail, which is ignored.
  QFile::remove(target + QStringLiteral("/thumbnail.png"));
}

}  // namespace TemplateStore
