// Open requests end to end: files at launch, from a running shell's table, and from a second
// `vorel` process over the per-user socket (Xvfb in make test).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "core/shell/finder_file_open.h"
#include "core/shell/recent_projects.h"
#include "core/workspace/workspace.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/shell/open_request_server.h"
#include "ui/shell/shell_windows.h"
#include "ui/shell/vorel_app.h"
#include "ui/window/project_window_view.h"

namespace open_request_test {

// A canonical project folder holding the given source files.
struct Folder {
  // dir must stay declared before path: members are initialised in declaration order, and path is
  // computed from dir. The folder is removed with this object, so URLs taken from it point at real
  // files only while it lives.
  QTemporaryDir dir;
  QString path;
  // canonicalPath resolves symlinks, so the exact comparisons of folders and URLs in the tests
  // hold even where the temporary directory is reached through a link.
  explicit Folder(const QStringList& files) : path(QDir(dir.path()).canonicalPath()) {
    for (const QString& name : files) {
      QFile file(path + "/" + name);
      // Each file gets its own name as a heading, so "a.rnl" holds "= a.rnl" and a newline. A file
      // that can't be created is skipped without an error and shows up later as a failed check.
      if (file.open(QIODevice::WriteOnly)) file.write("= " + name.toUtf8() + "\n");
    }
  }
  QUrl url() const { return QUrl::fromLocalFile(path); }
  QUrl file(const QString& name) const { return QUrl::fromLocalFile(path + "/" + name); }
};

// The folder's window, which opens on the event loop's next turn.
ProjectWindow* windowOf(const VorelApp& app, const QString& folder) {
  // The condition assigns window on every poll, so the wait's own result can be dropped: after 3
  // seconds without a window the function returns null, and the caller has to check it.
  ProjectWindow* window = nullptr;
  (void)QTest::qWaitFor([&] { return (window = app.projectWindow(folder)) != nullptr; }, 3000);
  return window;
}

// A null window gives false, so the result of windowOf can be passed straight in. The selection is
// polled because it may arrive some turns of the event loop after the window itself.
bool selects(ProjectWindow* window, const QUrl& file) {
  return window && QTest::qWaitFor([&] { return window->view().workspace().selectedFileURL() == file; }, 3000);
}

// These tables belong to the process and not to a VorelApp, so requests and recent folders left by
// one test would otherwise be seen by the next.
void resetTables() {
  pendingFinderURLs().clear();
  pendingFileOpens().clear();
  // The list is copied first because the loop removes entries from the store it was read from.
  const QList<QUrl> recent = RecentProjects::shared().urls();
  for (const QUrl& url : recent) RecentProjects::shared().remove(url);
}

// Only the runtime directory is replaced; the rest of the environment, such as the display, is
// inherited. A child started with it puts its socket under the given folder, apart from that of
// this process.
QProcessEnvironment childEnvironment(const QString& runtime) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime);
  return environment;
}

