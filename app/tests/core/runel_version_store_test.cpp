// The older-compiler store against a server of its own on 127.0.0.1, which serves files, answers
// 404, redirects, lies about lengths and stalls; the bridge's register and unregister calls are
// recorded through the bridge table, and a throwaway key signs what the server hands out.
#include "core/compile/runel_version_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "signing_key.h"
#include "temp_folder.h"

namespace runel_version_store_test {

using vorel_test::SigningKey;
using vorel_test::TempFolder;

// Whole HTTP/1.1 answers by request path; a path it does not know gets 404. A stalled route sends
// its answer's head and then nothing, keeping the connection open.
class CompilerServer : public QObject {
public:
  // The answer is a complete response with status line and headers, so a test can send a wrong
  // length or a redirect just as easily as a good file.
  struct Route {
    QByteArray answer;
    bool stall = false;
  };

  CompilerServer() {
    // No port is named, so the system picks a free one; base() asks for it afterwards.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Nothing deletes a socket before this object goes, so its address stays a unique key in
        // buffers_.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      }
    });
  }

  QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

  // The length is taken from the body, so it is right by construction; tests that need a wrong one
  // write their own headers.
  static QByteArray ok(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  // Serving the same name again replaces the earlier route.
  void serve(const QString& name, const QByteArray& body) { routes_["/" + name] = {ok(body)}; }
  void route(const QString& name, Route route) { routes_["/" + name] = std::move(route); }

  QStringList requests;

private:
  // Runs each time bytes arrive. A request may come in pieces, so they are collected per socket,
  // and nothing is answered until the blank line that ends the headers is there.
  void answer(QTcpSocket* socket) {
    QByteArray& pending = buffers_[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    // The request line reads "GET /name HTTP/1.1", so the part at index 1 is the path, with its
    // leading slash. serve and route add the same slash to their keys.
    const QList<QByteArray> line = pending.left(pending.indexOf("\r\n")).split(' ');
    pending.clear();
    const QString path = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
    // Noted before the lookup, so paths that get a 404 are listed too.
    requests.append(path);
    const auto found = routes_.constFind(path);
    if (found == routes_.constEnd()) {
      socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
      socket->disconnectFromHost();
      return;
    }
    if (found->stall) {
      // The + 4 keeps the blank line, so the client sees a finished head and waits for a body.
      // There is no disconnect, which leaves it to the client's timeout to end the transfer.
      socket->write(found->answer.left(found->answer.indexOf("\r\n\r\n") + 4));
      return;
    }
    socket->write(found->answer);
    // The close happens after the written bytes have gone out, so the body isn't cut off.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QMap<QString, Route> routes_;
  QMap<QTcpSocket*, QByteArray> buffers_;
};

// The bridge's older-compiler entries, recorded in call order and passed on to the real bridge
// when asked; `onUnregister` runs inside the call, to look at the world as the bridge sees it.
struct RecordingBridge {
  // Static because the bridge calls plain functions. The constructor clears all three, so a test
  // has to set onUnregister or passThrough after its Fixture exists.
  static inline QStringList calls;
  static inline std::function<void()> onUnregister;
  static inline bool passThrough = false;

  static void registerVersion(uint32_t version, const char* path) noexcept {
    calls.append(QStringLiteral("register %1 %2").arg(version).arg(QString::fromUtf8(path)));
    if (passThrough) BridgeApi::real().registerCompatVersion(version, path);
  }
  static void unregisterVersion(uint32_t version) noexcept {
    calls.append(QStringLiteral("unregister %1").arg(version));
    // The call is noted first, then the hook runs and the real bridge comes last, so the hook sees
    // the state before the version is really unregistered.
    if (onUnregister) onUnregister();
    if (passThrough) BridgeApi::real().unregisterCompatVersion(version);
  }

  RecordingBridge() {
    calls.clear();
    onUnregister = nullptr;
    passThrough = false;
    api = BridgeApi::real();
    api.registerCompatVersion = &registerVersion;
    api.unregisterCompatVersion = &unregisterVersion;
    previous = BridgeApi::install(&api);
  }
  ~RecordingBridge() {
    BridgeApi::install(previous);
    // The hook captures a test's locals by reference, so it must not outlive the test.
    onUnregister = nullptr;
  }

  BridgeApi api;
  const BridgeApi* previous;
};

// The server and the store run on this thread's event loop, so waiting means processing events
// here; a sleep would stall both. The condition is tested first, so one that already holds returns
// true without any event being handled.
bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Hidden entries are included, so a leftover partial file shows up whatever its name. A folder
// that doesn't exist gives an empty list, the same as an empty one.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that can't be opened reads as empty, so comparing with expected content also fails when
// the file is missing.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file names for v0_14, v0_13 and v0_12, used both as paths on the server and as names in the
// install folder. The bridge knows these versions by the numbers 1, 2 and 3.
const QString v14 = QStringLiteral("librunel_compat_0.14.2.so");
const QString v13 = QStringLiteral("librunel_compat_0.13.1.so");
const QString v12 = QStringLiteral("librunel_compat_0.12.0.so");

// Members are built in this order: home supplies the path for defaults, and settings reads
// defaults. A store declared after the fixture is destroyed before it, while the recording bridge
// is still installed and the server still exists.
struct Fixture {
  TempFolder home;
  DefaultsStore defaults{home.path("defaults.json")};
  AppSettings settings{defaults};
  SigningKey key;
  CompilerServer server;
  RecordingBridge bridge;
  // Just a path at this point. The constructor creates the temporary folder but not this one.
  QString folder = home.path("runel-compilers");
  QString temp = home.path("tmp");

  Fixture() { QDir().mkpath(temp); }

  RunelVersionStore::Config config() const {
    RunelVersionStore::Config c;
    c.folder = folder;
    // Asked for on each call, because the port is known only once the server listens.
    c.downloadBaseURL = server.base();
    c.signingKeyHex = key.publicKeyHex();
    c.tempFolder = temp;
    c.transferTimeoutMs = 2000;
    return c;
  }
  // Writes straight into the install folder, as if from an earlier run. A store looks for such
  // files when it is constructed, so this has to come first.
  void install(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(folder);
    home.write("runel-compilers/" + name, bytes);
  }
  // Starts a download and waits for its end.
  static void download(RunelVersionStore& store, RunelVersion version) {
    // The flag is captured by reference and set when the download ends, whether it succeeded or
    // not. A failed ASSERT leaves just this helper, so the calling test goes on and checks the
    // outcome itself.
    bool ended = false;
    store.download(version, [&] { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
  }
};

TEST(RunelVersionStore, TheBuiltInCompilerNeedsNothing) {
  Fixture f;
  RunelVersionStore store(f.settings, f.config());
  EXPECT_EQ(entries(f.folder), QStringList());
  EXPECT_TRUE(store.isAvailable(RunelVersion::latest));
  EXPECT_FALSE(store.isAvailable(RunelVersion::v0_14));
  int published = 0;
  QObject::connect(&store, &CompilerVersionStore::changed, [&] { ++published; });
  bool ended = false;
  // The callback runs inside the call: no events are processed before the check on the next line.
  // No change is published and no request sent.
  store.download(RunelVersion::latest, [&] { ended = true; });
  EXPECT_TRUE(ended);
  EXPECT_EQ(published, 0);
  EXPECT_TRUE(f.server.requests.isEmpty());
}

TEST(RunelVersionStore, ASecondRequestForARunningDownloadStartsNothing) {
  Fixture f;
  f.server.route(v14, {CompilerServer::ok("slow"), true});
  RunelVersionStore store(f.settings, f.config());
  store.download(RunelVersion::v0_14);
  // The stalled request has to reach the server before the next download starts, which fixes the
  // order of the two paths compared at the end.
  ASSERT_TRUE(waitFor([&] { return f.server.requests.size() == 1; }));
  Fixture::download(store, RunelVersion::v0_13);  // 404: leaves a message
  const std::optional<QString> message = store.lastError();
  ASSERT_TRUE(message);
  bool ended = false;
  store.download(RunelVersion::v0_14, [&] { ended = true; });
  // The refused request still gets its callback, at once, so a caller waiting for it doesn't hang.
  // The message of the other version's failure stays, whereas a download that really starts clears
  // it.
  EXPECT_TRUE(ended);
  EXPECT_EQ(store.lastError(), message);
  EXPECT_TRUE(store.isInProgress(RunelVersion::v0_14));
  // Gives a wrongly started second request a chance to show up before the list is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.server.requests, QStringList({"/" + v14, "/" + v13}));
}

// No route is set, so the server answers 404. Afterwards neither folder holds a file and the
// bridge hasn't been called.
TEST(RunelVersionStore, AMissingFileIsTheServersFailure) {
  Fixture f;
  RunelVersionStore store(f.settings, f.config());
  Fixture::download(store, RunelVersion::v0_14);
  EXPECT_EQ(store.lastError(), QStringLiteral("Couldn't download Runel 0.14.2: the server didn't return the file"));
  EXPECT_EQ(entries(f.folder), QStringList());
  EXPECT_EQ(entries(f.temp), QStringList());
  EXPECT_FALSE(store.isInProgress(RunelVersion::v0_14));
  EXPECT_FALSE(store.progress(RunelVersion::v0_14));
  EXPECT_TRUE(f.bridge.calls.isEmpty());
}

TEST(RunelVersionStore, AFileThatFailsTheCheckIsNeverInstalled) {
  const SigningKey stranger;
  const QByteArray installed = QByteArray("installed 0.14 library");
  // A good file is already installed in each case, so the test also shows that a failed download
  // leaves the old library as it was.
  const struct {
    const char* name;
    bool strangersKey;
    bool builtInKey;
    const char* ending;
  } cases[] = {
      {"unsigned", false, true, "the downloaded file isn't code-signed"},
      {"another key", true, true, "the downloaded file isn't signed by Vorel"},
      {"no built-in key", false, false, "an internal error occurred"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.install(v14, f.key.sign(installed));
    const QByteArray body("new 0.14 library");
    f.server.serve(v14, std::strcmp(c.name, "unsigned") == 0 ? body : (c.strangersKey ? stranger : f.key).sign(body));
    RunelVersionStore::Config config = f.config();
    if (!c.builtInKey) config.signingKeyHex.clear();
    RunelVersionStore store(f.settings, config);
    // Constructing the store may already have registered the installed file; clearing the list
    // leaves just what the download does.
    f.bridge.calls.clear();
    Fixture::download(store, RunelVersion::v0_14);
    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->startsWith("Couldn't download Runel 0.14.2: ")) << store.lastError()->toStdString();
    EXPECT_TRUE(store.lastError()->endsWith(QString::fromUtf8(c.ending))) << store.lastError()->toStdString();
    EXPECT_EQ(entries(f.temp), QStringList());
    EXPECT_EQ(entries(f.folder), QStringList({v14}));
    // The expected content is made by signing the same bytes again, which relies on the key giving
    // the same signature each time.
    EXPECT_EQ(readAll(f.folder + "/" + v14), f.key.sign(installed));
    EXPECT_TRUE(f.bridge.calls.isEmpty());
  }
}

TEST(RunelVersionStore, ASignedFileIsInstalledThenRegisteredAndTwoCanDownloadAtOnce) {
  Fixture f;
  // 3 << 20 is 3,145,728 bytes, against a handful for the other library, so the two transfers
  // differ greatly in length.
  const QByteArray library13 = f.key.sign(QByteArray(3 << 20, '3'));
  const QByteArray library12 = f.key.sign(QByteArray("0.12 library"));
  f.server.serve(v13, library13);
  f.server.serve(v12, library12);
  RunelVersionStore store(f.settings, f.config());
  QList<double> fractions;
  QStringList events;
  QObject::connect(&store, &CompilerVersionStore::progressChanged, [&] {
    // progress is empty when no download of that version runs, so signals sent for the other
    // version or after the end add nothing.
    if (std::optional<double> fraction = store.progress(RunelVersion::v0_13)) fractions.append(*fraction);
  });
  QObject::connect(&store, &CompilerVersionStore::downloadedChanged, [&] {
    // The signal doesn't say which version changed, hence the question to the store and the guard
    // against a second entry.
    if (store.isDownloaded(RunelVersion::v0_13) && !events.contains("downloaded")) events.append("downloaded");
  });
  QObject::connect(&store, &CompilerVersionStore::inProgressChanged, [&] {
    // Not being in progress is also true before the transfer begins; a first fraction must have
    // been seen for it to mean finished.
    if (!store.isInProgress(RunelVersion::v0_13) && !fractions.isEmpty() && !events.contains("finished"))
      events.append("finished");
  });

  int ended = 0;
  store.download(RunelVersion::v0_13, [&] { ++ended; });
  store.download(RunelVersion::v0_12, [&] { ++ended; });
  // Checked before any event is processed, so both downloads are known to be running side by side.
  EXPECT_TRUE(store.isInProgress(RunelVersion::v0_13));
  EXPECT_TRUE(store.isInProgress(RunelVersion::v0_12));
  ASSERT_TRUE(waitFor([&] { return ended == 2; }));

  EXPECT_EQ(store.lastError(), std::nullopt);
  ASSERT_FALSE(fractions.isEmpty());
  // Progress starts at exactly 0 and must not go back; that it reaches 1 is not required.
  EXPECT_EQ(fractions.front(), 0.0);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_GT(fractions.back(), 0.0);
  // The version counts as downloaded before it stops being in progress, so there is no moment at
  // which an observer sees it as neither.
  EXPECT_EQ(events, QStringList({"downloaded", "finished"}));
  // The store lists the newer version first, while the folder listing below is sorted by name and
  // has 0.12 first.
  EXPECT_EQ(store.downloaded(), QList<RunelVersion>({RunelVersion::v0_13, RunelVersion::v0_12}));
  EXPECT_FALSE(store.progress(RunelVersion::v0_13));
  EXPECT_EQ(readAll(f.folder + "/" + v13), library13);
  EXPECT_EQ(readAll(f.folder + "/" + v12), library12);
  EXPECT_EQ(entries(f.folder), QStringList({v12, v13}));
  EXPECT_EQ(entries(f.temp), QStringList());
  // Either download may end first, so the calls are sorted before they are compared.
  QStringList registered = f.bridge.calls;
  registered.sort();
  EXPECT_EQ(registered, QStringList({"register 2 " + f.folder + "/" + v13, "register 3 " + f.folder + "/" + v12}));
}

TEST(RunelVersionStore, BadTransfersEndInAMessageAndInstallNothing) {
  Fixture f;
  // 4096 bytes plus the signature, well below the limit of 65536 set further down, so a refusal in
  // the other cases isn't about size.
  const QByteArray signed_ = f.key.sign(QByteArray(4096, 'x'));
  // The oversized body has 70000 bytes against a limit of 65536. With a length of 4000 the client
  // stops reading inside the 4096 content bytes and loses the signature behind them, so the file
  // counts as unsigned. With 9000 the server closes before enough has come, which is a network
  // error.
  const struct {
    const char* name;
    CompilerServer::Route route;
    const char* ending;  // the network's own words for a transfer that broke off
  } cases[] = {
      // Without a length the body runs until the server closes: the count of bytes read stops it.
      {"body over the limit", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + f.key.sign(QByteArray(70000, 'x'))},
       "the file is too large"},
      {"length over the limit", {"HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n" + signed_},
       "the file is too large"},
      {"length longer than the body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 9000\r\nConnection: close\r\n\r\n" + signed_}, "Connection closed"},
      {"length shorter than the body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 4000\r\nConnection: close\r\n\r\n" + signed_},
       "the downloaded file isn't code-signed"},
      {"redirect to http", {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/x\r\nContent-Length: 0\r\n\r\n"},
       "the server redirected to an address that isn't secure"},
      {"empty file", {CompilerServer::ok(QByteArray())}, "the downloaded file isn't code-signed"},
      {"only a trailer", {CompilerServer::ok(f.key.sign(QByteArray()))}, "the downloaded file isn't code-signed"},
      {"stall after the head", {CompilerServer::ok(signed_), true}, "Operation canceled"},
  };
  RunelVersionStore::Config config = f.config();
  config.maxBytes = 65536;
  // Short, because the stalled case really waits this long.
  config.transferTimeoutMs = 300;
  // One store serves all cases, so each failure has to replace the message of the one before and
  // leave the store ready for another try.
  RunelVersionStore store(f.settings, config);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.server.route(v14, c.route);
    Fixture::download(store, RunelVersion::v0_14);  // a stall too ends, by the transfer timeout
    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->startsWith("Couldn't download Runel 0.14.2: ")) << store.lastError()->toStdString();
    EXPECT_TRUE(store.lastError()->endsWith(QString::fromUtf8(c.ending))) << store.lastError()->toStdString();
    EXPECT_FALSE(store.isDownloaded(RunelVersion::v0_14));
    EXPECT_EQ(entries(f.folder), QStringList());
    EXPECT_EQ(entries(f.temp), QStringList());
  }
  // Checked once after the loop: no case may have registered a file.
  EXPECT_TRUE(f.bridge.calls.isEmpty());
}

