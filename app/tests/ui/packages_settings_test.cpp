// The Packages page over a recording bridge and a cache in a temporary folder: the download row
// and its states, the rows and their counts, copying a specifier, deleting, and linking a folder
// through a panel that answers.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/settings/defaults_store.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/settings/packages_settings_view.h"

namespace packages_settings_test {

// A download waits until the test lets it go, so the running state can be seen.
struct PagesBridge {
  // The members are static because the bridge table holds plain function pointers, which carry no
  // object. Two live PagesBridge objects would therefore share one state, so tests make one at a
  // time.
  static inline QMutex lock;
  static inline QStringList calls;
  static inline QString cache;
  static inline QByteArray removeReply;
  // Atomic, because the test's thread sets it while a download on a worker thread polls it.
  static inline std::atomic<bool> release{true};

  // The lock is needed because download records its call from a worker thread while other calls
  // are recorded on the test's own.
  static void record(const QString& call) {
    QMutexLocker hold(&lock);
    calls.append(call);
  }
  static void setNamespaces(const char* json) noexcept { record(QStringLiteral("namespaces ") + QString::fromUtf8(json)); }
  // The caller owns the returned string. It comes from strdup, so it must go back through
  // freeString, which uses the matching free.
  static char* cacheDir() noexcept { return strdup(cache.toUtf8().constData()); }
  // Null means success. No folder is created here, so a test that wants the package to appear has
  // to make it in the cache itself.
  static char* download(const char* specifier) noexcept {
    record(QStringLiteral("download ") + QString::fromUtf8(specifier));
    while (!release.load()) QThread::msleep(2);
    return nullptr;
  }
  // With a canned reply set, that text is returned as the error and the folder stays on disk.
  // Otherwise the folder is really deleted and null reports success, so the page finds a changed
  // cache.
  static char* remove(const char* path) noexcept {
    record(QStringLiteral("remove ") + QString::fromUtf8(path));
    if (!removeReply.isEmpty()) return strdup(removeReply.constData());
    QDir(QString::fromUtf8(path)).removeRecursively();
    return nullptr;
  }
  static void freeString(char* text) noexcept { std::free(text); }

  // The statics outlive each object, so whatever the previous test left in them is reset before
  // the table is installed.
  explicit PagesBridge(const QString& folder) {
    calls.clear();
    cache = folder;
    removeReply.clear();
    release = true;
    // Starting from the real table keeps every function that isn't replaced below working.
    // freeString has to be replaced along with the others, since the strings they return come from
    // strdup.
    api = BridgeApi::real();
    api.setLocalNamespaces = &setNamespaces;
    api.packageCacheDir = &cacheDir;
    api.downloadPackage = &download;
    api.removePackage = &remove;
    api.freeString = &freeString;
    // The installed table is this object's own member, so the object must stay where it is until
    // the destructor puts the previous table back.
    previous = BridgeApi::install(&api);
  }
  // The order matters: a download still held would make waitForDone wait forever, so it is
  // released first. The old table comes back only when no worker can still be calling through this
  // one.
  ~PagesBridge() {
    release = true;
    QThreadPool::globalInstance()->waitForDone();
    BridgeApi::install(previous);
  }
  BridgeApi api;
  const BridgeApi* previous;
};

// An empty answer stands for a cancelled panel, which is the state every test starts with.
class PagesFolderPanels final : public NoPanels {
public:
  std::optional<QString> chooseNamespaceFolder(QWidget*) override { return answer; }
  std::optional<QString> answer;
};

// Members are built from top to bottom and destroyed in reverse: cache needs dir, and the bridge
// waits for its workers before dir deletes the folder beneath them. A page refers to defaults and
// panels, so it must be destroyed before the fixture, as a local declared after it is.
struct PagesFixture {
  QTemporaryDir dir;
  QString cache = dir.filePath("cache");
  PagesBridge bridge{cache};
  DefaultsStore defaults;
  PagesFolderPanels panels;
  QStringList revealed;

