// The open-request routine, its two tables and the message between two processes.
#include "core/shell/finder_file_open.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/settings/defaults_store.h"
#include "core/shell/recent_projects.h"
#include "core/workspace/workspace.h"

namespace finder_file_open_test {

// Empty tables and fresh storage for one test. The handler and the two pending tables are reached
// through functions that return references to shared state, so they are cleared before the test
// and again after it; otherwise a URL left waiting by one test would show up in the next.
struct Tables {
  QTemporaryDir settings;
  // The order of these members matters: the store needs the folder's path and the recents need the
  // store, and destruction runs the other way round.
  DefaultsStore defaults{settings.filePath("defaults.json")};
  RecentProjects recents{defaults};
  QList<QUrl> opened;
  Tables() {
    openProjectHandler() = {};
    pendingFinderURLs().clear();
    pendingFileOpens().clear();
  }
  ~Tables() {
    // The handler may hold a pointer to this object or its list, so it goes before the members do.
    openProjectHandler() = {};
    pendingFinderURLs().clear();
    pendingFileOpens().clear();
  }
  // Assigns the handler directly instead of registering it, for tests in which a window is already
  // there when the URLs come in.
  void handle() {
    openProjectHandler() = [this](const QUrl& folder) { opened.append(folder); };
  }
};

TEST(FinderFileOpen, OnlyRnlFileURLsAreKeptAndTheyWaitForTheFirstWindow) {
  Tables tables;
  QTemporaryDir dir;
  // Canonical, because the temporary folder may itself lie behind a link and the expected URLs are
  // compared in resolved form.
  const QString root = QDir(dir.path()).canonicalPath();
  const QUrl upper = QUrl::fromLocalFile(root + "/MAIN.RNL");
  // Of a folder, a PDF, a web URL and a file ending in .RNL only the last is kept: the suffix is
  // matched without regard to case and the scheme has to be file. No handler is set yet, so it
  // waits.
  openFinderURLs({QUrl::fromLocalFile(root), QUrl::fromLocalFile(root + "/a.pdf"), QUrl("https://host/a.rnl"), upper},
                 tables.recents);
  EXPECT_EQ(pendingFinderURLs(), QList<QUrl>{upper});
  EXPECT_TRUE(tables.recents.urls().isEmpty());
  // Nothing kept: nothing waits.
  openFinderURLs({QUrl::fromLocalFile(root + "/a.pdf")}, tables.recents);
  EXPECT_EQ(pendingFinderURLs().size(), 1);
  // Registering empties the waiting list through the new handler. The handler is given the folder,
  // while the file itself is left in pendingFileOpens under that folder's URL.
  registerOpenProjectHandler([&](const QUrl& folder) { tables.opened.append(folder); });
  EXPECT_TRUE(pendingFinderURLs().isEmpty());
  EXPECT_EQ(tables.opened, QList<QUrl>{QUrl::fromLocalFile(root)});
  EXPECT_EQ(pendingFileOpens().value(QUrl::fromLocalFile(root)), upper);
}

TEST(FinderFileOpen, ALaterFileOfAFolderReplacesItsEntryAndFoldersGoFirstInRecents) {
  Tables tables;
  tables.handle();
  QTemporaryDir one, two;
  const QString a = QDir(one.path()).canonicalPath(), b = QDir(two.path()).canonicalPath();
  openFinderURLs({QUrl::fromLocalFile(a + "/x.rnl"), QUrl::fromLocalFile(a + "/y.rnl"), QUrl::fromLocalFile(b + "/z.rnl")},
                 tables.recents);
  // The handler runs once per file, not once per folder, hence the first folder twice.
  EXPECT_EQ(tables.opened, (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
  // One entry per folder: y.rnl has taken the place of x.rnl.
  EXPECT_EQ(pendingFileOpens().value(QUrl::fromLocalFile(a)), QUrl::fromLocalFile(a + "/y.rnl"));
  // Latest first and without repeats: opening a, a, b leaves b, a.
  EXPECT_EQ(tables.recents.urls(), (QList<QUrl>{QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}));
}

TEST(FinderFileOpen, AFolderReachedThroughALinkIsKeyedCanonically) {
  Tables tables;
  tables.handle();
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  QDir(root).mkdir("real");
  ASSERT_TRUE(QFile::link(root + "/real", root + "/link"));
  // main.rnl is never created; just its folder exists to be resolved.
  openFinderURLs({QUrl::fromLocalFile(root + "/link/main.rnl")}, tables.recents);
  EXPECT_EQ(tables.opened, QList<QUrl>{QUrl::fromLocalFile(root + "/real")});
  // The file's URL is rewritten along with the key, so both name the real folder.
  EXPECT_EQ(pendingFileOpens().value(QUrl::fromLocalFile(root + "/real")), QUrl::fromLocalFile(root + "/real/main.rnl"));
}

TEST(FinderFileOpen, ArgumentsBecomeFileURLsOrNothing) {
  struct Case {
    const char* argument;
    const char* path;  // null: dropped
  } cases[] = {
      {"a.rnl", "/work/a.rnl"},
      {"../b/./c.rnl", "/b/c.rnl"},
      {"/abs/d.rnl", "/abs/d.rnl"},
      {"file:///abs/e%20f.rnl", "/abs/e f.rnl"},
      {"https://host/a.rnl", nullptr},
      {"file://otherhost/a.rnl", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // Relative arguments are resolved against /work: "../b/./c.rnl" becomes /work/../b/./c.rnl and
    // is then cleaned to /b/c.rnl. A file URL is percent-decoded, so %20 turns into a space, but
    // one that names a host is dropped.
    const std::optional<QUrl> url = openArgumentURL(QString::fromUtf8(c.argument), "/work");
    if (!c.path) {
      EXPECT_FALSE(url);
      continue;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toLocalFile(), QString::fromUtf8(c.path));
  }
}

TEST(FinderFileOpen, AMessageIsRefusedWholeWhenAnyPartIsWrong) {
  QString error;
  // The quotes in the second path show that escaping survives the round trip.
  const std::optional<QByteArray> message = encodeOpenRequest({"/a/b.rnl", "/c \"d\".rnl"}, &error);
  ASSERT_TRUE(message);
  EXPECT_EQ(decodeOpenRequest(*message, &error), (QStringList{"/a/b.rnl", "/c \"d\".rnl"}));
  // Where a good path stands beside a bad entry, the good one must not come back alone. The list
  // of 1001 paths takes about 9 KB, well below the size limit, so it is the count that refuses it.
  struct Case {
    const char* name;
    QByteArray message;
  } cases[] = {
      {"not JSON", "nope\n"},
      {"an object", "{\"a\": 1}\n"},
      {"a number in the list", "[\"/a.rnl\", 3]\n"},
      {"a relative path", "[\"/a.rnl\", \"b.rnl\"]\n"},
      {"an empty path", "[\"\"]\n"},
      {"above 64 KiB", "[\"/" + QByteArray(70000, 'a') + ".rnl\"]\n"},
      {"1001 paths", "[" + QByteArray("\"/a.rnl\",").repeated(1000) + "\"/a.rnl\"]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied so that the prefix below can come only from this case.
    error.clear();
    EXPECT_FALSE(decodeOpenRequest(c.message, &error));
    EXPECT_TRUE(error.startsWith("open request refused: ")) << error.toStdString();
  }
  QStringList many;
  for (int i = 0; i < 1001; ++i) many.append("/a.rnl");
  // Encoding keeps the same limits: 1001 paths are refused, and so is one path of 70001
  // characters. Dropping one entry with mid(1) leaves 1000, which pass.
  EXPECT_FALSE(encodeOpenRequest(many, &error));
  EXPECT_FALSE(encodeOpenRequest({"/" + QString(70000, 'a')}, &error));
  EXPECT_TRUE(encodeOpenRequest(many.mid(1), &error));
}

}  // namespace finder_file_open_test
