// The package library over a recording bridge and caches in temporary folders: the scan and its
// order, downloads, the watcher, namespace registration, and the stored list and its hand-over.
#include "core/packages/package_library.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/settings/defaults_store.h"
#include "temp_folder.h"

namespace package_library_test {

// The bridge the library talks to: a cache folder, downloads answered by rule, every hand-over
// and release recorded. Downloads arrive on a pool thread, so the record is locked.
struct LibraryBridge {
  // Static, because the bridge table holds plain function pointers that carry no object. The
  // values outlive a test, so the constructor resets them.
  static inline QMutex lock;
  static inline QStringList calls;
  static inline QString cache;
  static inline QByteArray downloadReply;  // empty: success
  static inline int frees = 0;

  // Returns a copy taken under the lock, so a test can go through the list while a pool thread
  // appends to it.
  static QStringList taken() {
    QMutexLocker hold(&lock);
    return calls;
  }
  static void record(const QString& call) {
    QMutexLocker hold(&lock);
    calls.append(call);
  }
  // A null array becomes nullptr, while an empty one becomes an allocated empty string. strdup
  // allocates with malloc, which is why freeString releases with std::free.
  static char* copy(const QByteArray& text) { return text.isNull() ? nullptr : strdup(text.constData()); }
  static void setNamespaces(const char* json) noexcept { record(QStringLiteral("namespaces ") + QString::fromUtf8(json)); }
  static char* cacheDir() noexcept { return copy(cache.isNull() ? QByteArray() : cache.toUtf8()); }
  static char* download(const char* specifier) noexcept {
    // record takes and releases the lock before this function takes it for the reply. The order
    // matters: a QMutex is not recursive, so calling record with the lock held would block
    // forever.
    record(QStringLiteral("download ") + QString::fromUtf8(specifier));
    QMutexLocker hold(&lock);
    return downloadReply.isEmpty() ? nullptr : strdup(downloadReply.constData());
  }
  // Refuses every path and deletes nothing.
  static char* remove(const char* path) noexcept {
    record(QStringLiteral("remove ") + QString::fromUtf8(path));
    return strdup("refused: outside the package folders");
  }
  static void freeString(char* text) noexcept {
    {
      QMutexLocker hold(&lock);
      ++frees;
    }
    std::free(text);
  }

  explicit LibraryBridge(const QString& cacheFolder) {
    calls.clear();
    cache = cacheFolder;
    downloadReply.clear();
    frees = 0;
    // Starting from the real table keeps the entries that are not replaced below.
    api = BridgeApi::real();
    api.setLocalNamespaces = &setNamespaces;
    api.packageCacheDir = &cacheDir;
    api.downloadPackage = &download;
    api.removePackage = &remove;
    api.freeString = &freeString;
    // The address of this object's own table is installed, so the object has to outlive every
    // bridge call of its test, also those on a pool thread.
    previous = BridgeApi::install(&api);
  }
  // Puts back the table found at construction, so bridges that overlap must go in the reverse
  // order of their creation.
  ~LibraryBridge() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

// Runs the event loop until `done` holds or `ms` pass.
template <class Done>
bool spinUntil(Done done, int ms = 3000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    // The library's answers arrive through the event loop, so merely sleeping would never let one
    // in.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  // Asks once more, so a condition that became true in the last round still counts after the
  // deadline.
  return done();
}

// Keeps the library's order, so a comparison with this list checks the sorting too.
QStringList ids(const PackageLibrary& library) {
  QStringList out;
  for (const InstalledPackage& package : library.downloadedPackages()) out.append(package.id());
  return out;
}

QStringList names(const PackageLibrary& library) {
  QStringList out;
  for (const LocalNamespace& entry : library.namespaces()) out.append(entry.namespace_);
  return out;
}

// The order of the members matters: the cache path needs the folder and the bridge needs the path.
// In a test the library is declared after the fixture, so it is destroyed first, while the bridge
// is still installed.
struct LibraryFixture {
  vorel_test::TempFolder folder;
  QString cache = folder.path("cache");
  LibraryBridge bridge{cache};
  DefaultsStore defaults;