TEST(RunelVersionStore, StartUpRegistersOnlyCheckedFilesAndRepairsTheSelection) {
  Fixture f;
  f.install(v14, f.key.sign("0.14 library"));
  QByteArray tampered = f.key.sign("0.13 library");
  // One byte changes after signing, so the signature no longer fits the content.
  tampered[2] = 'X';
  f.install(v13, tampered);
  // The stored selection has to be written before the second AppSettings is built below, which
  // reads it; the fixture's own settings already exist by now.
  f.defaults.set(QStringLiteral("settings.runelVersion"), QStringLiteral("v0_12"));
  AppSettings settings(f.defaults);
  ASSERT_EQ(settings.runelVersion(), RunelVersion::v0_12);
  RunelVersionStore store(settings, f.config());
  // The altered 0.13 file is neither listed nor registered, and 0.12 has no file at all.
  EXPECT_EQ(store.downloaded(), QList<RunelVersion>({RunelVersion::v0_14}));
  EXPECT_EQ(f.bridge.calls, QStringList({"register 1 " + f.folder + "/" + v14}));
  // The selected 0.12 can't be used, so the selection falls back to the built-in compiler, in
  // memory and in the stored defaults.
  EXPECT_EQ(settings.runelVersion(), RunelVersion::latest);
  EXPECT_EQ(f.defaults.string(QStringLiteral("settings.runelVersion")), QStringLiteral("latest"));
  // A checked older version that is selected stays selected.
  settings.setRunelVersion(RunelVersion::v0_14);
  // A second store repeats the start-up check on the same folder, this time with a usable
  // selection.
  RunelVersionStore again(settings, f.config());
  EXPECT_EQ(settings.runelVersion(), RunelVersion::v0_14);
}