  // Paths are relative to the temporary folder, so "cache/preview/example/0.3.1" creates one
  // version in the cache the bridge reports.
  void mkdir(const QString& relative) const { QDir().mkpath(dir.filePath(relative)); }
  std::unique_ptr<PackagesSettingsView> makePage() {
    return std::make_unique<PackagesSettingsView>(defaults, panels, [this](const QString& path) { revealed.append(path); });
  }
};

// Most tests never show the page, so isVisible would be false throughout. isVisibleTo tells
// whether the widget would be visible if the page were.
bool shows(QWidget* widget, QWidget* page) { return widget->isVisibleTo(page); }

class PackagesSettingsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void emptyListsShowTheirTexts() {
    PagesFixture f;
    auto page = f.makePage();
    QVERIFY(shows(page->packagesEmptyText(), page.get()));
    QCOMPARE(page->packagesEmptyText()->text(), QString("No @preview packages downloaded yet"));
    QVERIFY(shows(page->namespacesEmptyText(), page.get()));
    QCOMPARE(page->namespacesEmptyText()->text(), QString("No namespaces registered yet"));
    QCOMPARE(page->packageList()->count(), 0);
  }

  void downloadIsDisabledForABlankFieldButReturnStillRuns() {
    PagesFixture f;
    auto page = f.makePage();
    QVERIFY(!page->downloadButton()->isEnabled());
    // Whitespace alone counts as blank, so the button stays disabled.
    QTest::keyClicks(page->specField(), "  \t ");
    QVERIFY(!page->downloadButton()->isEnabled());
    // Return bypasses the disabled button and does run the action. For a blank field that starts
    // no download but still clears the text.
    QTest::keyClick(page->specField(), Qt::Key_Return);
    QVERIFY(!page->library().isWorking());
    QVERIFY(page->specField()->text().isEmpty());
    QTest::keyClicks(page->specField(), "@preview/example:0.3.1");
    QVERIFY(page->downloadButton()->isEnabled());
  }

  void whileADownloadRunsItsControlsAreDisabled() {
    PagesFixture f;
    auto page = f.makePage();
    // The download must be held before the click, or it could finish before the checks of the
    // running state.
    PagesBridge::release = false;
    page->specField()->setText("@preview/example:0.3.1");
    page->downloadButton()->click();
    QVERIFY(page->library().isWorking());
    QVERIFY(!page->specField()->isEnabled());
    QVERIFY(!page->downloadButton()->isEnabled());
    QVERIFY(shows(page->spinner(), page.get()));
    // Made while the download is still held, standing in for what a real download would have
    // unpacked. The page was built over an empty cache, so the one row at the end shows that it
    // reads the cache again on completion.
    f.mkdir("cache/preview/example/0.3.1");
    PagesBridge::release = true;
    // The end of the download reaches the page through the event loop, which this macro keeps
    // running while it polls.
    QTRY_VERIFY(!page->library().isWorking());
    QVERIFY(page->specField()->isEnabled());
    QVERIFY(!shows(page->spinner(), page.get()));
    QVERIFY(page->specField()->text().isEmpty());
    QCOMPARE(page->packageList()->count(), 1);
  }

  void rowsCopyTheirSpecAndDelete() {
    PagesFixture f;
    f.mkdir("cache/preview/example/0.3.1");
    f.mkdir("cache/preview/example/0.4.0");
    auto page = f.makePage();
    QCOMPARE(page->packageList()->count(), 2);
    PackageRow* row = page->packageList()->row(0);
    QCOMPARE(row->package().version, QString("0.3.1"));
    QCOMPARE(row->buttonOpacity(), 0.35);
    // The page isn't shown, so no real pointer can enter the row; the events are sent to it
    // directly.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(row, &enter);
    QCOMPARE(row->buttonOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QCOMPARE(row->buttonOpacity(), 0.35);
    std::unique_ptr<QMenu> menu = row->makeMenu();
    QStringList items;
    // Separators have no text, so they are written as "-" to compare the whole menu, order
    // included, in one go.
    for (QAction* action : menu->actions()) items.append(action->isSeparator() ? "-" : action->text());
    QCOMPARE(items, QStringList({"Copy Import Spec", "Show in File Manager", "-", "Delete"}));
    menu->actions()[0]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("@preview/example:0.3.1"));
    // Nothing but plain text may be on the clipboard, so a paste can't bring formatting along.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList({"text/plain"}));
    menu->actions()[1]->trigger();
    QCOMPARE(f.revealed, QStringList({f.cache + "/preview/example/0.3.1"}));

    // The button deletes version 0.3.1 through the bridge, so row stands for nothing from here on
    // and the list is asked for row 0 again.
    row->button()->click();
    QCOMPARE(page->packageList()->count(), 1);
    QCOMPARE(page->packageList()->row(0)->package().version, QString("0.4.0"));
    PagesBridge::removeReply = "refused: not a package folder";
    page->packageList()->row(0)->button()->click();
    // A refused deletion leaves the row in place. Its message goes to the text of the download
    // part, not to that of the namespaces.
    QCOMPARE(page->packageList()->count(), 1);
    QVERIFY(shows(page->downloadErrorText(), page.get()));
    QCOMPARE(page->downloadErrorText()->text(), QString("refused: not a package folder"));
    QVERIFY(!shows(page->namespaceErrorText(), page.get()));
  }

