// The shell's windows and menus under a real QApplication (Xvfb in make test).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include "activate_window.h"
#include "no_panels.h"
#include "core/shell/recent_projects.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/shell/panels.h"
#include "ui/shell/shell_windows.h"
#include "ui/shell/vorel_app.h"
#include "ui/shell/welcome_window.h"
#include "ui/editor/vorel_text_view.h"

namespace shell_test {

// Answers the folder question at once instead of showing a dialog. With `answer` unset the
// override returns an empty optional, which the shell takes as a cancelled panel. Other panel
// calls fall through to NoPanels.
class FakePanels final : public NoPanels {
public:
  std::optional<QString> answer;
  int asked = 0;
  std::optional<QString> chooseProjectFolder(QWidget*) override {
    ++asked;
    return answer;
  }
};

// Searches the window's own menu bar, submenus included, and returns the first action whose text
// matches exactly, so an ellipsis in the title counts. Null means no such item, and several
// callers dereference the result directly.
QAction* item(QMainWindow* window, const QString& title) {
  for (QAction* action : window->menuBar()->findChildren<QAction*>())
    if (action->text() == title) return action;
  return nullptr;
}

// True only when all five bytes were accepted. The QFile closes as it goes out of scope, so the
// text is on disk before a caller opens the folder.
bool writeMain(const QTemporaryDir& dir) {
  QFile main(dir.filePath("main.rnl"));
  return main.open(QIODevice::WriteOnly) && main.write("Text\n") == 5;
}

// The project window made active with the keyboard in its editor; null when that fails.
VorelTextView* focusedEditor(ProjectWindow* project) {
  VorelTextView* text = nullptr;
  // The order matters: a null project stops here before activate() is called on it. The editor may
  // be created after the window, so the wait runs the event loop until findChild finds it and
  // leaves the pointer in `text`.
  if (!project || !vorel_test::activate(project) ||
      !QTest::qWaitFor([&] { return (text = project->findChild<VorelTextView*>()) != nullptr; }))
    return nullptr;
  text->setFocus();
  return QTest::qWaitFor([&] { return QApplication::focusWidget() == text; }) ? text : nullptr;
}

class ShellTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void aFreshStartShowsOnlyTheWelcomeWindow() {
    // Declared before the app, so it is destroyed after the app that was given it.
    FakePanels panels;
    VorelApp app(panels);
    QMainWindow* welcome = app.openWindow("welcome");
    QCOMPARE(app.windows().size(), 1);
    QCOMPARE(welcome->size(), QSize(760, 460));
    // A second request for the same name has to return the existing window, hence the same pointer
    // and a count that stays at 1.
    QCOMPARE(app.openWindow("welcome"), welcome);
    QCOMPARE(app.windows().size(), 1);
    QMainWindow* picker = app.openWindow("template-picker");
    QCOMPARE(picker->size(), QSize(980, 640));
    QCOMPARE(app.openWindow("template-picker"), picker);
    QVERIFY(app.openWindow("release-notes"));
    QMainWindow* settings = app.openWindow("settings");
    QVERIFY(settings);
    QCOMPARE(settings->size(), QSize(580, 520));
    QCOMPARE(app.openWindow("settings"), settings);
    // An unknown name gives null and adds nothing. The four windows counted below are welcome,
    // template-picker, release-notes and settings.
    QVERIFY(!app.openWindow("preferences"));
    QCOMPARE(app.windows().size(), 4);
  }

  void aFolderOpenedTwiceGivesOneWindowThatKeepsItsMinimum() {
    FakePanels panels;
    VorelApp app(panels);
    QTemporaryDir dir;
    ProjectWindow* first = app.openProject(dir.path());
    QVERIFY(first);
    // The trailing "/." names the same folder with a different string, so this passes only if the
    // app matches folders rather than raw path text.
    QCOMPARE(app.openProject(dir.path() + "/."), first);
    QCOMPARE(app.windows().size(), 1);
    first->resize(100, 100);
    // Qt clamps resize() to the minimum size, so asking for 100 by 100 yields the minimum itself.
    QCOMPARE(first->size(), QSize(940, 420));
    QCOMPARE(first->windowTitle(), QDir(dir.path()).dirName());
  }