TEST(RunelVersionStore, DeletingUnregistersFirstAndKeepsTheLastError) {
  Fixture f;
  const QString path = f.folder + "/" + v14;
  f.install(v14, f.key.sign("0.14 library"));
  RunelVersionStore store(f.settings, f.config());
  Fixture::download(store, RunelVersion::v0_13);  // 404
  const std::optional<QString> message = store.lastError();
  ASSERT_TRUE(message);
  f.bridge.calls.clear();
  QStringList order;
  // Notes whether the file still exists at the moment of the call, which gives the order of
  // unregistering, removing and publishing.
  RecordingBridge::onUnregister = [&] { order.append(QFile::exists(path) ? "unregister, file there" : "unregister"); };
  QObject::connect(&store, &CompilerVersionStore::downloadedChanged,
                   [&] { order.append(QFile::exists(path) ? "downloaded, file there" : "downloaded"); });
  store.delete_(RunelVersion::v0_14);
  // The bridge lets go of the library while the file is still there, and observers hear of the
  // change after it has gone.
  EXPECT_EQ(order, QStringList({"unregister, file there", "downloaded"}));
  EXPECT_EQ(f.bridge.calls, QStringList({"unregister 1"}));
  EXPECT_FALSE(store.isDownloaded(RunelVersion::v0_14));
  EXPECT_EQ(store.lastError(), message);
  // The built-in compiler has no file to delete, so the list of calls stays as it was.
  store.delete_(RunelVersion::latest);
  EXPECT_EQ(f.bridge.calls, QStringList({"unregister 1"}));
  // The stalled route keeps this download from ending, so the empty error below comes from
  // starting it and not from a success.
  f.server.route(v14, {CompilerServer::ok("x"), true});
  store.download(RunelVersion::v0_14);
  EXPECT_EQ(store.lastError(), std::nullopt);
}

