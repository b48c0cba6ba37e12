// The template picker window under a real QApplication: its first look, search, chips and keys,
// making projects through a fake panel (and a disk whose Trash or deletion can fail), the add
// popover against a loopback registry, the thumbnails' reads and cache, and a screenshot.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "activate_window.h"
#include "core/shell/recent_projects.h"
#include "core/templates/template_store.h"
#include "core/workspace/file_ops.h"
#include "core/workspace/workspace.h"
#include "loopback_server.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/shell/shell_windows.h"
#include "ui/shell/vorel_app.h"
#include "ui/templates/template_grid.h"
#include "ui/templates/template_picker_view.h"
#include "ui/templates/template_thumbnail.h"
#include "ui/window/project_window_view.h"

namespace template_picker_test {

using runel::test::loopback_server::Answer;
using runel::test::loopback_server::LoopbackServer;

// Answers the save panel from a field and records what the user would have seen. VorelApp works
// with this very object, so a test can set location after the picker has opened. An empty location
// means the user cancelled; asked counts that too.
class PickerPanels final : public NoPanels {
public:
  std::optional<QString> location;
  int asked = 0;
  QStringList alerts;
  std::optional<QString> chooseNewProjectLocation(QWidget*) override {
    ++asked;
    return location;
  }
  void showCreationError(QWidget*, const QString& message) override { alerts.append(message); }
};

// The disk, with a Trash and a deletion that can be made to refuse.
class RefusingOps final : public FileOps {
public:
  bool trashRefuses = false, removeRefuses = false;
  Trashed trash(const QString& path) override {
    // The error text comes first and the second part stays empty. The picker takes a refusal as a
    // reason to try remove() instead, so this text is never expected in an alert.
    if (trashRefuses) return {QStringLiteral("no Trash on this volume"), {}};
    return FileOps::trash(path);
  }
  std::optional<QString> remove(const QString& path) override {
    if (removeRefuses) return QStringLiteral("Permission denied");
    return FileOps::remove(path);
  }
};

// Creates missing parent folders and replaces an existing file. A failed open is recorded by
// QVERIFY, which returns from this helper only, not from the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A user template; `extra` goes after the package section's name and version.
QString addUserTemplate(const QString& name, const QByteArray& extra = {}, const QString& entry = "main.rnl") {
  const QString folder = TemplateStore::userTemplatesFolder() + u'/' + name;
  writeFile(folder + "/runel.toml",
            "[package]\nname = \"" + name.toUtf8() + "\"\nversion = \"1.0.0\"\n" + extra);
  writeFile(folder + "/template/" + entry, "= " + name.toUtf8() + "\n");
  return folder;
}

QImage solidImage(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QStringList cardIds(TemplatePickerView* picker) {
  QStringList ids;
  for (const GridCard& card : picker->grid()->cards()) ids.append(card.id);
  return ids;
}

// Lists hidden and system entries too, so a leftover dot file or socket makes an exact comparison
// fail. Sorting by name makes the result independent of the disk's order.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The Trash keeps the items themselves in files, apart from the records about them.
QString trashFiles() { return FileOps::homeTrash() + "/files"; }

// Adds up the differences of the three channels, so 40 is the total allowed: (200, 40, 40) against
// (180, 50, 45) gives 35 and passes.
bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Each test starts from init(): no user templates, an empty Trash, fresh panels and a new
// VorelApp. It writes the templates it needs, opens the picker through openPicker(), works it by
// keys, clicks or direct calls, then looks at the disk, the recorded alerts and the app's windows.
// The temporary directory places is shared by the whole run and is not emptied, so each test uses
// folder names of its own there.
class TemplatePickerTest : public QObject {
  Q_OBJECT

  PickerPanels panels;
  std::unique_ptr<VorelApp> app;
  // Pickers hold a pointer to this object. cleanup() destroys the app after each test, so they are
  // gone before it is.
  RefusingOps ops;
  QTemporaryDir places;

  // Returns null when the window or its view is missing, which most callers check first. Templates
  // must be written before this call to be in the first list of cards. The refusing disk is put in
  // before anything can be created, and the thumbnail renderer is emptied, so an added template
  // gets no rendered picture.
  TemplatePickerView* openPicker() {
    QMainWindow* window = app->openWindow("template-picker");
    auto* picker = window ? window->findChild<TemplatePickerView*>() : nullptr;
    if (picker) {
      picker->fileOps = &ops;
      picker->addOptions.renderThumbnail = {};
    }
    return picker;
  }

  // Takes the first visible StandInWindow without looking inside it. It tells whether the picker
  // is still open only in tests that open no other window of that type.
  QMainWindow* findPickerWindow() const {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<StandInWindow*>(widget); window && window->isVisible()) return window;
    return nullptr;
  }

private Q_SLOTS:
  void init() {
    QDir(TemplateStore::userTemplatesFolder()).removeRecursively();
    QDir(FileOps::homeTrash()).removeRecursively();
    // Assigned in place rather than replaced, so the object's address stays the same for the app
    // that is given it on the next lines.
    panels = PickerPanels();
    ops.trashRefuses = ops.removeRefuses = false;
    app = std::make_unique<VorelApp>(panels);
  }
  void cleanup() {
    app.reset();
    // Runs the event loop once, so that deletions posted while the app was taken down happen
    // before the next init() clears the folders.
    QTest::qWait(0);
  }

  void aFreshPickerStartsOnTheBlankCardWithTheFocusInTheGrid() {
    addUserTemplate("letter");
    TemplatePickerView* picker = openPicker();
    QVERIFY(picker);
    QWidget* window = picker->window();
    QCOMPARE(window->size(), QSize(980, 640));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(vorel_test::activate(window));
    // Focus arrives with the activation, which the window system confirms later, hence the retry.
    // The grid has it, not the search field, so arrows and Return work at once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker->grid()));
    QCOMPARE(picker->selection(), QString("blank-document"));
    QVERIFY(picker->chips().front()->isChecked());
    QCOMPARE(picker->chips().front()->text(), QString("All"));
    QVERIFY(picker->footerCaption()->text().isEmpty());
    QCOMPARE(cardIds(picker), QStringList({"blank-document", "letter"}));
    QCOMPARE(picker->grid()->columns(), 4);
    // Escape closes it, and so does the close button of the next one.
    QPointer<QWidget> first(window);
    QTest::keyClick(picker->grid(), Qt::Key_Escape);
    QTRY_VERIFY(!first);
    picker = openPicker();
    QPointer<QWidget> second(picker->window());
    QTest::mouseClick(picker->closeButton(), Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(!second);
    QCOMPARE(panels.asked, 0);
  }

  void searchChipsAndArrowsDriveTheGrid() {
    addUserTemplate("modern-cv", "categories = [\"CV\"]\n");
    addUserTemplate("old-cv", "categories = [\"cv\"]\n");
    addUserTemplate("letter", "description = \"A letter\"\n");
    TemplatePickerView* picker = openPicker();
    QVERIFY(picker);
    // Two chips of one label, each with its own templates; the chosen one again is "All".
    QCOMPARE(picker->chips().size(), 3);
    // The categories CV and cv differ in case, so they stay two filters, yet both are shown as Cv.
    // The chip at index 2 filters for the lowercase one.
    QCOMPARE(picker->chips()[1]->text(), QString("Cv"));
    QCOMPARE(picker->chips()[2]->text(), QString("Cv"));
    picker->chips()[2]->click();
    QCOMPARE(cardIds(picker), QStringList{"old-cv"});
    QVERIFY(picker->chips()[2]->isChecked() && !picker->chips()[0]->isChecked());
    picker->chips()[2]->click();
    // Clicking the chosen chip again removes the filter: the blank card and the three templates
    // make 4.
    QCOMPARE(picker->category(), std::nullopt);
    QCOMPARE(cardIds(picker).size(), 4);

    // A selection hidden by the search is kept and named; an arrow comes back to the first card.
    picker->setSelection("letter");
    QTest::keyClicks(picker->searchField(), "modern");
    QCOMPARE(cardIds(picker), QStringList{"modern-cv"});
    QCOMPARE(picker->footerCaption()->text(), QString::fromUtf8("Letter  \u00B7  v1.0.0"));
    // Letter is not among the visible cards, so there is no place to move down from; the key picks
    // the first visible card instead.
    QTest::keyClick(picker->grid(), Qt::Key_Down);
    QCOMPARE(picker->selection(), QString("modern-cv"));
    QVERIFY(picker->clearSearchButton()->isVisibleTo(picker));
    // The empty state quotes the search as typed, and arrows do nothing there.
    picker->searchField()->setText(" zz  ");
    QVERIFY(picker->grid()->cards().isEmpty());
    // The spaces around zz are kept in the message, one before and two after.
    QCOMPARE(picker->grid()->emptyText(), QString::fromUtf8("No templates match \u201C zz  \u201D"));
    QTest::keyClick(picker->grid(), Qt::Key_Left);
    QCOMPARE(picker->selection(), QString("modern-cv"));
    picker->clearSearchButton()->click();
    QCOMPARE(picker->searchField()->text(), QString());
    QVERIFY(!picker->clearSearchButton()->isVisibleTo(picker));
    // A click selects; a double click creates too.
    picker->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    // Read after the window is exposed, when the grid has its final size and the card is where the
    // click will land.
    const QPoint blank = picker->grid()->cardRect(0).center();
    QTest::mouseClick(picker->grid()->viewport(), Qt::LeftButton, {}, blank);
    QCOMPARE(picker->selection(), QString("blank-document"));
    QCOMPARE(panels.asked, 0);
    QTest::mouseDClick(picker->grid()->viewport(), Qt::LeftButton, {}, picker->grid()->cardRect(1).center());
    QCOMPARE(picker->selection(), cardIds(picker)[1]);
    // One double click asks for a place exactly once, though it also contains single clicks. No
    // location is set, so the answer is a cancel and nothing is made.
    QCOMPARE(panels.asked, 1);
  }

  void creatingABlankProjectReplacesWhatIsThereAndOpensIt() {
    const QString location = places.filePath("Blank");
    writeFile(location + "/old.rnl", "old");
    QMainWindow* welcome = app->openWindow("welcome");
    // Guarded, because opening a project is expected to destroy the welcome window as well as the
    // picker.
    QPointer<QMainWindow> welcomeAlive(welcome);
    TemplatePickerView* picker = openPicker();
    QVERIFY(picker);
    // Cancelling changes nothing and shows nothing.
    picker->createProject();
    QCOMPARE(panels.asked, 1);
    QVERIFY(panels.alerts.isEmpty());
    QCOMPARE(entriesOf(location), QStringList{"old.rnl"});

    panels.location = location;
    QPointer<QWidget> pickerWindow(picker->window());
    // The window's keys reach their shortcuts while it is the active one.
    QVERIFY(vorel_test::activate(picker->window()));
    QTest::keyClick(picker->grid(), Qt::Key_Return);
    QVERIFY(panels.alerts.isEmpty());
    // The disk is checked straight after the key press without waiting: creation runs inside the
    // key's handling, and only the closing of the windows comes later.
    QCOMPARE(entriesOf(location), QStringList{"main.rnl"});
    QCOMPARE(QFileInfo(location + "/main.rnl").size(), 0);
    // The old folder is moved as a whole, with its file still in it, before a new one of the same
    // name is made.
    QCOMPARE(entriesOf(trashFiles() + "/Blank"), QStringList{"old.rnl"});
    // The temporary path may go through a symbolic link, while the recent list and the workspace
    // hold the resolved path. projectWindow() is given the unresolved one and must still find the
    // window.
    const QString canonical = QFileInfo(location).canonicalFilePath();
    QCOMPARE(RecentProjects::shared().urls().front(), QUrl::fromLocalFile(canonical));
    ProjectWindow* project = app->projectWindow(location);
    QVERIFY(project);
    QTRY_COMPARE(project->view().workspace().selectedFileURL(), QUrl::fromLocalFile(canonical + "/main.rnl"));
    QTRY_VERIFY(!pickerWindow);
    QTRY_VERIFY(!welcomeAlive);
  }

  void aPlainFileOrAnUntrashableItemIsReplacedAndAFailingDeletionStops() {
    // A plain file at the place goes to the Trash, and a folder of its name is made.
    const QString file = places.filePath("Plain");
    writeFile(file, "just a file");
    panels.location = file;
    openPicker()->createProject();
    QVERIFY(panels.alerts.isEmpty());
    QCOMPARE(entriesOf(file), QStringList{"main.rnl"});
    QVERIFY(QFileInfo(trashFiles() + "/Plain").isFile());

    // A Trash that refuses: the folder is deleted instead.
    app = std::make_unique<VorelApp>(panels);
    const QString refused = places.filePath("Refused");
    writeFile(refused + "/old.rnl", "old");
    ops.trashRefuses = true;
    panels.location = refused;
    openPicker()->createProject();
    QVERIFY(panels.alerts.isEmpty());
    QCOMPARE(entriesOf(refused), QStringList{"main.rnl"});
    // The old folder must not have reached the Trash before the refusal; it is gone for good by
    // way of remove().
    QVERIFY(!QFileInfo::exists(trashFiles() + "/Refused"));

    // Neither: the alert shows the deletion's text and nothing is made.
    app = std::make_unique<VorelApp>(panels);
    const QString stuck = places.filePath("Stuck");
    writeFile(stuck + "/old.rnl", "old");
    // trashRefuses is still set from the case before, so now both ways of clearing the place fail.
    ops.removeRefuses = true;
    TemplatePickerView* picker = openPicker();
    panels.location = stuck;
    picker->createProject();
    // Exactly one alert, carrying the text of remove() and not the one from trash(). Afterwards
    // the picker holds no error, the old file is untouched and the window stays open for another
    // try, which the next step makes.
    QCOMPARE(panels.alerts, QStringList{"Permission denied"});
    QCOMPARE(picker->creationError(), std::nullopt);
    QCOMPARE(entriesOf(stuck), QStringList{"old.rnl"});
    QVERIFY(findPickerWindow());

    // A place under a plain file cannot be made: the system's text, nothing touched outside.
    ops.trashRefuses = ops.removeRefuses = false;
    panels.alerts.clear();
    // The path Plain became a folder in the first case, with main.rnl as a plain file in it. A
    // folder below that file cannot be made, and the system answers with Not a directory.
    panels.location = file + "/main.rnl/Project";
    picker->createProject();
    QCOMPARE(panels.alerts.size(), 1);
    QVERIFY2(panels.alerts.front().contains("Not a directory"), qPrintable(panels.alerts.front()));
    QCOMPARE(entriesOf(file), QStringList{"main.rnl"});
  }

  void aTemplateProjectOpensItsEntryAndAHiddenSelectionCreates() {
    // The entry is named twice: in the manifest for the picker to read, and as the path where the
    // helper writes the file.
    addUserTemplate("report", "[template]\nentrypoint = \"chapters/start.rnl\"\n", "chapters/start.rnl");
    addUserTemplate("letter");
    TemplatePickerView* picker = openPicker();
    const QString location = places.filePath("Report");
    panels.location = location;
    picker->setSelection("report");
    // Hidden by the search, it is still what Return creates from.
    QTest::keyClicks(picker->searchField(), "letter");
    QCOMPARE(cardIds(picker), QStringList{"letter"});
    QVERIFY(vorel_test::activate(picker->window()));
    // Return is pressed in the search field, where the user still is after typing, and must create
    // from the selection and not from the one visible card.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QVERIFY(panels.alerts.isEmpty());
    // The contents of the template folder are copied, without the folder itself or the manifest.
    QCOMPARE(entriesOf(location), QStringList{"chapters"});
    const QString canonical = QFileInfo(location).canonicalFilePath();
    ProjectWindow* project = app->projectWindow(location);
    QVERIFY(project);
    QTRY_COMPARE(project->view().workspace().selectedFileURL(),
                 QUrl::fromLocalFile(canonical + "/chapters/start.rnl"));
    // Creating from a user template also puts the package into the installed packages, under its
    // name and version.
    QVERIFY(QDir(TemplateStore::installedPackagesFolder() + "/report/1.0.0").exists());
  }

  void aScaffoldFailingHalfWayIsTrashedByTheNextAttempt() {
    const QString folder = addUserTemplate("broken");
    writeFile(folder + "/template/a.rnl", "a");
    // A socket cannot be copied: the copy stops there with the system's reason.
    QDir().mkpath(folder + "/template/z");
    // Must live until the first attempt is over, since the server removes its socket file when it
    // closes.
    QLocalServer socket;
    QVERIFY(socket.listen(folder + "/template/z/socket"));
    TemplatePickerView* picker = openPicker();
    const QString location = places.filePath("Half");
    panels.location = location;
    picker->setSelection("broken");
    picker->createProject();
    QCOMPARE(panels.alerts.size(), 1);
    // The failed attempt leaves its folder behind, and the picker stays open. The next attempt
    // finds that folder as it would any existing item.
    QVERIFY(QDir(location).exists());
    QVERIFY(findPickerWindow());
    // Again, from the blank card: the half-made folder goes to the Trash first.
    picker->setSelection("blank-document");
    picker->createProject();
    // Still the one alert from before, so the second attempt raised none.
    QCOMPARE(panels.alerts.size(), 1);
    QCOMPARE(entriesOf(location), QStringList{"main.rnl"});
    QVERIFY(QDir(trashFiles() + "/Half").exists());
  }

  void thePopoverAddsFromTheRegistry() {
    addUserTemplate("old-cv", "categories = [\"cv\"]\n");
    LoopbackServer server;
    // The function is called on the spot, so the server holds the archive's bytes as a ready
    // answer. If the archive cannot be opened the body is empty, and the add further down fails.
    server.set("/preview/good-cv-1.0.0.tar.gz", Answer{200, [] {
                 QFile file(QStringLiteral(VOREL_TEMPLATE_ARCHIVES "/good.tar.gz"));
                 return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
               }()});
    TemplatePickerView* picker = openPicker();
    picker->addOptions.registry = QString::fromStdString(server.url());
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    // A chip is chosen so that the later success has a filter to drop; the new template need not
    // belong to this category.
    picker->chips()[1]->click();
    QCOMPARE(picker->category(), QString("cv"));

    QTest::mouseClick(picker->addButton(), Qt::LeftButton, {}, QPoint(13, 13));
    TemplateAddPopover* popover = picker->popover();
    QTRY_VERIFY(popover->isVisible());
    QVERIFY(popover->captionLabel()->text().startsWith("Any template package published on "));
    // A blank name: "Add" is off, but Return still asks the store, which names the fault.
    popover->nameField()->setText("   ");
    QVERIFY(!popover->addButton()->isEnabled());
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    QTRY_VERIFY(!picker->isAdding());
    QCOMPARE(picker->addError(), QString::fromUtf8("Enter a package name, e.g. \u201Cmodern-cv\u201D."));
    QVERIFY(popover->errorLabel()->isVisible());

    // A version that is not there keeps the popover, the message and both fields.
    popover->nameField()->setText("good-cv");
    QVERIFY(popover->addButton()->isEnabled());
    popover->versionField()->setText("9.9.9");
    QTest::keyClick(popover->versionField(), Qt::Key_Return);
    // Checked before the event loop runs again, while the request cannot have finished yet. The
    // button is off and the progress shows for just this time.
    QVERIFY(picker->isAdding() && !popover->addButton()->isEnabled() && popover->progress()->isVisible());
    QTRY_VERIFY(!picker->isAdding());
    QVERIFY(picker->addError()->contains("isn\u2019t on the Runel package registry"));
    QVERIFY(popover->isVisible());
    QCOMPARE(popover->nameField()->text(), QString("good-cv"));
    QCOMPARE(popover->versionField()->text(), QString("9.9.9"));
    // Reopening clears only the message.
    popover->hide();
    picker->openAddPopover();
    // The message is cleared by reopening, not by hiding. The fields keep their text, so a wrong
    // version can be corrected without typing the name again.
    QVERIFY(!picker->addError() && !popover->errorLabel()->isVisible());
    QCOMPARE(popover->versionField()->text(), QString("9.9.9"));

    // Return twice while it runs starts one add; success closes and empties the popover, drops
    // the chip and selects the new card, which a search hides but Create… still makes.
    popover->versionField()->setText("1.0.0");
    picker->setSearch("nothing like it");
    QTest::keyClick(popover->versionField(), Qt::Key_Return);
    // The second key arrives while the first add is running and must be ignored. The request count
    // of 1 below proves it; two adds would have asked the server twice.
    QTest::keyClick(popover->versionField(), Qt::Key_Return);
    QTRY_VERIFY(!picker->isAdding());
    QCOMPARE(server.requests("/preview/good-cv-1.0.0.tar.gz"), 1);
    QCOMPARE(picker->addError(), std::nullopt);
    QVERIFY(!popover->isVisible());
    QVERIFY(popover->nameField()->text().isEmpty() && popover->versionField()->text().isEmpty());
    QCOMPARE(picker->category(), std::nullopt);
    QVERIFY(picker->chips()[0]->isChecked());
    // An added package has its version in the id, unlike the user templates, whose id is the plain
    // folder name.
    QCOMPARE(picker->selection(), QString("good-cv-1.0.0"));
    QCOMPARE(picker->footerCaption()->text(), QString::fromUtf8("Good Cv  \u00B7  v1.0.0"));
    // The search is left alone by the add, so no card is visible although one is selected.
    // Creation works from the selection and succeeds all the same.
    QVERIFY(cardIds(picker).isEmpty());
    panels.location = places.filePath("Good");
    picker->createProject();
    QVERIFY(QFileInfo(places.filePath("Good/main.rnl")).isFile());
  }

  void aReopenedPickerShowsItsPicturesFromTheCache() {
    const QString folder = addUserTemplate("pictured");
    QVERIFY(solidImage({120, 170}, Qt::green).save(folder + "/thumbnail.png"));
    TemplatePickerView* picker = openPicker();
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    // The thumbnail exists only once its card is laid out, and its image arrives later still. Both
    // are waited for, in this order, to avoid asking a null pointer for its image.
    QTRY_VERIFY(picker->grid()->thumbnail("pictured") && !picker->grid()->thumbnail("pictured")->image().isNull());
    QPointer<QWidget> first(picker->window());
    picker->dismiss();
    QTRY_VERIFY(!first);
    // Taken after the first window is gone, so any read started by the second picker raises the
    // number.
    const int reads = TemplateThumbnail::readsStarted();
    picker = openPicker();
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    QVERIFY(picker->grid()->thumbnail("pictured"));
    // No retry here: a picture from the cache must be there as soon as the window is, without an
    // empty moment.
    QVERIFY(!picker->grid()->thumbnail("pictured")->image().isNull());
    QCOMPARE(TemplateThumbnail::readsStarted(), reads);
  }

  void aThousandTemplatesKeepOneScreenOfThumbnails() {
    // Four digits with leading zeros make the order by name the same as by number, so that t0039
    // has a known place.
    for (int i = 0; i < 1000; ++i) addUserTemplate(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')));
    TemplatePickerView* picker = openPicker();
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    QCOMPARE(picker->grid()->cards().size(), 1001);
    // Three rows of four cards are the most that may have a thumbnail at one time; one for each of
    // the 1001 cards would hold far too many images.
    QVERIFY(picker->grid()->thumbnails().size() <= 3 * 4);
    // Arrows bring the selection into view, scrolling just so far.
    for (int i = 0; i < 10; ++i) QTest::keyClick(picker->grid(), Qt::Key_Down);
    // The selection starts at index 0, the blank card, and each of the ten keys moves it down one
    // row of 4, to index 40. The blank card shifts the templates by one, so index 40 is t0039.
    QCOMPARE(picker->selection(), QString("t0039"));
    const QRect card = picker->grid()->cardRect(40);
    // The rectangle is in viewport coordinates, so this means that the whole card is inside the
    // visible part after scrolling.
    QVERIFY(card.top() >= 0 && card.bottom() < picker->grid()->viewport()->height());
    QVERIFY(picker->grid()->thumbnail("t0039"));
    QVERIFY(picker->grid()->thumbnails().size() <= 3 * 4);
  }

  void screenshotOfThePickerOverTwoTemplates() {
    const QString first = addUserTemplate("alpha", "description = \"The first one\"\n");
    const QString second = addUserTemplate("beta", "description = \"The second one\"\n");
    QVERIFY(solidImage({600, 848}, QColor(200, 40, 40)).save(first + "/thumbnail.png"));
    QVERIFY(solidImage({600, 848}, QColor(40, 40, 200)).save(second + "/thumbnail.png"));
    TemplatePickerView* picker = openPicker();
    QVERIFY(QTest::qWaitForWindowExposed(picker->window()));
    QTRY_VERIFY(picker->grid()->thumbnail("alpha") && !picker->grid()->thumbnail("alpha")->image().isNull());
    // The image is loaded, but the card still has to be painted with it before the window is
    // grabbed.
    QTest::qWait(50);
    const QImage shot = picker->window()->grab().toImage();
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/template_picker.png")));
    const qreal ratio = shot.devicePixelRatio();
    auto pixel = [&](QPoint point) { return shot.pixelColor((QPointF(point) * ratio).toPoint()); };
    // Grid and button give their own coordinates, while the picture is of the whole window, so
    // each point is mapped first and scaled to pixels afterwards.
    auto inPicker = [&](QWidget* widget, QPoint point) { return widget->mapTo(picker->window(), point); };
    TemplateGrid* grid = picker->grid();
    // The blank card's accent border on its left edge, its white page in the middle.
    const QRect blank = grid->previewRect(0);
    // One point inside the left edge, halfway down, where the border is straight and away from the
    // corners. The blank card has it because it is the first selection.
    const QColor border = pixel(inPicker(grid->viewport(), QPoint(blank.left() + 1, blank.center().y())));
    QVERIFY2(border.blue() > 180 && border.red() < 120, qPrintable(border.name()));
    QCOMPARE(pixel(inPicker(grid->viewport(), blank.center())), QColor(Qt::white));
    // The second card's picture.
    const QColor picture = pixel(inPicker(grid->viewport(), grid->previewRect(1).center()));
    QVERIFY2(near(picture, QColor(200, 40, 40)), qPrintable(picture.name()));
    // Ink of "Create…" in the footer.
    QPushButton* create = picker->createButton();
    int ink = 0;
    const QPoint origin = inPicker(create, QPoint(0, 0));
    // Only the middle half in each direction is searched, which leaves out the button's border and
    // corners. More than 10 dark points there mean that the label was really drawn.
    for (int y = create->height() / 4; y < create->height() * 3 / 4; ++y)
      for (int x = create->width() / 4; x < create->width() * 3 / 4; ++x)
        if (pixel(origin + QPoint(x, y)).lightness() < 100) ++ink;
    QVERIFY2(ink > 10, qPrintable(QString::number(ink)));
  }
};

}  // namespace template_picker_test

VOREL_WIDGET_TEST(template_picker_test)(int argc, char** argv) {
  // Comes before QApplication, so the folders that Qt and the app look up later are settled by
  // then. Destruction runs in reverse: the test object with its temporary directory goes first,
  // then the application.
  vorel_test::isolateWidgetTest();
  QApplication application(argc, argv);
  template_picker_test::TemplatePickerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "template_picker_test.moc"