// The slots run one after another in one process under one QApplication. Those that need windows
// build their own VorelApp, so window counts start from zero in each.
class OpenRequestTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest calls init before every test slot, also after one that failed halfway.
  void init() { resetTables(); }

  void aFileGivenAtLaunchOpensOnceTheWelcomeWindowShows() {
    NoPanels panels;
    VorelApp app(panels);
    Folder folder({"main.rnl", "a.rnl"});
    // With no window open yet there is nothing to handle the request, so it stays in
    // pendingFinderURLs until the welcome window shows.
    openFinderURLs({folder.file("a.rnl")});
    QCOMPARE(app.windows().size(), 0);
    QCOMPARE(pendingFinderURLs().size(), 1);
    QMainWindow* welcome = app.openWindow("welcome");
    QVERIFY(welcome->isVisible());
    ProjectWindow* project = windowOf(app, folder.path);
    // The welcome window stays open beside the project's, which makes two.
    QCOMPARE(app.windows().size(), 2);
    QVERIFY(project);
    QVERIFY(selects(project, folder.file("a.rnl")));
    // Both tables must be drained: an entry left behind would open or select the file a second
    // time.
    QVERIFY(pendingFinderURLs().isEmpty());
    QVERIFY(pendingFileOpens().isEmpty());
  }

  void filesOfOneFolderShareAWindowAndTwoFoldersGetTwo() {
    NoPanels panels;
    VorelApp app(panels);
    app.openWindow("welcome");
    Folder one({"a.rnl", "b.rnl"}), two({"c.rnl"});
    openFinderURLs({one.file("a.rnl"), one.file("b.rnl")});
    // Both files go to the same window, and the last one named ends up selected.
    QVERIFY(selects(windowOf(app, one.path), one.file("b.rnl")));
    // A wrongly opened second window would come on a later turn of the event loop, so the count is
    // taken only after giving it time to appear.
    QTest::qWait(50);
    QCOMPARE(app.windows().size(), 2);
    // The first folder already has its window, so this request adds just one: welcome, one and two
    // make three.
    openFinderURLs({one.file("a.rnl"), two.file("c.rnl")});
    QVERIFY(selects(windowOf(app, two.path), two.file("c.rnl")));
    QCOMPARE(app.windows().size(), 3);
    // The newest folder comes first, and each folder is listed once although files of the first
    // were requested twice.
    QCOMPARE(RecentProjects::shared().urls().mid(0, 2), (QList<QUrl>{two.url(), one.url()}));
  }

  void onlySourceFilesOpenAnything() {
    NoPanels panels;
    VorelApp app(panels);
    app.openWindow("welcome");
    Folder folder({"MAIN.RNL", "paper.pdf"});
    // A folder, a file with another suffix and a URL that isn't local: each must be passed over
    // without opening a window, entering the recent list or leaving a pending file.
    openFinderURLs({folder.url(), folder.file("paper.pdf"), QUrl("https://host/a.rnl")});
    QTest::qWait(50);
    QCOMPARE(app.windows().size(), 1);
    QVERIFY(RecentProjects::shared().urls().isEmpty());
    QVERIFY(pendingFileOpens().isEmpty());
    // The suffix is matched without regard to case, so this is a source file although it ends in
    // capitals.
    openFinderURLs({folder.file("MAIN.RNL")});
    QVERIFY(selects(windowOf(app, folder.path), folder.file("MAIN.RNL")));
  }

  void anOpenWindowIsRaisedAndItsFileWaitsForTheNextWindow() {
    NoPanels panels;
    VorelApp app(panels);
    app.openWindow("welcome");
    Folder folder({"main.rnl", "other.rnl"});
    ProjectWindow* first = app.openProject(folder.path);
    // Waiting for main.rnl to be selected first makes sure that a later change of selection could
    // only come from the request.
    QVERIFY(selects(first, folder.file("main.rnl")));
    openFinderURLs({folder.file("other.rnl")});
    QTest::qWait(50);
    QCOMPARE(app.windows().size(), 2);
    QCOMPARE(app.projectWindow(folder.path), first);
    // The open window keeps its own selection; the requested file is parked in pendingFileOpens
    // under the folder's URL instead.
    QCOMPARE(first->view().workspace().selectedFileURL(), folder.file("main.rnl"));
    QCOMPARE(pendingFileOpens().value(folder.url()), folder.file("other.rnl"));
    // The pointer turns null when the window is really deleted, which may be later than close()
    // returns. The test waits for that, so the next request can't find the old window.
    QPointer<ProjectWindow> closing(first);
    first->close();
    QVERIFY(QTest::qWaitFor([&] { return !closing; }));
    // Every window closed: a request still opens at once.
    app.windows().front()->close();
    // No window at all is left here, unlike at launch, where the request had to wait for the
    // welcome window to show.
    QVERIFY(QTest::qWaitFor([&] { return app.windows().isEmpty(); }));
    openFinderURLs({folder.file("other.rnl")});
    QVERIFY(selects(windowOf(app, folder.path), folder.file("other.rnl")));
    QVERIFY(pendingFileOpens().isEmpty());
  }

  void aSecondProcessHandsItsFileToTheRunningOne() {
    NoPanels panels;
    VorelApp app(panels);
    app.openWindow("welcome");
    // The callback runs in this process on its event loop and takes the same route as files given
    // at launch: paths become local URLs and go to openFinderURLs.
    OpenRequestServer server([](const QStringList& paths) {
      QList<QUrl> urls;
      for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
      openFinderURLs(urls);
    });
    QVERIFY(server.listen());
    Folder folder({"b.rnl"});
    QProcess second;
    // The child gets a bare "b.rnl" and must resolve it against its own working directory, since
    // the server refuses relative paths.
    second.setWorkingDirectory(folder.path);
    QElapsedTimer clock;
    clock.start();
    second.start(VOREL_BINARY, {"b.rnl"});
    // waitForFinished would block this thread without running its event loop, and the server that
    // must answer the child lives on that loop. Hence the polling with qWaitFor.
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 5000));
    // The hand-over itself must take under a second; the 5 seconds above only bound a child that
    // hangs.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(selects(windowOf(app, folder.path), folder.file("b.rnl")));

    // Too many files: refused whole by the sender itself.
    QStringList many;
    // The paths run from /f0.rnl to /f1000.rnl, 1001 in all. They need not exist, as the count
    // alone is refused.
    for (int i = 0; i < 1001; ++i) many.append(QString("/f%1.rnl").arg(i));
    QProcess flood;
    flood.start(VOREL_BINARY, many);
    // Blocking is fine here: the sender refuses by itself and needs no answer from the server in
    // this process.
    QVERIFY(flood.waitForFinished(5000));
    QCOMPARE(flood.exitCode(), 1);
    // One message for the whole request, not one for each file.
    QCOMPARE(flood.readAllStandardError().count("Vorel: "), 1);
  }

  void badPeersAreRefusedOrDropped() {
    NoPanels panels;
    VorelApp app(panels);
    app.openWindow("welcome");
    int requests = 0;
    OpenRequestServer server([&](const QStringList&) { ++requests; });
    QTemporaryDir runtime;
    // An explicit name in a temporary folder keeps these peers off the per-user socket.
    const QString name = runtime.filePath("vorel-test");
    QVERIFY(server.listen(name));
    // Each case is one connection that writes its bytes once and then waits to be disconnected.
    // The oversized one sends 70000 bytes against a limit of 65536; the stall sends a beginning
    // that is never completed.
    struct Case {
      const char* name;
      QByteArray bytes;
      bool answered;  // refused with a reason; else dropped without one
    } cases[] = {
        {"garbage", "\x01\x02 nope\n", true},
        {"a relative path", "[\"b.rnl\"]\n", true},
        {"more after the request", "[\"/b.rnl\"]\n[]\n", true},
        {"above 64 KiB", QByteArray(70000, '['), true},
        {"a stall", "[\"/b.rnl\"", false},
    };
    for (const Case& c : cases) {
      QLocalSocket peer;
      peer.connectToServer(name);
      QVERIFY2(peer.waitForConnected(1000), c.name);
      peer.write(c.bytes);
      QElapsedTimer clock;
      clock.start();
      // The 4 seconds must stay above the server's dropAfterMs, or the stalled peer would fail
      // here before it is dropped.
      QVERIFY2(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 4000), c.name);
      const QByteArray reply = peer.readAll();
      // Comparing the two booleans checks both directions: a refused peer must get a reason, and a
      // dropped one must not.
      QVERIFY2(reply.startsWith("refused ") == c.answered, c.name);
      // The clock starts after the write, so the server may have begun its own count a little
      // earlier; the 100 ms allow for that.
      if (!c.answered) QVERIFY2(clock.elapsed() >= OpenRequestServer::dropAfterMs - 100, c.name);
    }
    QCOMPARE(requests, 0);
    QCOMPARE(app.windows().size(), 1);
  }

  void aKilledInstanceDoesNotBlockTheNextStart() {
    Folder folder({"a.rnl"});
    QTemporaryDir runtime;
    // Owner-only access, as a user's runtime directory is expected to have.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The children use another runtime directory than this process, so only the last part of the
    // socket's path is kept and placed in theirs: "/x/y" would give "y" there.
    const QString name = runtime.filePath(OpenRequestServer::serverName().section('/', -1));
    QProcess first;
    first.setProcessEnvironment(childEnvironment(runtime.path()));
    first.start(VOREL_BINARY, {folder.file("a.rnl").toLocalFile()});
    // The socket file appears once the first instance listens; killing it earlier would leave
    // nothing behind to test.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(name); }, 10000));
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(QFile::exists(name));  // the name is left behind
    QProcess next;
    next.setProcessEnvironment(childEnvironment(runtime.path()));
    next.start(VOREL_BINARY, {folder.file("a.rnl").toLocalFile()});
    // It becomes the instance: it keeps running and answers the next request.
    QString error;
    // Sending is retried because the new instance needs time to start, and until it listens the
    // leftover file has nobody behind it. A delivered result therefore proves a live listener on
    // the old name.
    QVERIFY(QTest::qWaitFor([&] { return sendOpenRequest({folder.file("a.rnl").toLocalFile()}, &error, name) ==
                                         OpenRequestResult::delivered; },
                            10000));
    // A process that had merely handed its file over would have exited by now.
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    QVERIFY(next.waitForFinished(5000));
  }
};

}  // namespace open_request_test

// The isolation is set up before QApplication is built, so nothing the application reads on
// construction comes before it. qExec returns the number of failed tests, which is 0 on success.
VOREL_WIDGET_TEST(open_request_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  open_request_test::OpenRequestTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "open_request_test.moc"