TEST(RunelVersionStore, OnlyHttpsOrThisMachineIsAskedForFiles) {
  // Addresses that are refused end in the internal error without a request. Plain http is accepted
  // for localhost; that attempt gets as far as the network and fails with a different message.
  const struct {
    const char* base;
    bool asks;
  } cases[] = {
      {"http://example.org", false},
      {"ftp://127.0.0.1", false},
      {"", false},
      {"http://localhost:1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    Fixture f;
    RunelVersionStore::Config config = f.config();
    config.downloadBaseURL = QUrl(QString::fromUtf8(c.base));
    RunelVersionStore store(f.settings, config);
    Fixture::download(store, RunelVersion::v0_14);
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(store.lastError()->endsWith("an internal error occurred"), !c.asks) << store.lastError()->toStdString();
  }
}

TEST(RunelVersionStore, TheEnvironmentNamesAnotherServer) {
  // Set just around the one call that reads it, so the fixtures of other tests aren't affected.
  qputenv("VOREL_COMPILERS_URL", "http://127.0.0.1:8123");
  const RunelVersionStore::Config config = RunelVersionStore::standardConfig();
  qunsetenv("VOREL_COMPILERS_URL");
  EXPECT_EQ(config.downloadBaseURL, QUrl("http://127.0.0.1:8123"));
  EXPECT_TRUE(config.folder.endsWith("/Vorel/runel-compilers")) << config.folder.toStdString();
  EXPECT_EQ(RunelVersionStore::libraryFileName(RunelVersion::v0_11), QStringLiteral("librunel_compat_0.11.1.so"));
  // The built-in version has no library file, so its name is empty.
  EXPECT_EQ(RunelVersionStore::libraryFileName(RunelVersion::latest), QString());
}

// The bridge's stand-in library, signed and served, then compiled with as version 1.
TEST(RunelVersionStore, ADownloadedLibraryAnswersTheNextCompile) {
  Fixture f;
  QFile stub(QStringLiteral(RUNEL_COMPAT_STUB));
  ASSERT_TRUE(stub.open(QIODevice::ReadOnly));
  f.server.serve(v14, f.key.sign(stub.readAll()));
  // Comes after the fixture, whose recording bridge resets the flag, and before the download,
  // whose register call has to reach the real bridge this time.
  RecordingBridge::passThrough = true;
  RunelVersionStore store(f.settings, f.config());
  Fixture::download(store, RunelVersion::v0_14);
  ASSERT_EQ(store.lastError(), std::nullopt);
  ASSERT_TRUE(store.isAvailable(RunelVersion::v0_14));

  f.home.write("project/main.rnl", "= Hello");
  // Turns the path into the bytes the file system uses, since the bridge takes a plain C string.
  const QByteArray root = QFile::encodeName(f.home.path("project"));
  size_t length = 0;
  // The 1 is the number under which 0.14 was registered, so the compile goes to the downloaded
  // library. The call writes the size of the returned buffer to length.
  uint8_t* pdf = BridgeApi::real().compileToPdfInProject(root.constData(), "main.rnl", "= Hello", nullptr, nullptr, 1,
                                                         &length);
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pdf), qsizetype(length)), QByteArray("%PDF-stub"));
  // The buffer belongs to the bridge and goes back through its own release entry; the comparison
  // above has already copied the bytes.
  BridgeApi::real().freePdfBuffer(pdf);
  // Passed through as well, so the real bridge forgets the library before its file and the
  // temporary folder go away.
  store.delete_(RunelVersion::v0_14);
  EXPECT_EQ(entries(f.folder), QStringList());
}

}  // namespace runel_version_store_test