  void mkdir(const QString& relative) const { QDir().mkpath(cache + QLatin1Char('/') + relative); }
};

TEST(PackageLibrary, ScansThreeLevelsInCodePointOrder) {
  LibraryFixture f;
  f.mkdir("preview/example/0.9.0");
  f.mkdir("preview/example/0.10.0");
  f.mkdir("a/pkg/1.0.0");
  f.mkdir("B/pkg/1.0.0");
  // A package without a version and a namespace without a package give no entry.
  f.mkdir("preview/empty");
  f.mkdir("nothing");
  // One hidden folder for each of the three levels; none of them may show up.
  f.mkdir(".hidden/pkg/1.0.0");
  f.mkdir("preview/.git/1.0.0");
  f.mkdir("preview/example/.partial");
  // Plain files at each level are passed over as well.
  f.folder.write("cache/readme.txt", "x");
  f.folder.write("cache/preview/notes.txt", "x");
  f.folder.write("cache/preview/example/file", "x");
  PackageLibrary library(f.defaults);
  // Code points are compared, not versions or letters regardless of case: B comes before a, and
  // 0.10.0 before 0.9.0 because 1 sorts before 9.
  EXPECT_EQ(ids(library), QStringList({"B/pkg/1.0.0", "a/pkg/1.0.0", "preview/example/0.10.0", "preview/example/0.9.0"}));
  EXPECT_EQ(library.downloadedPackages().front().path, f.cache + "/B/pkg/1.0.0");
  EXPECT_EQ(library.cacheDirectory(), f.cache);
}

TEST(PackageLibrary, AMissingCacheIsCreatedAndAbsentOneGivesNothing) {
  {
    LibraryFixture f;
    PackageLibrary library(f.defaults);
    EXPECT_TRUE(library.downloadedPackages().isEmpty());
    EXPECT_TRUE(QFileInfo(f.cache).isDir());
  }
  LibraryFixture f;
  // Null rather than empty, so cacheDir answers nullptr and the library has no cache folder at
  // all.
  LibraryBridge::cache = QString();
  PackageLibrary library(f.defaults);
  EXPECT_FALSE(library.cacheDirectory());
  EXPECT_TRUE(library.downloadedPackages().isEmpty());
}

TEST(PackageLibrary, LinksAreListedButNeverEntered) {
  LibraryFixture f;
  f.folder.write("outside/pkg/9.9.9/lib.rnl", "x");
  f.mkdir("preview/example");
  // This link stands at the namespace level. Listing pkg/9.9.9 would mean going through it, so
  // nothing from it appears.
  QFile::link(f.folder.path("outside"), f.cache + "/linked");
  // A link at the version level is the last step of the scan; it can be listed without being
  // opened.
  QFile::link(f.folder.path("outside/pkg/9.9.9"), f.cache + "/preview/example/1.0.0");
  PackageLibrary library(f.defaults);
  EXPECT_EQ(ids(library), QStringList({"preview/example/1.0.0"}));
}

TEST(PackageLibrary, DownloadsTrimmedAndReportsTheBridgesText) {
  LibraryFixture f;
  PackageLibrary library(f.defaults);
  // Nothing is left after trimming, so no work starts and the bridge is not called.
  library.download(QStringLiteral(" \t \n"));
  EXPECT_FALSE(library.isWorking());
  EXPECT_TRUE(LibraryBridge::taken().filter("download").isEmpty());

  // Set while no download runs, because this write does not take the lock that the pool thread
  // reads under.
  LibraryBridge::downloadReply = "package not found";
  bool done = false;
  library.download(QStringLiteral(" @preview/example:1.0.0 \n"), [&] { done = true; });
  // Already true when download returns, before the event loop has had a chance to deliver an
  // answer.
  EXPECT_TRUE(library.isWorking());
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_EQ(LibraryBridge::taken().filter("download"), QStringList({"download @preview/example:1.0.0"}));
  // The work flag and the error are settled by the time the completion callback has run, so a
  // caller can read both there.
  EXPECT_FALSE(library.isWorking());
  EXPECT_EQ(library.downloadError(), QString("package not found"));
  // A blank specifier keeps the old error.
  library.download(QStringLiteral("   "));
  EXPECT_EQ(library.downloadError(), QString("package not found"));

  // The bridge downloads; the refresh after it finds the new folder.
  LibraryBridge::downloadReply.clear();
  f.mkdir("preview/example/1.0.0");
  done = false;
  library.download(QStringLiteral("@preview/example:1.0.0"), [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  // A success removes the error of the earlier attempt.
  EXPECT_FALSE(library.downloadError());
  EXPECT_EQ(ids(library), QStringList({"preview/example/1.0.0"}));
}

TEST(PackageLibrary, SpecifiersReachTheBridgeAsUtf8) {
  LibraryFixture f;
  PackageLibrary library(f.defaults);
  // 1 << 20 is 1,048,576 letters, so a fixed buffer or a shortened copy on the way would show up
  // in the comparison below.
  const QString huge = QStringLiteral("@preview/") + QString(1 << 20, QLatin1Char('x')) + QStringLiteral(":1.0.0");
  for (const QString& spec : {QString::fromUtf8("@préview/日本:1.0.0"), huge}) {
    bool done = false;
    library.download(spec, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(LibraryBridge::taken().last(), QStringLiteral("download ") + spec);
  }
}

TEST(PackageLibrary, ADroppedLibraryIgnoresItsDownloadsAnswer) {
  LibraryFixture f;
  auto library = std::make_unique<PackageLibrary>(f.defaults);
  bool done = false;
  library->download(QStringLiteral("@preview/example:1.0.0"), [&] { done = true; });
  // The library goes while its download may still be waiting or running in the pool.
  library.reset();
  // The pool's call must end before the recording bridge is uninstalled.
  QThreadPool::globalInstance()->waitForDone();
  // The condition never holds, so this runs the event loop for the full 200 ms and gives a late
  // answer time to arrive.
  spinUntil([] { return false; }, 200);
  EXPECT_FALSE(done);
}

TEST(PackageLibrary, AFolderMadeElsewhereShowsAfterTheWatchersBatch) {
  LibraryFixture f;
  PackageLibrary library(f.defaults);
  // Made after the library was created and without a refresh call, so the folder can only show
  // through the watcher.
  f.mkdir("preview/fresh/0.1.0");
  EXPECT_TRUE(spinUntil([&] { return ids(library) == QStringList({"preview/fresh/0.1.0"}); }, 5000));
}

TEST(PackageLibrary, ALibraryDroppedWithABatchPendingDoesNothing) {
  LibraryFixture f;
  auto library = std::make_unique<PackageLibrary>(f.defaults);
  f.mkdir("preview/fresh/0.1.0");
  // Past the watcher's latency: the batch is delivered, its refresh queued, not yet run.
  QThread::msleep(600);
  // The library has to go before events are processed; the queued refresh then runs with its
  // library gone.
  library.reset();
  QCoreApplication::processEvents();
  // Reaching this line is the check: the leftover refresh must not touch the destroyed library.
  SUCCEED();
}

TEST(PackageLibrary, DeletionShowsTheBridgesRefusal) {
  LibraryFixture f;
  f.mkdir("preview/example/1.0.0");
  PackageLibrary library(f.defaults);
  library.remove(library.downloadedPackages().front());
  EXPECT_EQ(LibraryBridge::taken().last(), "remove " + f.cache + "/preview/example/1.0.0");
  // A refused deletion is reported in the same field as a failed download.
  EXPECT_EQ(library.downloadError(), QString("refused: outside the package folders"));
  EXPECT_EQ(ids(library), QStringList({"preview/example/1.0.0"}));
}

TEST(PackageLibrary, NamespaceNamesAreCheckedInOrder) {
  // The rows run in order on one library, so earlier names stay registered: Personal and personal
  // are two names, but the second personal is a duplicate. Blanks and @ signs come off both ends,
  // so “ @@my-ns@ ” becomes my-ns and a lone @ counts as empty.
  const struct {
    const char* proposed;
    const char* error;  // null: registered
  } cases[] = {
      {"", "Enter a namespace name."},
      {"   ", "Enter a namespace name."},
      {"@", "Enter a namespace name."},
      {" @@my-ns@ ", nullptr},
      {"9lives", "“9lives” isn’t a valid namespace (letters, digits, _ or -)."},
      {"my.ns", "“my.ns” isn’t a valid namespace (letters, digits, _ or -)."},
      {"my libs", "“my libs” isn’t a valid namespace (letters, digits, _ or -)."},
      {"Ünïcode", "“Ünïcode” isn’t a valid namespace (letters, digits, _ or -)."},
      {"a", nullptr},
      {"my_ns-2", nullptr},
      {"Personal", nullptr},
      {"personal", nullptr},
      {"personal", "The namespace “@personal” is already registered."},
  };
  LibraryFixture f;
  PackageLibrary library(f.defaults);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    const int before = int(library.namespaces().size());
    // Each name gets the same folder, so a path may be registered more than once; just the name
    // has to be unique.
    library.addNamespace(f.folder.path("libs"), QString::fromUtf8(c.proposed));
    if (c.error) {
      EXPECT_EQ(library.namespaceError(), QString::fromUtf8(c.error));
      EXPECT_EQ(library.namespaces().size(), before);
    } else {
      EXPECT_FALSE(library.namespaceError());
      EXPECT_EQ(library.namespaces().size(), before + 1);
    }
  }
  // Sorted by code point again: capital P before the small letters, and my-ns before my_ns-2
  // because the hyphen sorts before the underscore.
  EXPECT_EQ(names(library), QStringList({"Personal", "a", "my-ns", "my_ns-2", "personal"}));
}

TEST(PackageLibrary, EveryChangeSavesThenHandsOverTheSavedList) {
  LibraryFixture f;
  PackageLibrary library(f.defaults);
  EXPECT_TRUE(LibraryBridge::taken().filter("namespaces").isEmpty()) << "creation hands nothing over";
  library.addNamespace(f.folder.path("z"), "zeta");
  library.addNamespace(QString::fromUtf8("/home/ü/日本"), "alpha");
  EXPECT_EQ(names(library), QStringList({"alpha", "zeta"}));
  const QByteArray stored = f.defaults.object("settings.localNamespaces").toByteArray();
  // The bridge gets exactly the stored bytes, so what is saved and what is in use cannot differ.
  EXPECT_EQ(LibraryBridge::taken().filter("namespaces").last(), "namespaces " + QString::fromUtf8(stored));
  EXPECT_EQ(PackageLibrary::loadLocalNamespaces(f.defaults), library.namespaces());
  EXPECT_TRUE(LibraryBridge::taken().last().contains(QString::fromUtf8("/home/ü/日本")));

  // An error stays through a removal, also of an absent name, which still saves and sends.
  library.addNamespace(f.folder.path("z"), "9");
  const int sent = int(LibraryBridge::taken().filter("namespaces").size());
  library.removeNamespace("nobody");
  EXPECT_TRUE(library.namespaceError());
  EXPECT_EQ(LibraryBridge::taken().filter("namespaces").size(), sent + 1);
  library.removeNamespace("alpha");
  library.removeNamespace("zeta");
  // The last removal stores an empty array and does not delete the key.
  EXPECT_EQ(f.defaults.object("settings.localNamespaces").toByteArray(), QByteArray("[]"));
  EXPECT_EQ(LibraryBridge::taken().last(), "namespaces []");
  // A success clears the error.
  library.addNamespace(f.folder.path("z"), "zeta");
  EXPECT_FALSE(library.namespaceError());
}

TEST(PackageLibrary, RemovingANamePresentTwiceRemovesBoth) {
  LibraryFixture f;
  // Written straight into the store, because addNamespace would refuse the second x.
  f.defaults.set("settings.localNamespaces",
                 QByteArray(R"([{"namespace":"a","path":"/1"},{"namespace":"x","path":"/2"},)"
                            R"({"namespace":"b","path":"/3"},{"namespace":"x","path":"/4"}])"));
  PackageLibrary library(f.defaults);
  library.removeNamespace("x");
  // The remaining entries keep their order, a before b.
  EXPECT_EQ(library.namespaces(), QList<LocalNamespace>({{"a", "/1"}, {"b", "/3"}}));
}

TEST(PackageLibrary, CountsVersionsTwoLevelsDown) {
  vorel_test::TempFolder folder;
  QDir().mkpath(folder.path("libs/a/1.0"));
  QDir().mkpath(folder.path("libs/a/2.0"));
  folder.write("libs/a/readme", "x");
  QDir().mkpath(folder.path("libs/b/0.1"));
  QDir().mkpath(folder.path("empty/a"));
  // Two versions under a and one under b make 3; the readme beside them is no folder and does not
  // count.
  EXPECT_EQ(PackageLibrary::packageCount(folder.path("libs")), 3);
  // The folder a has no version inside, and package folders themselves are not counted.
  EXPECT_EQ(PackageLibrary::packageCount(folder.path("empty")), 0);
  EXPECT_EQ(PackageLibrary::packageCount(folder.path("missing")), 0);
}

TEST(PackageLibrary, LocalNamespacesDecodeAsAWhole) {
  const QString key = QStringLiteral("settings.localNamespaces");
  // One bad entry empties the whole result: the list with a missing path also loses its complete
  // first entry. The value must be bytes, so the same JSON stored as text gives nothing. The last
  // row holds 320,001 complete entries of about 30 bytes each, roughly 9.6 million bytes, and
  // still decodes to an empty list.
  const struct {
    const char* name;
    QVariant stored;
    QList<LocalNamespace> expected;
  } cases[] = {
      {"absent", QVariant(), {}},
      {"two",
       QByteArray(R"([{"namespace":"local","path":"/p/a"},{"namespace":"work","path":"/p/b"}])"),
       {{QStringLiteral("local"), QStringLiteral("/p/a")}, {QStringLiteral("work"), QStringLiteral("/p/b")}}},
      {"text instead of data", QStringLiteral(R"([{"namespace":"local","path":"/p"}])"), {}},
      {"one entry without a path", QByteArray(R"([{"namespace":"a","path":"/p"},{"namespace":"b"}])"), {}},
      {"not JSON", QByteArray("[{"), {}},
      {"a string of valid JSON", QByteArray(R"("[]")"), {}},
      {"nested 10,000 levels", QByteArray(10000, '[') + QByteArray(10000, ']'), {}},
      {"10 MB", QByteArray("[") + QByteArray(R"({"namespace":"a","path":"/p"},)").repeated(320000) +
                    QByteArray(R"({"namespace":"a","path":"/p"}])"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each row, so no value of an earlier one can be read by mistake.
    DefaultsStore store;
    store.set(key, c.stored);
    EXPECT_EQ(PackageLibrary::loadLocalNamespaces(store), c.expected);
  }
}

}  // namespace package_library_test
