/*
 * Turns a three-level cache folder into a sorted list of package versions, and keeps a table of
 * names and folders in the defaults store. Construction finds the cache folder, reads the table,
 * scans, then starts the watcher. After that, watcher batches, finished downloads and removals all
 * end in refresh(), which scans the disk again instead of patching the list in memory. Namespace
 * edits take another route: the list changes in memory, changed() fires, and storeAndHandOver()
 * saves the list and passes it to the bridge.
 */
#include "core/packages/package_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>

#include "core/compile/runel_bridge.h"
#include "core/settings/defaults_store.h"
#include "core/workspace/file_system_watcher.h"

namespace {

const QString kNamespacesKey = QStringLiteral("settings.localNamespaces");
// A list of this size is no list a person made; the decoder is never asked.
constexpr qsizetype kMaxStoredNamespaces = 1 << 20;

// Code-point order over UTF-16: surrogates (U+D800 to U+DFFF) must sort after U+E000 to U+FFFF.
char16_t codePointKey(char16_t unit) {
  // The two blocks swap places: U+E000 to U+FFFF become 0xD800 to 0xF7FF, and the surrogates
  // become 0xF800 to 0xFFFF. No two units share a key, so units that differ never compare as
  // equal.
  if (unit >= 0xE000) return char16_t(unit - 0x800);
  if (unit >= 0xD800) return char16_t(unit + 0x2000);
  return unit;
}

// The first differing unit decides, and the result is -1, 0 or 1. Digits are compared as
// characters, so "0.10.0" sorts before "0.9.0".
int compareCodePoints(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x != y) return codePointKey(x) < codePointKey(y) ? -1 : 1;
  }
  // With no difference in the common part the shorter string comes first: "plot" before
  // "plot-ext".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The entries of one level: folders, and links to folders, which are listed but never entered.
QFileInfoList folderEntries(const QString& folder) {
  return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
}

}  // namespace

PackageLibrary::PackageLibrary(DefaultsStore& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
  // Without a usable folder cacheDirectory_ stays unset; refresh() then yields an empty list and
  // startWatching() returns at once.
  if (std::optional<QString> root = RunelBridge::packageCacheDir(); root && !root->isEmpty())
    cacheDirectory_ = QDir::cleanPath(*root);
  namespaces_ = loadLocalNamespaces(defaults_);
  refresh();
  startWatching();
}

// Defined here because the header only forward-declares FileSystemWatcher, and destroying the
// unique_ptr needs the complete type.
PackageLibrary::~PackageLibrary() = default;

// Fires changed() even when the scan finds the same packages as before.
void PackageLibrary::refresh() {
  downloadedPackages_ = cacheDirectory_ ? scanPackages(*cacheDirectory_) : QList<InstalledPackage>();
  Q_EMIT changed();
}

void PackageLibrary::startWatching() {
  if (!cacheDirectory_) return;
  // A folder that cannot be made still gets its watcher, which then stays silent.
  QDir().mkpath(*cacheDirectory_);
  // The watcher's thread only queues: the library is touched on the main thread, and a library
  // that is gone takes its pending calls with it.
  watcher_ = startFileWatcher(*cacheDirectory_, [this](const QStringList&) {
    QMetaObject::invokeMethod(this, &PackageLibrary::refresh, Qt::QueuedConnection);
  });
}

void PackageLibrary::download(const QString& specifier, std::function<void()> done) {
  const QString trimmed = specifier.trimmed();
  if (trimmed.isEmpty()) return;
  isWorking_ = true;
  Q_EMIT changed();
  // changed() has already fired once for the working flag, so a listener sees the old message
  // together with isWorking() before it is cleared.
  downloadError_.reset();
  Q_EMIT changed();
  // Made here on the calling thread; the worker only carries it along, and it is tested in the
  // queued call below.
  QPointer<PackageLibrary> self(this);
  QThreadPool::globalInstance()->start([self, trimmed, done = std::move(done)]() mutable {
    std::optional<QString> error = RunelBridge::downloadPackage(trimmed);
    // Posted to the application object, not to the library, since the library may be destroyed
    // while the download runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, error = std::move(error), done = std::move(done)] {
          // When the library is gone `done` is not called either.
          if (!self) return;
          self->isWorking_ = false;
          Q_EMIT self->changed();
          self->downloadError_ = error;
          Q_EMIT self->changed();
          // Scans directly instead of waiting for the watcher, so `done` already finds the new
          // list.
          self->refresh();
          if (done) done();
        },
        Qt::QueuedConnection);
  });
}

// Unlike download(), the bridge call runs on the calling thread. The rescan follows a failure too,
// so the list shows what is really on disk.
void PackageLibrary::remove(const InstalledPackage& package) {
  downloadError_ = RunelBridge::removePackage(package.path);
  Q_EMIT changed();
  refresh();
}

