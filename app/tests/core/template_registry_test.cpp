// Adding templates from the package registry against a local server: name and version handling,
// the registry's answers, and archives whose odd members must never reach the disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "core/templates/template_archive.h"
#include "core/templates/template_registry.h"
#include "loopback_server.h"
#include "temp_folder.h"

namespace template_registry_test {

using runel::test::loopback_server::Answer;
using runel::test::loopback_server::LoopbackServer;
using vorel_test::TempFolder;

// Returns a prepared archive's bytes. A file that won't open fails the test under its name, and
// the function still returns, with an empty string, so the checks that follow fail too instead of
// crashing.
std::string fixture(const char* name) {
  QFile file(QStringLiteral(VOREL_TEMPLATE_ARCHIVES "/") + QLatin1String(name) + QStringLiteral(".tar.gz"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll().toStdString();
}

// Turns a callback interface into a blocking call. `work` receives a closure that it must call
// once when done; that closure sets `finished` and ends the nested loop. After 20000 ms the guard
// ends the loop instead and `finished` stays false, so callers must check the flag before they
// believe a result.
template <class Work>
void waitFor(bool& finished, Work work) {
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(20000);
  work([&] {
    finished = true;
    loop.quit();
  });
  // A callback may already have run inside `work`. A quit sent before exec is lost, so entering
  // the loop then would sit out the full 20 seconds.
  if (!finished) loop.exec();
}

// One test's private world: a local server standing for the registry, a temporary folder and the
// options that point `TemplateStore` at both. Tests adjust `options` before calling `add`, which
// passes them on with each call. The two subfolders are just named here, not created, which lets a
// test check that a failed add has not made them.
struct Registry {
  LoopbackServer server;
  TempFolder folder;
  TemplateStore::AddOptions options;

  Registry() {
    options.registry = QString::fromStdString(server.url());
    options.userFolder = folder.path(QStringLiteral("templates"));
    options.packagesFolder = folder.path(QStringLiteral("packages"));
  }

  // Runs one add to its end and returns what the callback delivered. If the callback never comes,
  // the test fails under the package's name and the result is a default one.
  TemplateStore::AddResult add(const QString& name, const QString& version) {
    TemplateStore::AddResult result;
    bool finished = false;
    waitFor(finished, [&](auto quit) {
      // `quit` is captured by value because it is a parameter of the outer lambda, which has
      // returned by the time a downloaded answer arrives. `result` can go by reference, since this
      // frame stays on the stack while the loop runs.
      TemplateStore::add(name, version, [&, quit](TemplateStore::AddResult r) {
        result = std::move(r);
        quit();
      }, options);
    });
    EXPECT_TRUE(finished) << name.toStdString();
    return result;
  }

  // Lists hidden and system entries as well, so a leftover dot folder, broken link or pipe counts
  // as something left behind. A folder that was never created gives an empty list too.
  QStringList userEntries() const {
    return QDir(options.userFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  }
};

// Folds both outcomes into one string, so a single comparison covers them: an unexpected success
// reads "added ..." and shows up as a mismatch against the awaited failure text.
QString describe(const TemplateStore::AddResult& result) {
  return result.templ ? QStringLiteral("added ") + result.templ->name : result.failure.description();
}

// Outer blanks are cut and capitals lowered before the address is built: " \tModern-CV " with "
// 1.0.0\t" asks for modern-cv-1.0.0.tar.gz, and the same cleaned pair names the folder and so the
// id.
TEST(TemplateRegistry, CleansTheNameAndRefusesOddOnesWithoutARequest) {
  Registry registry;
  registry.server.set("/preview/modern-cv-1.0.0.tar.gz", Answer{200, fixture("plain")});
  const TemplateStore::AddResult added = registry.add(QStringLiteral(" \tModern-CV "), QStringLiteral(" 1.0.0\t"));
  ASSERT_TRUE(added.templ) << describe(added).toStdString();
  EXPECT_EQ(registry.server.requests("/preview/modern-cv-1.0.0.tar.gz"), 1);
  EXPECT_EQ(added.templ->id, QStringLiteral("modern-cv-1.0.0"));

  // Counted before the refusals, so the final count proves that the six bad names sent nothing.
  // They come without a version, which would otherwise send a request for the index, so a name
  // slipping through would be noticed.
  const int before = registry.server.requests();
  for (const char* name : {"modern_cv", "modern.cv", "modern/cv", "modern cv", "", " \t "}) {
    const TemplateStore::AddResult result = registry.add(QString::fromUtf8(name), QString());
    EXPECT_EQ(describe(result), QStringLiteral("Enter a package name, e.g. “modern-cv”.")) << name;
  }
  // Letters and numerals of any script are a name.
  EXPECT_EQ(describe(registry.add(QStringLiteral("résumé-٣"), QStringLiteral("1"))),
            QStringLiteral("“résumé-٣:1” isn’t on the Runel package registry. Check the name and version."));
  // The one extra request is the archive of “résumé-٣”, whose name passes and which the server
  // doesn't have.
  EXPECT_EQ(registry.server.requests(), before + 1);
}

// First tries the choice of version on index bytes alone, then follows it through a real add
// without a version: index, greatest version, archive, folder name.
TEST(TemplateRegistry, PicksTheGreatestVersionFirstAmongEquals) {
  // `latest` is empty where the index offers no usable version for the package.
  struct Case {
    const char* index;
    std::optional<QString> latest;
  };
  // Builds an index whose first entry is another package at 99.0, which would win if names were
  // not compared. The extra key "x" in the other entries must be ignored.
  auto entries = [](std::initializer_list<const char*> versions) {
    QByteArray json = "[{\"name\":\"other\",\"version\":\"99.0\"}";
    for (const char* version : versions) json += ",{\"name\":\"cv\",\"version\":\"" + QByteArray(version) + "\",\"x\":1}";
    return json + "]";
  };
  // Pieces compare as numbers: 10 is greater than 9, so 0.10.0 wins, where a text comparison would
  // pick 0.9.0. These arrays need names of their own because the cases keep bare pointers into
  // them.
  const QByteArray numeric = entries({"0.9.0", "0.10.0", "0.2.0"});
  // The shorter version is listed first, so it would win a tie. That 1.0.0 is chosen shows that a
  // longer version beats its own prefix.
  const QByteArray prefix = entries({"1.0", "1.0.0"});
  // The first listed wins as long as no later one is greater: "beta" may not rank below 0, and the
  // empty piece in "1..0" may not count as one more number.
  const QByteArray equal = entries({"1.beta", "1..0", "1.0"});
  // Twenty digits don't fit a 64-bit integer. Such a piece must not win as a huge number, so even
  // 0.1 beats it.
  const QByteArray huge = entries({"99999999999999999999", "0.1"});
  const std::vector<Case> cases = {
      {numeric.constData(), QStringLiteral("0.10.0")},
      {prefix.constData(), QStringLiteral("1.0.0")},
      {equal.constData(), QStringLiteral("1.beta")},
      {huge.constData(), QStringLiteral("0.1")},
      {"[{\"name\":\"other\",\"version\":\"1\"}]", std::nullopt},
      {"[{\"name\":\"cv\"}]", std::nullopt},
      {"{\"name\":\"cv\",\"version\":\"1\"}", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TemplateStore::latestVersionIn(c.index, QStringLiteral("cv")), c.latest) << c.index;

  Registry registry;
  registry.server.set("/preview/index.json", Answer{200, numeric.toStdString()});
  registry.server.set("/preview/cv-0.10.0.tar.gz", Answer{200, fixture("plain")});
  // An empty version is what makes `add` read the index. The id below shows that the version found
  // there went into both the archive's address and the folder's name.
  const TemplateStore::AddResult added = registry.add(QStringLiteral("cv"), QString());
  ASSERT_TRUE(added.templ) << describe(added).toStdString();
  EXPECT_EQ(added.templ->id, QStringLiteral("cv-0.10.0"));
}

// A folder named name-version in the user's templates counts as already added. The add then skips
// the network but still does the later steps: drawing a missing thumbnail and installing the
// package.
TEST(TemplateRegistry, ReusesAnExistingFolderWithoutDownloading) {
  Registry registry;
  registry.folder.write(QStringLiteral("templates/cv-2.0.0/runel.toml"), "[package]\nname = \"cv\"\nversion = \"2.0.0\"\n");
  registry.folder.write(QStringLiteral("templates/cv-2.0.0/template/main.rnl"), "= CV\n");
  int drawn = 0;
  // Stands in for the real drawing: it writes the file the store looks for, then reports back
  // before returning, so the store must cope with `done` being called at once.
  registry.options.renderThumbnail = [&](const RunelTemplate& templ, std::function<void()> done) {
    ++drawn;
    QFile file(QUrl(templ.url).toLocalFile() + QStringLiteral("/thumbnail.png"));
    if (file.open(QIODevice::WriteOnly)) file.write("png");
    done();
  };
  const TemplateStore::AddResult added = registry.add(QStringLiteral("cv"), QStringLiteral("2.0.0"));
  ASSERT_TRUE(added.templ) << describe(added).toStdString();
  // The version is given, so no index is needed, and the folder exists, so no archive is either.
  EXPECT_EQ(registry.server.requests(), 0);
  EXPECT_EQ(drawn, 1);
  EXPECT_TRUE(added.templ->thumbnailURL);
  // The installed package lives under name/version, unlike the template folder, which joins the
  // two with a hyphen.
  EXPECT_TRUE(QFileInfo::exists(registry.options.packagesFolder + QStringLiteral("/cv/2.0.0/template/main.rnl")));
}

// Each kind of refusal has its own text: an archive without a scaffold, a version the server
// lacks, another HTTP error, and an index that isn't JSON, which reads like a package that isn't
// listed.
TEST(TemplateRegistry, ReportsTheRegistrysRefusals) {
  Registry registry;
  registry.server.set("/preview/lib-1.0.0.tar.gz", Answer{200, fixture("library")});
  registry.server.set("/preview/cv-3.0.0.tar.gz", Answer{503, "busy"});
  registry.server.set("/preview/index.json", Answer{200, "<html>not an index</html>"});
  struct Case {
    const char* name;
    const char* version;
    QString description;
  };
  const std::vector<Case> cases = {
      {"lib", "1.0.0", QStringLiteral("“lib” is a library, not a template — it has nothing to scaffold a project from.")},
      {"cv", "9.9.9", QStringLiteral("“cv:9.9.9” isn’t on the Runel package registry. Check the name and version.")},
      {"cv", "3.0.0", QStringLiteral("Download failed: server returned HTTP 503")},
      {"cv", "", QStringLiteral("“cv” isn’t on the Runel package registry. Check the name and version.")},
      // The version is part of a folder name and an address; one that would steer either is
      // never asked for.
      {"cv", "../../x", QStringLiteral("“cv:../../x” isn’t on the Runel package registry. Check the name and version.")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(registry.add(QLatin1String(c.name), QLatin1String(c.version))), c.description) << c.name << c.version;
  // A missing version is asked for once, with no second try.
  EXPECT_EQ(registry.server.requests("/preview/cv-9.9.9.tar.gz"), 1);
  // Four requests for five cases: three archives and one index. The version "../../x" is turned
  // down before anything is sent.
  EXPECT_EQ(registry.server.requests(), 4);
  // The library was downloaded in full before it was refused, so its files must be gone again as
  // well.
  EXPECT_TRUE(registry.userEntries().isEmpty()) << registry.userEntries().join(u' ').toStdString();
}

// Each archive gets a fresh registry, so remains of one can't hide or cause a failure of the next.
// All are served with status 200, so the refusal comes from the unpacking step and not from the
// download.
TEST(TemplateRegistry, RefusesArchivesWithOddMembersLeavingNothing) {
  for (const char* name : {"link-out", "hard-link", "dot-dot", "absolute", "fifo", "many"}) {
    Registry registry;
    registry.server.set("/preview/odd-1.0.0.tar.gz", Answer{200, fixture(name)});
    EXPECT_EQ(describe(registry.add(QStringLiteral("odd"), QStringLiteral("1.0.0"))),
              QStringLiteral("Couldn’t unpack the downloaded package."))
        << name;
    EXPECT_TRUE(registry.userEntries().isEmpty()) << name << registry.userEntries().join(u' ').toStdString();
    // This path and the one after it lie outside the user's template folder, where a member with a
    // climbing or absolute name could land.
    EXPECT_FALSE(QFileInfo::exists(registry.folder.path(QStringLiteral("x")))) << name;
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/vorel-template-absolute"))) << name;
    // Installing comes after a successful unpack, so a refused archive must not even create the
    // packages folder.
    EXPECT_FALSE(QFileInfo::exists(registry.options.packagesFolder)) << name;
  }
}

// Follows two good archives through the whole add, one with its own picture and one without, then
// compares the results with what is on disk.
TEST(TemplateRegistry, AddsAGoodArchiveWithItsThumbnailAndPackage) {
  Registry registry;
  registry.server.set("/preview/good-cv-1.0.0.tar.gz", Answer{200, fixture("good")});
  registry.server.set("/preview/plain-cv-1.0.0.tar.gz", Answer{200, fixture("plain")});
  int drawn = 0;
  // Calls `done` from the event loop, after this function has returned. The add has to hold back
  // its result until then, or the thumbnail's URL would be missing from it.
  registry.options.renderThumbnail = [&](const RunelTemplate& templ, std::function<void()> done) {
    ++drawn;
    QFile file(QUrl(templ.url).toLocalFile() + QStringLiteral("/thumbnail.png"));
    if (file.open(QIODevice::WriteOnly)) file.write("png");
    // Later, as the real drawing is.
    QTimer::singleShot(0, std::move(done));
  };
  // The package's own picture is used as it is.
  const TemplateStore::AddResult good = registry.add(QStringLiteral("good-cv"), QStringLiteral("1.0.0"));
  ASSERT_TRUE(good.templ) << describe(good).toStdString();
  EXPECT_EQ(drawn, 0);
  const TemplateStore::AddResult plain = registry.add(QStringLiteral("plain-cv"), QStringLiteral("1.0.0"));
  ASSERT_TRUE(plain.templ) << describe(plain).toStdString();
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(plain.templ->thumbnailURL, QUrl::fromLocalFile(registry.options.userFolder + "/plain-cv-1.0.0/thumbnail.png"));

  // The first folder doesn't exist and simply contributes nothing, so the list holds the two added
  // templates.
  const QList<RunelTemplate> listed = TemplateStore::loadTemplates(registry.folder.path(QStringLiteral("none")),
                                                                   registry.options.userFolder);
  ASSERT_EQ(listed.size(), 2);
  // The result handed to the callback must equal a fresh read of the folder, field by field,
  // thumbnail included. A caller can therefore show it without loading the list again.
  EXPECT_EQ(listed[0], *good.templ);
  EXPECT_EQ(listed[1], *plain.templ);
  // The compiler finds the imported package installed, so a new project asks the registry nothing.
  const QString installed = registry.options.packagesFolder + QStringLiteral("/plain-cv/1.0.0");
  EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/lib.rnl")));
  EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/runel.toml")));
  EXPECT_FALSE(QFileInfo::exists(installed + QStringLiteral("/thumbnail.png")));
  // One archive each. Both versions were given, so the index was not read, and installing the
  // packages asked for nothing more.
  EXPECT_EQ(registry.server.requests(), 2);
}

TEST(TemplateRegistry, EndsStalledOversizedAndInsecureTransfers) {
  // A server that takes the connection and never answers.
  QTcpServer stalled;
  // No port is given, so the system picks a free one, which goes into the address below.
  ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost));
  QList<QTcpSocket*> held;
  // Taking the connection and keeping it open without a reply is what makes the client wait. The
  // sockets belong to the server object and go with it.
  QObject::connect(&stalled, &QTcpServer::newConnection, [&] { held.append(stalled.nextPendingConnection()); });
  Registry registry;
  // Far below the 20 seconds of `waitFor`, so the failure seen is the transfer's own timeout and
  // not the test's guard.
  registry.options.transferTimeoutMs = 300;
  registry.options.registry = QStringLiteral("http://127.0.0.1:%1").arg(stalled.serverPort());
  EXPECT_EQ(describe(registry.add(QStringLiteral("cv"), QStringLiteral("1.0.0"))),
            QStringLiteral("Download failed: the server didn't answer in time"));

  Registry oversized;
  // A limit smaller than the archive. The same archive fails in another test with the unpacking
  // message; here the download's message shows that it was stopped earlier.
  oversized.options.maxArchiveBytes = 1024;
  oversized.server.set("/preview/cv-1.0.0.tar.gz", Answer{200, fixture("many")});
  EXPECT_EQ(describe(oversized.add(QStringLiteral("cv"), QStringLiteral("1.0.0"))),
            QStringLiteral("Download failed: the download is too large"));
  EXPECT_TRUE(oversized.userEntries().isEmpty());

  // Plain HTTP only to this machine; nothing without a registry.
  for (const char* address : {"http://example.com", "ftp://127.0.0.1", ""}) {
    Registry elsewhere;
    elsewhere.options.registry = QLatin1String(address);
    // Just the start is compared, since the rest of the text may differ between the three
    // addresses.
    EXPECT_TRUE(describe(elsewhere.add(QStringLiteral("cv"), QStringLiteral("1.0.0"))).startsWith(u"Download failed: "))
        << address;
  }
}

// The limit applies to the unpacked size. The first round allows 1 MiB (1048576 bytes) and must
// fail without leaving a folder; the second allows 512 MiB and must succeed.
TEST(TemplateArchive, StopsAtTheListingsSizesBeforeUnpacking) {
  TempFolder folder;
  QFile archive(folder.path(QStringLiteral("zeros.tar.gz")));
  ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
  archive.write(QByteArray::fromStdString(fixture("zeros")));
  // Closing writes out what is still buffered; the unpacker opens the file by name and would
  // otherwise see a part of it.
  archive.close();
  for (qint64 limit : {qint64(1) << 20, qint64(512) << 20}) {
    const QString destination = folder.path(QStringLiteral("out-%1").arg(limit));
    bool ok = false;
    bool finished = false;
    waitFor(finished, [&](auto quit) {
      TemplateStore::unpackArchive(archive.fileName(), destination, [&, quit](bool result) {
        ok = result;
        quit();
      }, {20000, limit});
    });
    ASSERT_TRUE(finished);
    // The bound of 2 MiB (2097152) merely separates the two rounds: 1 MiB is below it, 512 MiB
    // above.
    EXPECT_EQ(ok, limit > (qint64(2) << 20)) << limit;
    EXPECT_EQ(QFileInfo::exists(destination + QStringLiteral("/zeros")), ok) << limit;
    // Nothing half-unpacked stays beside it.
    EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              ok ? 2 : 1);
    // Leaves the archive alone in the folder again, which the entry count of a following round
    // relies on: one for the archive, two with an unpacked folder.
    if (ok) QDir(destination).removeRecursively();
  }
}

// The listing can arrive in pieces of any size, so the check keeps an unfinished line until its
// line feed comes. `add` returns false as soon as a line is refused; `finish` must come last and
// tells whether the input ended on a whole line.
TEST(TemplateArchive, ChecksListingsFedInPieces) {
  const QByteArray listing =
      "drwxr-xr-x 0/0               0 1970-01-01 00:00 template/\n"
      "-rw-r--r-- 0/0              12 1970-01-01 00:00 template/a name with  spaces.rnl\n";
  TemplateStore::ArchiveListingCheck whole;
  EXPECT_TRUE(whole.add(listing) && whole.finish());
  TemplateStore::ArchiveListingCheck pieces;
  // One byte at a time splits each line at each possible place, and no prefix of a good listing
  // may be refused.
  for (char c : listing) ASSERT_TRUE(pieces.add(QByteArray(1, c)));
  EXPECT_TRUE(pieces.finish());
  TemplateStore::ArchiveListingCheck cut;
  // Thirty bytes end inside the first line. Nothing is wrong yet, so `add` accepts them, and
  // `finish` then reports the incomplete line.
  EXPECT_TRUE(cut.add(listing.left(30)));
  EXPECT_FALSE(cut.finish());
  TemplateStore::ArchiveListingCheck nested;
  // A ".." in the middle of a path is refused as well as one at its start, and already by `add`,
  // once the line is complete.
  EXPECT_FALSE(nested.add("-rw-r--r-- 0/0 1 1970-01-01 00:00 template/../../x\n"));
}

}  // namespace template_registry_test
