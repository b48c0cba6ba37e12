/*
 * Exercises update checks from the menu flag down to a verified download. The view model is driven
 * through a fake backend that records writes and emits the flag on demand. FeedUpdater itself runs
 * against a loopback HTTP server living on the test's own thread, so requests are answered only
 * while the event loop is spun. FeedFixture joins a fresh key pair, that server, a settings store
 * and a temporary folder: a test publishes a feed with serve(), runs check() or start(), then
 * looks at the result, the paths asked for and the files left behind.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QEventLoop>
#include <QThread>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "core/settings/defaults_store.h"
#include "core/shell/commands.h"
#include "core/shell/feed_updater.h"
#include "core/shell/updater_backend.h"
#include "core/shell/updater_view_model.h"

namespace {

// Runs the event loop until `done` holds or `ms` pass.
bool spinUpdatesUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the first spin, so one that already holds returns true without
  // handling an event.
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A short sleep keeps the loop from taking a whole core when no events are waiting.
    QThread::msleep(1);
  }
  return true;
}

// Keeps the two switches and the flag as plain fields. Tests set the fields directly to imitate a
// change made elsewhere, while the setters also log each write, so a write by the model can be
// told from such a change.
class FakeUpdaterBackend : public UpdaterBackend {
public:
  bool checks = true, downloads = false, canCheck = false;
  int checksAsked = 0;
  QList<bool> checkWrites, downloadWrites;
  bool automaticallyChecksForUpdates() const override { return checks; }
  void setAutomaticallyChecksForUpdates(bool on) override {
    checks = on;
    checkWrites.append(on);
  }
  bool automaticallyDownloadsUpdates() const override { return downloads; }
  void setAutomaticallyDownloadsUpdates(bool on) override {
    downloads = on;
    downloadWrites.append(on);
  }
  bool canCheckForUpdates() const override { return canCheck; }
  void checkForUpdates() override { ++checksAsked; }
  void report(bool value) {
    // The flag is stored before the signal goes out, so a slot that reads canCheckForUpdates()
    // back sees the new value.
    canCheck = value;
    Q_EMIT canCheckForUpdatesChanged(value);
  }
};

TEST(UpdaterViewModel, TheMenuItemFollowsTheBackendsFlag) {
  FakeUpdaterBackend backend;
  UpdaterViewModel model(backend);
  // A lambda, so that each use asks the model again instead of keeping the state from before a
  // report.
  const auto item = [&] { return commandState(CommandId::checkForUpdates, nullptr, model.canCheckForUpdates()); };
  EXPECT_FALSE(item().enabled);
  EXPECT_EQ(item().title, QStringLiteral("Check for Updates…"));
  int changes = 0;
  QObject::connect(&model, &UpdaterViewModel::canCheckForUpdatesChanged, [&] { ++changes; });
  backend.report(true);
  EXPECT_TRUE(item().enabled);
  backend.report(false);
  EXPECT_FALSE(item().enabled);
  EXPECT_EQ(changes, 2);
  // The shell performs the item.
  EXPECT_FALSE(performRecordCommand(CommandId::checkForUpdates, nullptr));
  EXPECT_TRUE(commandState(CommandId::about, nullptr).enabled);
  model.requestUpdateCheck();
  EXPECT_EQ(backend.checksAsked, 1);
}

TEST(UpdaterViewModel, SwitchesWriteThroughAtOnceAndAreReadOnce) {
  FakeUpdaterBackend backend;
  backend.downloads = true;
  UpdaterViewModel model(backend);
  EXPECT_TRUE(model.automaticallyChecksForUpdates());
  EXPECT_TRUE(model.automaticallyDownloadsUpdates());
  model.setAutomaticallyChecksForUpdates(false);
  // One entry in the list shows that the write went through at once and was not repeated.
  EXPECT_EQ(backend.checkWrites, QList<bool>{false});
  EXPECT_TRUE(backend.downloadWrites.isEmpty());
  EXPECT_TRUE(model.automaticallyDownloadsUpdates());
  // A change made elsewhere: only a new view model sees it.
  backend.checks = true;
  backend.downloads = false;
  // The backend is back at true, yet the first model still answers with the false it was given.
  EXPECT_FALSE(model.automaticallyChecksForUpdates());
  UpdaterViewModel later(backend);
  EXPECT_TRUE(later.automaticallyChecksForUpdates());
  EXPECT_FALSE(later.automaticallyDownloadsUpdates());
}

// An Ed25519 key pair made for the test run.
struct UpdateTestKey {
  // Must start as null: EVP_PKEY_keygen allocates a new key only then. The struct owns the key and
  // frees it in its destructor.
  EVP_PKEY* key = nullptr;
  UpdateTestKey() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key);
    EVP_PKEY_CTX_free(context);
  }
  ~UpdateTestKey() { EVP_PKEY_free(key); }
  QByteArray publicKey() const {
    // A raw Ed25519 public key is 32 bytes and a signature 64, hence the fixed buffers here and in
    // sign().
    QByteArray out(32, '\0');
    size_t size = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &size);
    return out;
  }
  QByteArray sign(const QByteArray& message) const {
    QByteArray out(64, '\0');
    size_t size = 64;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The digest argument stays null because Ed25519 does its own hashing. It also signs only in
    // one call over the whole message, so there is no update step.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(out.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(context);
    return out;
  }
  // A release file as the signing script writes it: bytes, signature, key id, magic.
  QByteArray signedFile(const QByteArray& bytes) const {
    // The trailer is 64 bytes of signature, 8 of key id and 8 of magic, 80 in all. The key id is
    // the first 8 bytes of the public key's SHA-256, and the signature covers the release bytes
    // alone, not the trailer.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    const QByteArray pub = publicKey();
    SHA256(reinterpret_cast<const unsigned char*>(pub.constData()), 32, digest);
    return bytes + sign(bytes) + QByteArray(reinterpret_cast<const char*>(digest), 8) + "VRLSIG01";
  }
};

// A loopback HTTP server: each path answers 200 with its body, 404 when unknown, or never (stall).
class FeedServer : public QObject {
public:
  QHash<QByteArray, QByteArray> files;
  QSet<QByteArray> stalled;
  // Paths in order of arrival, including stalled and unknown ones, so an empty list means that no
  // full request came in.
  QList<QByteArray> asked;
  FeedServer() {
    // With no port given the system picks a free one. base() reads it back, so it is of use only
    // after this call.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting sockets, so the queue is drained.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(server_.serverPort())); }

private:
  void answer(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // A request may arrive in pieces. Its bytes gather per socket until the blank line that ends
    // the headers.
    if (!buffer.contains("\r\n\r\n")) return;
    // The second word of the request line: "GET /feed/appcast.json HTTP/1.1" gives
    // "/feed/appcast.json". It is a copy, which matters because the next line removes the entry
    // that `buffer` refers to.
    const QByteArray path = buffer.split(' ').value(1);
    pending_.remove(socket);
    asked.append(path);
    // Neither answered nor closed: the client is left waiting until its own timeout.
    if (stalled.contains(path)) return;
    const auto found = files.constFind(path);
    const QByteArray body = found == files.cend() ? QByteArray("missing") : *found;
    socket->write((found == files.cend() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                  QByteArray("Content-Length: ") + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                  body);
    // Closes only after the written bytes have gone out. The disconnected signal then deletes the
    // socket.
    socket->disconnectFromHost();
  }
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
};

struct FeedFixture {
  UpdateTestKey key;
  FeedServer server;
  DefaultsStore defaults;
  QTemporaryDir downloads;

  // Version 0.1.0 is the installed one that the feeds in these tests are measured against. The
  // server must already be listening, which its constructor sees to.
  FeedUpdater::Config config(int timeoutMs = 5000) const {
    FeedUpdater::Config c;
    c.base = server.base();
    c.publicKey = key.publicKey();
    c.currentVersion = QStringLiteral("0.1.0");
    c.downloadsFolder = downloads.path();
    c.transferTimeoutMs = timeoutMs;
    return c;
  }
  // Without a signature the feed is signed with the fixture's key. An empty QByteArray is not the
  // same as none: it is served as a signature file with no bytes.
  void serve(const QByteArray& feed, std::optional<QByteArray> signature = std::nullopt) {
    server.files["/feed/appcast.json"] = feed;
    server.files["/feed/appcast.json.sig"] = signature ? *signature : key.sign(feed);
  }
  static QByteArray feed(const char* version, const char* page = "https://runel.dev/vorel/0.2.0",
                         const char* file = "vorel_0.2.0_amd64.deb") {
    return QByteArray("{\"version\": \"") + version + "\", \"notes\": \"Sharper previews.\", \"page\": \"" + page +
           "\", \"file\": \"" + file + "\"}";
  }
  // A check the user asks for, to its end.
  UpdateCheckResult check(FeedUpdater& updater) {
    // Connected before the check begins, because a check that cannot start reports its result from
    // inside checkForUpdates().
    std::optional<UpdateCheckResult> finished;
    const QMetaObject::Connection connection = QObject::connect(
        &updater, &UpdaterBackend::userCheckFinished, [&](const UpdateCheckResult& result) { finished = result; });
    updater.checkForUpdates();
    // A check that cannot start ends at once.
    if (!finished) {
      // No result yet means that the check is under way, and meanwhile a second one must not be on
      // offer.
      EXPECT_FALSE(updater.canCheckForUpdates());
    }
    EXPECT_TRUE(spinUpdatesUntil([&] { return finished.has_value(); }));
    // The lambda writes to a local of this call, so it must not outlive it. The same updater is
    // often checked again.
    QObject::disconnect(connection);
    EXPECT_TRUE(updater.canCheckForUpdates());
    return finished.value_or(UpdateCheckResult{});
  }
};

using CheckKind = UpdateCheckResult::Kind;

TEST(FeedUpdater, OnlyASignedReadableHigherVersionIsOffered) {
  FeedFixture f;
  FeedUpdater updater(f.defaults, f.config());
  // Where `signature` is nullopt the feed is signed properly, so a failure there comes from the
  // content. The oversized feed, for one, is valid JSON with a valid signature: the closing brace
  // is cut off, 70000 bytes of padding are added, and the brace is put back.
  struct Case {
    const char* name;
    QByteArray feed;
    std::optional<QByteArray> signature;
    CheckKind kind;
  } cases[] = {
      {"higher", FeedFixture::feed("0.2.0"), std::nullopt, CheckKind::available},
      {"higher by a part", FeedFixture::feed("0.1.0.1"), std::nullopt, CheckKind::available},
      {"equal", FeedFixture::feed("0.1.0"), std::nullopt, CheckKind::upToDate},
      {"equal, shorter", FeedFixture::feed("0.1"), std::nullopt, CheckKind::upToDate},
      {"lower", FeedFixture::feed("0.0.9"), std::nullopt, CheckKind::upToDate},
      {"unsigned", FeedFixture::feed("0.2.0"), QByteArray(), CheckKind::failed},
      {"signed by another key", FeedFixture::feed("0.2.0"), UpdateTestKey().sign(FeedFixture::feed("0.2.0")), CheckKind::failed},
      {"signature of another feed", FeedFixture::feed("0.2.0"), f.key.sign(FeedFixture::feed("0.3.0")), CheckKind::failed},
      {"not JSON", "version 0.2.0", std::nullopt, CheckKind::failed},
      {"missing fields", "{\"version\": \"0.2.0\", \"page\": \"https://x.y\"}", std::nullopt, CheckKind::failed},
      {"a number for a version", "{\"version\": 2, \"notes\": \"\", \"page\": \"\", \"file\": \"v.deb\"}", std::nullopt,
       CheckKind::failed},
      {"unparsable version", FeedFixture::feed("0.2.0-beta"), std::nullopt, CheckKind::failed},
      {"a path for a file", FeedFixture::feed("0.2.0", "https://x.y", "../../.bashrc"), std::nullopt, CheckKind::failed},
      {"above 64 KiB", FeedFixture::feed("0.2.0").chopped(1) + ", \"pad\": \"" + QByteArray(70000, 'x') + "\"}",
       std::nullopt, CheckKind::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.serve(c.feed, c.signature);
    const UpdateCheckResult result = f.check(updater);
    EXPECT_EQ(result.kind, c.kind);
    if (c.kind == CheckKind::available) {
      // The feed text opens with 13 characters up to the version's first digit. For "0.2.0" the
      // closing quote is at 18, and 18 - 13 gives the 5 characters to compare.
      EXPECT_EQ(result.entry.version, QString::fromLatin1(c.feed.mid(13, c.feed.indexOf('"', 13) - 13)));
      EXPECT_EQ(result.entry.page, QUrl("https://runel.dev/vorel/0.2.0"));
    }
  }
  // Automatic downloads are off: nothing was fetched or written.
  EXPECT_FALSE(f.server.asked.contains("/feed/vorel_0.2.0_amd64.deb"));
  EXPECT_TRUE(QDir(f.downloads.path()).isEmpty());
}

TEST(FeedUpdater, AnHttpPageIsNeverKept) {
  FeedFixture f;
  FeedUpdater updater(f.defaults, f.config());
  for (const char* page : {"http://runel.dev/vorel", "file:///etc/passwd", "javascript:alert(1)", "not a url"}) {
    SCOPED_TRACE(page);
    f.serve(FeedFixture::feed("0.2.0", page));
    const UpdateCheckResult result = f.check(updater);
    EXPECT_EQ(result.kind, CheckKind::available);
    // A page that is not https costs the offer only its link; the update itself is still
    // available.
    EXPECT_TRUE(result.entry.page.isEmpty());
  }
}

TEST(FeedUpdater, ASilentServerEndsTheCheckWithinTheTimeout) {
  FeedFixture f;
  // Only the feed stalls. Its signature is still served, so the check must not wait for ever on
  // the one missing reply.
  f.server.stalled.insert("/feed/appcast.json");
  f.serve(FeedFixture::feed("0.2.0"));
  FeedUpdater updater(f.defaults, f.config(300));
  QList<bool> flags;
  QObject::connect(&updater, &UpdaterBackend::canCheckForUpdatesChanged, [&](bool canCheck) { flags.append(canCheck); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(f.check(updater).kind, CheckKind::failed);
  // Far above the 300 ms timeout to allow for slow machines, yet below the 10 seconds after which
  // the spin gives up.
  EXPECT_LT(clock.elapsed(), 5000);
  // Exactly one change each way: off when the check starts, on again when it fails.
  EXPECT_EQ(flags, (QList<bool>{false, true}));
}

TEST(FeedUpdater, SwitchesLiveInTheStoreWithTheirDefaults) {
  FeedFixture f;
  FeedUpdater updater(f.defaults, f.config());
  EXPECT_TRUE(updater.automaticallyChecksForUpdates());
  EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
  updater.setAutomaticallyChecksForUpdates(false);
  EXPECT_EQ(f.defaults.object(FeedUpdater::automaticChecksKey()), QVariant(false));
  // A second updater over the same store reads the switch, so the value is not held by the first
  // one alone.
  EXPECT_FALSE(FeedUpdater(f.defaults, f.config()).automaticallyChecksForUpdates());
  // Off: start() asks the server nothing.
  f.serve(FeedFixture::feed("0.2.0"));
  updater.start();
  QCoreApplication::processEvents();
  // Still able to check, so start() did not leave a check running.
  EXPECT_TRUE(updater.canCheckForUpdates());
  EXPECT_TRUE(f.server.asked.isEmpty());
  // Without a key nothing could verify: a check ends at once and asks nobody.
  FeedUpdater::Config keyless = f.config();
  keyless.publicKey.clear();
  FeedUpdater unsigned_(f.defaults, keyless);
  EXPECT_EQ(f.check(unsigned_).kind, CheckKind::failed);
  EXPECT_TRUE(f.server.asked.isEmpty());
}

TEST(FeedUpdater, AnAutomaticDownloadIsKeptOnlyWhenItVerifies) {
  FeedFixture f;
  const QByteArray release = QByteArray("#!/bin/sh\necho installed\n").repeated(100);
  struct Case {
    const char* name;
    QByteArray served;
    bool kept;
  } cases[] = {
      {"signed", f.key.signedFile(release), true},
      {"unsigned", release, false},
      {"signed by another key", UpdateTestKey().signedFile(release), false},
      {"tampered", [&] {
         QByteArray bytes = f.key.signedFile(release);
         // Index 10 is the "e" of "echo", just after the 10 bytes of the first line. The length
         // and trailer stay intact, so only the signature check can tell.
         bytes[10] = 'X';
         return bytes;
       }(), false},
      {"only a trailer", f.key.signedFile(QByteArray()).right(80), false},
  };
  // Downloads are off by default and have to be switched on here. Automatic checks are on by
  // default, which lets start() go ahead.
  f.defaults.set(FeedUpdater::automaticDownloadsKey(), true);
  FeedUpdater updater(f.defaults, f.config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.serve(FeedFixture::feed("0.2.0"));
    f.server.files["/feed/vorel_0.2.0_amd64.deb"] = c.served;
    std::optional<std::pair<QString, bool>> done;
    const QMetaObject::Connection connection = QObject::connect(
        &updater, &FeedUpdater::downloadFinished, [&](const QString& path, bool kept) { done = {path, kept}; });
    updater.start();
    ASSERT_TRUE(spinUpdatesUntil([&] { return done.has_value(); }));
    QObject::disconnect(connection);
    const QString path = QDir(f.downloads.path()).filePath("vorel_0.2.0_amd64.deb");
    // The path is reported for a rejected download too, although no file is there.
    EXPECT_EQ(done->first, path);
    EXPECT_EQ(done->second, c.kept);
    EXPECT_EQ(QFileInfo::exists(path), c.kept);
    if (c.kept) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // The file is kept as it was served, with its trailer still on the end.
      EXPECT_EQ(file.readAll(), c.served);
      // Kept, never made runnable.
      EXPECT_FALSE(QFileInfo(path).isExecutable());
      // The next case expects an empty folder, and a file left here would look like a rejected
      // download that was kept.
      QFile::remove(path);
    }
    // No partial file stays behind.
    EXPECT_TRUE(QDir(f.downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  }
}

TEST(FeedUpdater, VersionsCompareByTheirNumbers) {
  // Parts compare as numbers, so 0.10.0 is above 0.9.9 because 10 > 9, where text order would say
  // the opposite. Absent parts count as zero, which makes 1.0 equal to 1.0.0. An empty part, an
  // empty string, a non-number or a fifth part gives nullopt instead of an order.
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;
  } cases[] = {
      {"0.10.0", "0.9.9", 1}, {"1.0", "1.0.0", 0}, {"0.1.0", "0.2", -1}, {"1..0", "1.0", std::nullopt},
      {"", "1.0", std::nullopt}, {"?", "1.0", std::nullopt}, {"1.0.0.0.0", "1.0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FeedUpdater::compareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
}

}  // namespace
