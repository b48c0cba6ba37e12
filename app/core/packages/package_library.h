// PackageLibrary: the package versions the compiler keeps in its cache, kept current while the
// folder changes on disk, downloads ahead of time, and the user's local namespaces: folders whose
// packages are imported under a name of the user's choosing. The bridge owns the cache (it names
// the folder, downloads, deletes); the library only reads the folder's three levels.
//
// Every field lives on the main thread; changed() fires after every assignment. The only work off
// it is a download's bridge call, on the global pool, whose result comes back by a queued call
// that a library already gone never sees. The watcher's batches each queue one refresh().
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DefaultsStore;
class FileSystemWatcher;

struct LocalNamespace {
  QString namespace_;  // the name used in imports, without "@"
  QString path;        // the folder that holds the namespace's packages
  bool operator==(const LocalNamespace&) const = default;
};

// One downloaded version of one package: the cache's three folder levels, named as on disk.
struct InstalledPackage {
  QString namespace_;
  QString name;
  QString version;  // the folder's name, never read as a number
  QString path;     // the version folder
  // "namespace/name/version", which keys the rows.
  QString id() const { return namespace_ + QLatin1Char('/') + name + QLatin1Char('/') + version; }
  bool operator==(const InstalledPackage&) const = default;
};

class PackageLibrary : public QObject {
  Q_OBJECT
public:
  // Asks the bridge for the cache folder, reads the stored namespaces from `defaults` (which must
  // outlive the library), scans the cache and starts watching it, creating it when missing.
  explicit PackageLibrary(DefaultsStore& defaults, QObject* parent = nullptr);
  ~PackageLibrary() override;

  const QList<InstalledPackage>& downloadedPackages() const { return downloadedPackages_; }
  // Ordered by name, by code point.
  const QList<LocalNamespace>& namespaces() const { return namespaces_; }
  bool isWorking() const { return isWorking_; }
  // The last failed download's or deletion's message; none after a success.
  const std::optional<QString>& downloadError() const { return downloadError_; }
  // Why the last registration was refused; cleared only by a successful one.
  const std::optional<QString>& namespaceError() const { return namespaceError_; }
  const std::optional<QString>& cacheDirectory() const { return cacheDirectory_; }

  // Scans the cache again, replacing the list whole.
  void refresh();
  // Downloads the trimmed specifier in the background, then sets downloadError and refreshes;
  // `done` runs after that. A blank specifier changes nothing and calls nothing.
  void download(const QString& specifier, std::function<void()> done = {});
  // Deletes one downloaded version through the bridge, which refuses paths outside its folders.
  void remove(const InstalledPackage& package);

  // Registers `folder` under the proposed name (trimmed, then stripped of "@" at both ends), or
  // refuses with namespaceError; a success saves the list, then hands it to the compiler.
  void addNamespace(const QString& folder, const QString& proposedName);
  // Forgets every entry of `name`, then saves and hands over; namespaceError stays.
  void removeNamespace(const QString& name);

  // The package versions two levels below `folder`: 0 for a missing one.
  static int packageCount(const QString& folder);
  // The folder's subfolders (hidden entries skipped), in listing order; empty when unreadable.
  static QStringList subdirectories(const QString& folder);
  // The cache's packages, sorted by namespace, name and version by code point.
  static QList<InstalledPackage> scanPackages(const QString& root);

  // The namespaces stored as data under "settings.localNamespaces": a JSON array of objects with
  // the strings "namespace" and "path". Empty when the key holds no data or the data does not
  // decode as a whole. Any thread.
  static QList<LocalNamespace> loadLocalNamespaces();
  static QList<LocalNamespace> loadLocalNamespaces(const DefaultsStore& defaults);
  // Stores the list as compact JSON data; "[]" for none.
  static void saveLocalNamespaces(const QList<LocalNamespace>& namespaces);
  static void saveLocalNamespaces(DefaultsStore& defaults, const QList<LocalNamespace>& namespaces);

Q_SIGNALS:
  void changed();

private:
  void startWatching();
  void storeAndHandOver();

  DefaultsStore& defaults_;
  QList<InstalledPackage> downloadedPackages_;
  QList<LocalNamespace> namespaces_;
  bool isWorking_ = false;
  std::optional<QString> downloadError_;
  std::optional<QString> namespaceError_;
  std::optional<QString> cacheDirectory_;
  std::unique_ptr<FileSystemWatcher> watcher_;
};