  void badFolderArgumentsOpenNothing() {
    FakePanels panels;
    VorelApp app(panels);
    QTemporaryDir dir;
    QFile file(dir.filePath("main.rnl"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QDir(dir.path()).mkdir("locked");
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::WriteOwner);
    for (const QString& path : {file.fileName(), dir.filePath("missing")}) QVERIFY(!app.openFolderArgument(path));
    // A user such as root can read the folder whatever its permissions say. The check is made only
    // where the mode really blocks reading.
    if (!QFileInfo(dir.filePath("locked")).isReadable()) QVERIFY(!app.openFolderArgument(dir.filePath("locked")));
    QCOMPARE(app.windows().size(), 0);
    // The list is shared by the whole process and QtTest runs the slots in order, so this also
    // needs the tests above to have left it empty.
    QVERIFY(RecentProjects::shared().urls().isEmpty());
    // Gives the owner full access again before QTemporaryDir removes the tree.
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  void projectItemsFollowTheActiveWindowsRecords() {
    FakePanels panels;
    VorelApp app(panels);
    QMainWindow* welcome = app.openWindow("welcome");
    QVERIFY(vorel_test::activate(welcome));
    // A welcome window publishes no project records, so each of these items must exist but be
    // neither enabled nor checked. Existence is tested first because the next two checks
    // dereference the action.
    for (const char* title : {"Save", "Save All", "Show Next Tab", "Show Previous Tab", "Export PDF…",
                              "Find in Project…", "Lock Preview to This File", "Live Preview",
                              "Follow Cursor in Preview", "Detach Preview"}) {
      QAction* action = item(welcome, QString::fromUtf8(title));
      QVERIFY2(action, title);
      QVERIFY2(!action->isEnabled(), title);
      QVERIFY2(!action->isChecked(), title);
    }
    QVERIFY(item(welcome, "Close"));
    QVERIFY(item(welcome, "New Welcome Window")->isEnabled());
    QAction* openFolder = item(welcome, QString::fromUtf8("Open Folder…"));
    QVERIFY(openFolder->isEnabled());
    QCOMPARE(openFolder->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    QCOMPARE(item(welcome, "Close")->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    QAction* settings = item(welcome, QString::fromUtf8("Settings…"));
    QVERIFY(settings && settings->isEnabled());
    QCOMPARE(settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));

    QTemporaryDir dir;
    ProjectWindow* project = app.openProject(dir.path());
    int toggles = 0;
    bool live = true;
    FocusedRecords records;
    records.tabs = TabActions{true, {}, true, {}, {}};
    records.preview = PreviewActions{};
    // Copied by value and not changed by toggleLive, so the record keeps saying "live" however
    // often the item is triggered.
    records.preview->isLive = live;
    records.preview->toggleLive = [&] {
      ++toggles;
      FocusedRecords next = project->records();  // publishing new records from the action is safe
      project->setRecords(next);
    };
    QVERIFY(vorel_test::activate(project));
    QCoreApplication::processEvents();  // the view's own records first
    // Published any earlier, these records could be overwritten by the ones the view sends while
    // its window becomes active.
    project->setRecords(records);
    QVERIFY(item(project, "Close Tab"));
    QAction* liveItem = item(project, "Live Preview");
    QVERIFY(liveItem->isEnabled());
    QVERIFY(liveItem->isChecked());
    liveItem->trigger();  // the menu proposes "off"; the record decides
    QCOMPARE(toggles, 1);
    // Triggering a checkable action unchecks it before the handler runs. toggleLive then publishes
    // records with isLive still true, and the check mark has to come back from those.
    QVERIFY(liveItem->isChecked());
    QVERIFY(item(project, "Show Next Tab")->isEnabled());
    QVERIFY(!item(project, "Save")->isEnabled());
  }

  // Ctrl+W as a writer presses it: on whatever has the keyboard focus, the editor's text included.
  void ctrlWClosesTheKeyWindow() {
    FakePanels panels;
    VorelApp app(panels);
    QTemporaryDir dir;
    QVERIFY(writeMain(dir));
    // QPointer turns null when the window is destroyed, which is how the test sees that closing
    // also deletes it. Deletion may come later than the key press, so the check below retries.
    QPointer<ProjectWindow> project = app.openProject(dir.path());
    VorelTextView* text = focusedEditor(project);
    QVERIFY(text);
    QTest::keyClick(text, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!project);

    // A window's own menu acts for it, even while the system calls another one active.
    project = app.openProject(dir.path());
    QPointer<QMainWindow> other = app.openWindow("welcome");
    QVERIFY(vorel_test::activate(other));
    // The welcome window is active here, yet the item is taken from the project's menu bar: the
    // project has to go and the welcome window has to stay.
    item(project, "Close")->trigger();
    QTRY_VERIFY(!project);
    QVERIFY(other);
    other->close();

    // The last window to close ends the program's event loop.
    QPointer<QMainWindow> welcome = app.openWindow("welcome");
    QVERIFY(vorel_test::activate(welcome));
    // A zero timer fires once exec() is running, so the key press closes the window inside the
    // loop it is meant to end. Without a focus widget the key goes to the window itself.
    QTimer::singleShot(0, [&] {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : welcome.data(), Qt::Key_W,
                      Qt::ControlModifier);
    });
    // If closing the window does not end the loop, this ends it after ten seconds with code 1, so
    // the comparison with 0 fails instead of the test hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QTRY_VERIFY(!welcome);
    QVERIFY(app.windows().isEmpty());
  }

  void escapeFromAMenuGivesTheKeysBack() {
    FakePanels panels;
    VorelApp app(panels);
    QTemporaryDir dir;
    QVERIFY(writeMain(dir));
    ProjectWindow* project = app.openProject(dir.path());
    VorelTextView* text = focusedEditor(project);
    QVERIFY(text);

    QMenuBar* bar = project->menuBar();
    QAction* file = bar->actions().front();
    // actionGeometry() is in the menu bar's coordinates, the same ones mouseClick expects, so the
    // click lands in the middle of the first menu's title.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    QTRY_VERIFY(QApplication::activePopupWidget());
    // Sent straight to the popup, since the test's key events go to the widget they are given and
    // not to whichever one holds the keyboard.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QApplication::focusWidget(), text);
    project->close();
  }

  // Without a window manager nobody activates the window under a closed panel: the panels do.
  void aPanelGivesTheKeyboardBackToItsWindow() {
    QMainWindow window;
    auto* edit = new QLineEdit(&window);
    window.setCentralWidget(edit);
    QVERIFY(vorel_test::activate(&window));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // Armed before the panel opens, because a modal panel can hold the call below in its own event
    // loop. After 300 ms the timer closes it from inside.
    QTimer::singleShot(300, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    Panels::qt().showExportError(&window, QStringLiteral("message"));
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
  }

  void openFolderGoesThroughThePanel() {
    FakePanels panels;
    VorelApp app(panels);
    auto* welcome = qobject_cast<WelcomeWindow*>(app.openWindow("welcome"));
    // `answer` is still unset, so the button's path reaches the panel once and ends as a cancel.
    // The second half calls openFolder() directly with an answer.
    QTest::mouseClick(welcome->openFolderButton(), Qt::LeftButton);
    QCOMPARE(panels.asked, 1);
    QCOMPARE(app.windows().size(), 1);  // cancelled: nothing changes
    QVERIFY(RecentProjects::shared().urls().isEmpty());

    QTemporaryDir dir;
    panels.answer = dir.path();
    app.openFolder();
    QVERIFY(app.projectWindow(dir.path()));
    // The list holds canonical paths, which differ from dir.path() when the temporary folder is
    // reached through a symlink. value(0) gives an empty URL for an empty list, so that case fails
    // cleanly.
    QCOMPARE(RecentProjects::shared().urls().value(0), QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath()));
    // The shared list outlives this test, so the entry is taken out again.
    RecentProjects::shared().remove(QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath()));
  }

  void theWelcomeButtonShowsItsLabel() {
    FakePanels panels;
    VorelApp app(panels);
    auto* welcome = qobject_cast<WelcomeWindow*>(app.openWindow("welcome"));
    QVERIFY(QTest::qWaitForWindowExposed(welcome));
    QImage image = welcome->grab().toImage();
    // The image is measured in device pixels. Dividing by the ratio gives the window's logical
    // size on any screen.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(760, 460));
    const QString out = QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath("welcome.png");
    QVERIFY(image.save(out));
    QRect button(welcome->openFolderButton()->mapTo(welcome, QPoint(0, 0)), welcome->openFolderButton()->size());
    // The button's rectangle is in logical units and the image in device pixels: at ratio 2 a
    // button starting at y 100 is scanned from row 200. More than 20 dark pixels means that a
    // label was drawn, not just the button's background.
    const qreal ratio = image.devicePixelRatio();
    int dark = 0;
    for (int y = int(button.top() * ratio); y < int(button.bottom() * ratio); ++y)
      for (int x = int(button.left() * ratio); x < int(button.right() * ratio); ++x)
        if (qGray(image.pixel(x, y)) < 100) ++dark;
    QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
  }
};

}  // namespace shell_test

// QApplication has to exist before any widget and outlive them all. qExec returns the number of
// failed tests, so 0 means success.
VOREL_WIDGET_TEST(shell_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  shell_test::ShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
