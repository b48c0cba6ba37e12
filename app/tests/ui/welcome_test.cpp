// The welcome window and the "What's New" window that opens beside it (Xvfb in make test).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "activate_window.h"
#include "core/settings/defaults_store.h"
#include "core/shell/recent_projects.h"
#include "core/shell/release_notes.h"
#include "core/workspace/workspace.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/shell/release_notes_window.h"
#include "ui/shell/shell_windows.h"
#include "ui/shell/vorel_app.h"
#include "ui/shell/welcome_window.h"
#include "ui/window/project_window_view.h"

namespace welcome_test {

// Answers the window's two dialogs with whatever the test put in folder or file and counts how
// often each was asked for. Both start unset, which stands for a cancelled panel, so a test that
// wants something opened fills one before the click.
class WelcomePanels final : public NoPanels {
public:
  std::optional<QString> folder, file;
  int folderAsked = 0, fileAsked = 0;
  std::optional<QString> chooseProjectFolder(QWidget*) override {
    ++folderAsked;
    return folder;
  }
  std::optional<QString> chooseProjectFile(QWidget*) override {
    ++fileAsked;
    return file;
  }
};

// A canonical folder, so that the paths the window stores compare as written.
struct Project {
  QTemporaryDir dir;
  // Initialised after dir because members are built in declaration order, and canonicalPath needs
  // the folder to exist. The folder goes from disk when the Project is destroyed.
  QString path = QDir(dir.path()).canonicalPath();
  QUrl url() const { return QUrl::fromLocalFile(path); }
  QString write(const QString& name) const {
    QFile file(path + "/" + name);
    if (file.open(QIODevice::WriteOnly)) file.write("= Title\n");
    return path + "/" + name;
  }
};

// The window over its own list and store; shown, since showing prunes and runs the notes' rule.
struct Fixture {
  // The order of these members matters: defaults is built before recents, which takes it, and is
  // destroyed after it.
  DefaultsStore defaults;
  RecentProjects recents{defaults};
  WelcomePanels panels;
  // Becomes null by itself once the window, which deletes itself on close, is gone; closed() and
  // the destructor rely on that.
  QPointer<WelcomeWindow> window;
  void show(const QList<QUrl>& urls = {}) {
    // Added from last to first, since the newest entry goes to the top: show({a, b}) adds b, then
    // a, and leaves a in row 0.
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) recents.add(*it);
    window = new WelcomeWindow(panels, recents, defaults);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
  }
  // The body runs before the members are destroyed, so the window goes while its panels, list and
  // store still exist. After a close has deleted it, this deletes null, which does nothing.
  ~Fixture() { delete window; }
  // Closing hides the window at once but deletes it only when the event loop runs, so either state
  // counts as closed.
  bool closed() const { return !window || !window->isVisible(); }
};

// Takes a point in widget coordinates, while a grabbed image is in device pixels: at a ratio of 2,
// (20, 30) reads the pixel (40, 60).
QColor pixelAt(const QImage& image, QPoint point) {
  return image.pixelColor(QPoint(int(point.x() * image.devicePixelRatio()), int(point.y() * image.devicePixelRatio())));
}

class WelcomeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void aCancelledPanelChangesNothing() {
    Project listed;
    Fixture f;
    f.show({listed.url()});
    QSignalSpy opened(f.window, &WelcomeWindow::openProjectRequested);
    // Read after the show, so that anything written while showing is not counted. Comparing the
    // count also catches a write that leaves the list as it was.
    const quint64 writes = f.defaults.changeCount();
    QTest::mouseClick(f.window->openFolderButton(), Qt::LeftButton);
    QTest::mouseClick(f.window->openFileButton(), Qt::LeftButton);
    QCOMPARE(f.panels.folderAsked, 1);
    QCOMPARE(f.panels.fileAsked, 1);
    QVERIFY(opened.isEmpty());
    QVERIFY(!f.closed());
    QCOMPARE(f.recents.urls(), QList<QUrl>{listed.url()});
    QCOMPARE(f.defaults.changeCount(), writes);
  }

  void anOpenedFolderMovesToTheTopAndTheWindowCloses() {
    Project first, second;
    // By the button, and by a click on a listed row.
    for (bool byRow : {false, true}) {
      // A new fixture for each pass, because the first one ends with its window closed and its
      // list reordered.
      Fixture f;
      f.show({first.url(), second.url()});
      QSignalSpy opened(f.window, &WelcomeWindow::openProjectRequested);
      if (byRow) {
        QCOMPARE(f.window->rows().size(), 2);
        QTest::mouseClick(f.window->rows()[1], Qt::LeftButton);
      } else {
        // The trailing "/." makes the answer differ from the listed path. The window has to reduce
        // it to second.path, or the list would gain a third entry instead of moving the second to
        // the top.
        f.panels.folder = second.path + "/.";
        QTest::mouseClick(f.window->openFolderButton(), Qt::LeftButton);
      }
      QCOMPARE(f.recents.urls(), (QList<QUrl>{second.url(), first.url()}));
      QCOMPARE(opened.size(), 1);
      QCOMPARE(opened[0][0].toString(), second.path);
      QVERIFY(f.closed());
    }
  }

  void aFolderDeletedBeforeTheShowIsGone() {
    Project kept;
    // Held by pointer so that the folder can be deleted in mid-test; its URL is copied out first.
    auto gone = std::make_unique<Project>();
    const QUrl goneURL = gone->url();
    Fixture f;
    // Added while the folder still exists, so it is the show that has to drop it.
    f.recents.add(goneURL);
    f.recents.add(kept.url());
    gone.reset();
    f.show();
    QCOMPARE(f.window->rows().size(), 1);
    QCOMPARE(f.window->rows()[0]->url(), kept.url());
    // Checks the saved list too: the entry must leave the store, not just the rows.
    QCOMPARE(f.defaults.stringArray(RecentProjects::key()), QStringList{kept.path});
  }

  void anEmptyListShowsItsNote() {
    Fixture f;
    f.show();
    QVERIFY(f.window->rows().isEmpty());
    QVERIFY(f.window->emptyLabel()->isVisible());
    QCOMPARE(f.window->emptyLabel()->text(), QStringLiteral("No recent projects"));
    Project one;
    // The window is already open here, so the row must appear and the note must hide without a new
    // show.
    f.recents.add(one.url());
    QCOMPARE(f.window->rows().size(), 1);
    QVERIFY(!f.window->emptyLabel()->isVisible());
  }

  void removeFromRecentsKeepsTheWindow() {
    Project a, b;
    Fixture f;
    f.show({a.url(), b.url()});
    QMenu* menu = f.window->rows()[0]->makeContextMenu();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Remove from Recents"));
    menu->actions()[0]->trigger();
    // Polls with the event loop running, so the rows may be rebuilt after the action returns.
    QTRY_COMPARE(f.window->rows().size(), 1);
    QCOMPARE(f.window->rows()[0]->url(), b.url());
    QCOMPARE(f.recents.urls(), QList<QUrl>{b.url()});
    QVERIFY(!f.closed());
  }

  void pathsReadFromHomeAndLongOnesKeepBothEnds() {
    const QString home = QDir::homePath();
    // The folders must exist, as the show would otherwise prune them from the list.
    QDir(home).mkpath("docs/paper");
    // 5 + 8 × 22 + 7 = 188 characters, meant to be too long for a row.
    const QString deep = "/tmp/" + QString("very-long-folder-name/").repeated(8) + "the-end";
    QDir().mkpath(deep);
    Fixture f;
    f.show({QUrl::fromLocalFile(home + "/docs/paper"), QUrl::fromLocalFile("/tmp"), QUrl::fromLocalFile(deep)});
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    const QList<WelcomeRecentRow*> rows = f.window->rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0]->name(), QStringLiteral("paper"));
    QCOMPARE(rows[0]->shownPath(), QStringLiteral("~/docs/paper"));
    QCOMPARE(rows[1]->shownPath(), QStringLiteral("/tmp"));
    const QString shortened = rows[2]->shownPath();
    QVERIFY2(shortened.startsWith("/tmp/very") && shortened.endsWith("the-end") && shortened.contains(u'…'),
             qPrintable(shortened));
    QVERIFY(shortened.size() < deep.size());
    // Sections 0 to 2 give "/tmp/very-long-folder-name", so the whole nested tree goes and /tmp
    // stays.
    QDir(deep.section('/', 0, 2)).removeRecursively();
  }

  void theShortcutsWork() {
    Fixture f;
    f.show();
    // Qt matches a window's shortcuts only while that window is active.
    QVERIFY(vorel_test::activate(f.window));
    QSignalSpy picker(f.window, &WelcomeWindow::templatePickerRequested);
    // Both panels are left unset, so the window stays open to receive the next key. A key bound to
    // the wrong request would leave one count at 0 and another at 2.
    QTest::keyClick(f.window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f.window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(f.window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.panels.folderAsked, 1);
    QCOMPARE(f.panels.fileAsked, 1);
    QCOMPARE(picker.size(), 1);
    QVERIFY(!f.closed());
  }

  void inTheShellOpenFileOpensItsFolderWithThatFileFirst() {
    // This list is shared by the whole process, so it is emptied before the check further down
    // that the opened project has used up its entry.
    pendingFileOpens().clear();
    Project project;
    project.write("main.rnl");
    const QString chosen = project.write("chapter.rnl");
    WelcomePanels panels;
    panels.file = chosen;
    VorelApp app(panels);
    QPointer<WelcomeWindow> welcome = qobject_cast<WelcomeWindow*>(app.openWindow("welcome"));
    QVERIFY(welcome);
    // The menu bar's Open Folder keeps its key through the hidden bar.
    QVERIFY(!welcome->menuBar()->isVisible());
    QTest::mouseClick(welcome->openFileButton(), Qt::LeftButton);
    QCOMPARE(RecentProjects::shared().urls().value(0), project.url());
    ProjectWindow* window = app.projectWindow(project.path);
    QVERIFY(window);
    QTRY_COMPARE(window->view().workspace().selectedFileURL(), QUrl::fromLocalFile(chosen));
    QVERIFY(pendingFileOpens().isEmpty());
    // The closed window is deleted in a later turn of the event loop, hence the wait.
    QTRY_VERIFY(!welcome);
    // The shared list outlives this app object; without this the project would stay in it for the
    // tests that follow.
    RecentProjects::shared().remove(project.url());

    // "New Project from Template…" opens the picker's window and keeps the welcome one.
    auto* again = qobject_cast<WelcomeWindow*>(app.openWindow("welcome"));
    QTest::mouseClick(again->newProjectButton(), Qt::LeftButton);
    // The project window, the reopened welcome window and the picker; the first welcome window is
    // already gone.
    QCOMPARE(app.windows().size(), 3);
    QVERIFY(again->isVisible());
  }

  void whatsNewOpensOnceAfterAnUpdate() {
    DefaultsStore& defaults = DefaultsStore::standard();
    NoPanels panels;
    // Three starting states: no version recorded, the current one and an older one. Only "0.0.9"
    // opens the notes, and each case ends with "0.1.0" stored.
    for (const char* stored : {"", "0.1.0", "0.0.9"}) {
      if (*stored) defaults.set(ReleaseNotes::lastSeenVersionKey(), QString::fromUtf8(stored));
      else defaults.remove(ReleaseNotes::lastSeenVersionKey());
      VorelApp app(panels);
      app.openWindow("welcome");
      // A fixed wait, because in two of the cases nothing should appear and there is no condition
      // to poll for.
      QTest::qWait(20);
      const auto notes = [&] {
        int count = 0;
        for (QMainWindow* window : app.windows()) count += qobject_cast<ReleaseNotesWindow*>(window) != nullptr;
        return count;
      };
      QCOMPARE(notes(), QByteArray(stored) == "0.0.9" ? 1 : 0);
      QCOMPARE(defaults.string(ReleaseNotes::lastSeenVersionKey()), QStringLiteral("0.1.0"));
      // Shown again in the same run: nothing more.
      app.openWindow("welcome")->close();
      QTest::qWait(20);
      app.openWindow("welcome");
      QTest::qWait(20);
      QCOMPARE(notes(), QByteArray(stored) == "0.0.9" ? 1 : 0);
      if (notes() == 1) {
        auto* window = app.openWindow("release-notes");
        QCOMPARE(window->size(), ReleaseNotesWindow::size);
        QPointer<QMainWindow> closing(window);
        static_cast<ReleaseNotesWindow*>(window)->continueButton()->click();
        QTRY_VERIFY(!closing);
      }
    }
  }

  void theColumnsFollowTheAppearance() {
    Project one;
    Fixture f;
    f.show({one.url()});
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    // One sample point for each column, both 20 above the bottom edge.
    const QPoint rightColumn(WelcomeWindow::size.width() - 20, WelcomeWindow::size.height() - 20);
    const QPoint leftColumn(40, WelcomeWindow::size.height() - 20);
    for (const char* appearance : {"dark", "light"}) {
      // Set before the event is sent, so the window finds the new value when it handles the
      // change. sendEvent returns after the handling, so the grab can follow directly.
      qputenv("VOREL_APPEARANCE", appearance);
      // Without reopening: the palette change that a switch of appearance sends.
      QEvent change(QEvent::ApplicationPaletteChange);
      QApplication::sendEvent(f.window, &change);
      const QImage image = f.window->grab().toImage();
      QVERIFY(image.save(QDir(QString::fromLocal8Bit(vorel_test::homeFolder()))
                             .filePath(QStringLiteral("welcome-%1.png").arg(appearance))));
      const bool dark = QByteArray(appearance) == "dark";
      QCOMPARE(pixelAt(image, rightColumn), dark ? QColor(44, 43, 48) : QColor(247, 249, 249));
      // The text background: dark in dark, white in light.
      const QColor left = pixelAt(image, leftColumn);
      QVERIFY2(dark ? left.lightness() < 60 : left.lightness() > 240, qPrintable(left.name()));
      // The recent row's name is drawn in the column.
      const QRect row(f.window->rows()[0]->mapTo(f.window, QPoint(0, 0)), f.window->rows()[0]->size());
      int ink = 0;
      for (int y = row.top(); y < row.bottom(); ++y)
        for (int x = row.left() + 36; x < row.right(); ++x)
          if (qAbs(pixelAt(image, {x, y}).lightness() - pixelAt(image, rightColumn).lightness()) > 80) ++ink;
      QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
    }
    // The variable belongs to the process, so it would otherwise carry over to whatever runs next.
    qputenv("VOREL_APPEARANCE", "light");
  }
};

}  // namespace welcome_test

// The macro registers this function under its name before main runs, then opens its definition.
// qExec returns the number of failed tests, so 0 means that all passed.
VOREL_WIDGET_TEST(welcome_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  welcome_test::WelcomeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "welcome_test.moc"