void PackageLibrary::addNamespace(const QString& folder, const QString& proposedName) {
  QString name = proposedName.trimmed();
  // Whitespace goes before the "@" signs and is not trimmed again: " @lib@ " becomes "lib", but "@
  // lib" becomes " lib", which the pattern refuses.
  qsizetype start = 0, end = name.size();
  while (start < end && name[start] == QLatin1Char('@')) ++start;
  while (end > start && name[end - 1] == QLatin1Char('@')) --end;
  name = name.mid(start, end - start);
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]*$"));
  // Also reached by input made only of "@" signs, such as "@@".
  if (name.isEmpty()) {
    namespaceError_ = tr("Enter a namespace name.");
  } else if (!pattern.match(name).hasMatch()) {
    namespaceError_ = tr("“%1” isn’t a valid namespace (letters, digits, _ or -).").arg(name);
  } else if (std::any_of(namespaces_.begin(), namespaces_.end(), [&](const LocalNamespace& e) { return e.namespace_ == name; })) {
    // Names are compared exactly, so "Lib" and "lib" can both be registered.
    namespaceError_ = tr("The namespace “@%1” is already registered.").arg(name);
  } else {
    namespaces_.append({name, QDir::cleanPath(folder)});
    // Stable, because a stored list may hold a name twice (loading does not check), and such
    // entries keep their order.
    std::stable_sort(namespaces_.begin(), namespaces_.end(), [](const LocalNamespace& a, const LocalNamespace& b) {
      return compareCodePoints(a.namespace_, b.namespace_) < 0;
    });
    namespaceError_.reset();
    Q_EMIT changed();
    storeAndHandOver();
    return;
  }
  Q_EMIT changed();
}

void PackageLibrary::removeNamespace(const QString& name) {
  namespaces_.removeIf([&](const LocalNamespace& entry) { return entry.namespace_ == name; });
  Q_EMIT changed();
  storeAndHandOver();
}

// Both receivers get the whole list, not the difference, so each edit replaces what they held.
void PackageLibrary::storeAndHandOver() {
  saveLocalNamespaces(defaults_, namespaces_);
  RunelBridge::setLocalNamespaces(namespaces_);
}

QStringList PackageLibrary::subdirectories(const QString& folder) {
  QStringList out;
  for (const QFileInfo& entry : folderEntries(folder)) out.append(entry.filePath());
  return out;
}

// `folder` is one namespace: with plot/0.1.0, plot/0.2.0 and draw/1.0.0 in it the count is 3.
// Linked package folders add nothing.
int PackageLibrary::packageCount(const QString& folder) {
  int count = 0;
  for (const QFileInfo& package : folderEntries(folder))
    if (!package.isSymLink()) count += int(folderEntries(package.filePath()).size());
  return count;
}

QList<InstalledPackage> PackageLibrary::scanPackages(const QString& root) {
  QList<InstalledPackage> out;
  for (const QFileInfo& space : folderEntries(root)) {
    // A link is never followed: out of the cache it would list, and later delete, foreign folders.
    if (space.isSymLink()) continue;
    for (const QFileInfo& package : folderEntries(space.filePath())) {
      if (package.isSymLink()) continue;
      for (const QFileInfo& version : folderEntries(package.filePath()))
        out.append({space.fileName(), package.fileName(), version.fileName(), version.filePath()});
    }
  }
  // The listing comes unsorted, so the order is made here. Each `c` that is not 0 settles the
  // comparison; equal parts fall through to the next one.
  std::sort(out.begin(), out.end(), [](const InstalledPackage& a, const InstalledPackage& b) {
    if (int c = compareCodePoints(a.namespace_, b.namespace_)) return c < 0;
    if (int c = compareCodePoints(a.name, b.name)) return c < 0;
    return compareCodePoints(a.version, b.version) < 0;
  });
  return out;
}

QList<LocalNamespace> PackageLibrary::loadLocalNamespaces() { return loadLocalNamespaces(DefaultsStore::standard()); }

QList<LocalNamespace> PackageLibrary::loadLocalNamespaces(const DefaultsStore& defaults) {
  QVariant data = defaults.object(kNamespacesKey);
  // Tests the stored type itself, because toByteArray() would also convert other types, such as a
  // string.
  if (data.typeId() != QMetaType::QByteArray) return {};
  const QByteArray bytes = data.toByteArray();
  if (bytes.size() > kMaxStoredNamespaces) return {};
  QJsonDocument document = QJsonDocument::fromJson(bytes);
  // Bytes that are not valid JSON give a null document, which is no array, so syntax errors end
  // here too.
  if (!document.isArray()) return {};
  QList<LocalNamespace> out;
  for (const auto& item : document.array()) {
    // An item that is not an object gives an undefined value here, which fails the string test
    // below.
    QJsonValue name = item[QLatin1String("namespace")];
    QJsonValue path = item[QLatin1String("path")];
    // One malformed entry spoils the whole list, as a failed decode does.
    if (!name.isString() || !path.isString()) return {};
    out.append({name.toString(), path.toString()});
  }
  return out;
}

void PackageLibrary::saveLocalNamespaces(const QList<LocalNamespace>& namespaces) {
  saveLocalNamespaces(DefaultsStore::standard(), namespaces);
}

void PackageLibrary::saveLocalNamespaces(DefaultsStore& defaults, const QList<LocalNamespace>& namespaces) {
  QJsonArray array;
  for (const LocalNamespace& entry : namespaces)
    array.append(QJsonObject{{QStringLiteral("namespace"), entry.namespace_}, {QStringLiteral("path"), entry.path}});
  // toJson() returns a QByteArray, the one type loadLocalNamespaces() accepts.
  defaults.set(kNamespacesKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}