  void aLongListMakesOnlyTheRowsInViewAndTabReachesTheRest() {
    PagesFixture f;
    // 30 packages with 10 versions each give 300 rows, from pkg00 0.0.0 to pkg29 0.9.0. The zero
    // padding makes the order by name the same as the order by number.
    for (int p = 0; p < 30; ++p)
      for (int v = 0; v < 10; ++v)
        f.mkdir(QStringLiteral("cache/preview/pkg%1/0.%2.0").arg(p, 2, 10, QLatin1Char('0')).arg(v));
    auto page = f.makePage();
    page->resize(580, 480);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    PackageRowList* list = page->packageList();
    QCOMPARE(list->count(), 300);
    const int height = list->rowHeight();
    QVERIFY(height > 0);
    // The whole rows that fit, plus two for rows cut off at the top and the bottom. A viewport of
    // 410 with rows of 40 would give 10 + 2 = 12.
    const int inView = list->viewport()->height() / height + 2;
    QVERIFY(list->madeRowCount() <= inView);

    // A row made on its way into view shows its own version, where it belongs in the column.
    const auto placed = [&](int index) {
      // The row is checked against the library's entry at the same index, which catches a late row
      // that shows another version or sits in another's place. Rows begin 4 pixels down the column
      // and are 16 narrower than it.
      PackageRow* row = list->row(index);
      QCOMPARE(row->package().path, page->library().downloadedPackages()[index].path);
      QCOMPARE(row->y(), 4 + index * height);
      QCOMPARE(row->width(), list->widget()->width() - 16);
      QVERIFY(row->isVisibleTo(page.get()));
    };
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const int made = list->madeRowCount();
    // Rows from the first view may be kept beside those at the end, hence twice the number.
    // Jumping to the end must not make the rows in between.
    QVERIFY(made > 1 && made <= 2 * inView);
    placed(299);
    // 4 pixels above the first row and 4 below the last make the 8. The full height is there
    // although few rows are made, so the scroll bar covers all 300.
    QCOMPARE(list->widget()->height(), 8 + 300 * height);
    QCOMPARE(list->row(299)->mapTo(list->viewport(), QPoint(0, height)).y(), list->viewport()->height() - 4);
    // Asking for a row that has already been made must not make another.
    QCOMPARE(list->madeRowCount(), made);

    // Tab walks the rows in order, past the ones made so far, and Shift+Tab walks back.
    list->verticalScrollBar()->setValue(0);
    page->activateWindow();
    // Keyboard focus moves only within an active window, so the Tab presses below would go nowhere
    // without this.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    list->row(0)->button()->setFocus(Qt::TabFocusReason);
    // Five more than can be in view, so the walk has to go past the rows made for the first
    // screen.
    const int steps = inView + 5;
    for (int step = 1; step <= steps; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), list->row(step)->button());
    }
    placed(steps);
    // The focused row must also have been scrolled in, down to its bottom edge.
    QVERIFY(list->row(steps)->mapTo(list->viewport(), QPoint(0, height)).y() <= list->viewport()->height());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), list->row(steps - 1)->button());

    // Deleting through a row made late removes its own version.
    const QString last = list->row(299)->package().path;
    list->row(299)->button()->click();
    QCOMPARE(list->count(), 299);
    QVERIFY(!QDir(last).exists());
    // One row fewer, so the last index is now 298; it must sit where the shorter list puts it.
    placed(298);
  }

  void linkingAFolderNamesItAndCountsItsPackages() {
    PagesFixture f;
    // Below a namespace folder come the package and then its version, so this holds one package,
    // and the folder "two" holds the packages a and b.
    f.mkdir("home/my_libs/one/1.0.0");
    f.mkdir("two/a/1.0");
    f.mkdir("two/b/1.0");
    f.mkdir("2024 notes");
    auto page = f.makePage();
    // A cancelled panel changes nothing.
    page->linkButton()->click();
    QVERIFY(page->namespaceRows().isEmpty());

    // The namespace field is empty, so the name comes from the chosen folder.
    f.panels.answer = f.dir.filePath("home/my_libs");
    page->linkButton()->click();
    QCOMPARE(page->namespaceRows().size(), 1);
    QCOMPARE(page->namespaceRows().front()->entry().namespace_, QString("my_libs"));
    QCOMPARE(page->namespaceRows().front()->countText()->text(), QString("1 package"));

    // With the field still empty the folder's name is used again, but this one isn't valid as a
    // namespace, so an error appears.
    f.panels.answer = f.dir.filePath("2024 notes");
    page->linkButton()->click();
    QVERIFY(shows(page->namespaceErrorText(), page.get()));
    QVERIFY(page->namespaceErrorText()->text().contains(QString::fromUtf8("“2024 notes” isn’t a valid namespace")));
    QVERIFY(page->namespaceField()->text().isEmpty());

    f.panels.answer = f.dir.filePath("two");
    // The surrounding spaces and the leading @ are dropped, leaving "work". Return in the field
    // does the same as the button, and the success also clears the earlier error.
    page->namespaceField()->setText(" @work ");
    QTest::keyClick(page->namespaceField(), Qt::Key_Return);
    QVERIFY(page->namespaceField()->text().isEmpty());
    QVERIFY(!shows(page->namespaceErrorText(), page.get()));
    // A folder that doesn't exist is still linked, and counts 0 packages.
    f.panels.answer = f.dir.filePath("missing");
    page->namespaceField()->setText("gone");
    page->linkButton()->click();
    QStringList rows;
    for (NamespaceRow* row : page->namespaceRows()) rows.append(row->entry().namespace_ + ' ' + row->countText()->text());
    // The rows are sorted by name and not by the order of linking, which was my_libs, work, gone.
    // The singular is used for exactly one package, and 0 takes the plural.
    QCOMPARE(rows, QStringList({"gone 0 packages", "my_libs 1 package", "work 2 packages"}));

    // Index 2 is "work", by the order just checked.
    std::unique_ptr<QMenu> menu = page->namespaceRows()[2]->makeMenu();
    QCOMPARE(menu->actions().last()->text(), QString("Forget Namespace"));
    menu->actions().last()->trigger();
    QCOMPARE(page->namespaceRows().size(), 2);
    // Forgetting must reach the bridge too: the last call carries the new list as a JSON array
    // without the removed name. calls is read without the lock, which works because this test
    // starts no download.
    QVERIFY(PagesBridge::calls.last().startsWith("namespaces ["));
    QVERIFY(!PagesBridge::calls.last().contains("work"));
  }

  void pathsUnderHomeShowATilde() {
    PagesFixture f;
    // The folder has to lie under the home directory that this process sees, since that prefix is
    // what the row shortens to "~".
    const QString folder = QDir::homePath() + QStringLiteral("/libs");
    QDir().mkpath(folder);
    f.panels.answer = folder;
    auto page = f.makePage();
    page->namespaceField()->setText("mine");
    page->linkButton()->click();
    QCOMPARE(page->namespaceRows().front()->pathText()->text(), QString("~/libs"));
  }
};

}  // namespace packages_settings_test

// The widgets and the clipboard need a QApplication, which is built after the isolation and
// outlives the test object.
VOREL_WIDGET_TEST(packages_settings_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  packages_settings_test::PackagesSettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "packages_settings_test.moc"
