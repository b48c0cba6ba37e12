// The project navigator as a widget over a real workspace: clicks and keys through the view, the
// rename field, the shortcut claim, the painted rows and a folder of 100,000 entries.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>
#include <unistd.h>

#include "activate_window.h"
#include "core/editor/services/named_colors.h"
#include "core/workspace/file_node.h"
#include "core/workspace/workspace.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/navigator/navigator_row.h"
#include "ui/navigator/project_navigator_view.h"
#include "ui/navigator/rename_text_field.h"
#include "no_panels.h"
#include "core/workspace/undo_manager.h"
#include <QClipboard>
#include <QMenu>

namespace project_navigator_test {

// Standard error while it lives, for the workspace's "Vorel: " lines.
class CapturedLog {
public:
  CapturedLog() {
    m_file.open();
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    dup2(m_file.handle(), STDERR_FILENO);
  }
  ~CapturedLog() { restore(); }
  QString text() {
    restore();
    m_file.seek(0);
    return QString::fromUtf8(m_file.readAll());
  }

private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }
  QTemporaryFile m_file;
  int m_saved = -1;
};

// Answers the Trash question and keeps the titles it was asked with.
class TrashPanels final : public NoPanels {
public:
  bool answer = true;
  QStringList titles;
  bool confirmMoveToTrash(QWidget*, const QString& title) override {
    titles << title;
    return answer;
  }
};

// A project folder in a window of its own with the navigator filling it, active and focused.
struct Tree {
  QTemporaryDir dir;
  TrashPanels panels;
  UndoManager undo;
  QList<QList<QUrl>> shown;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<QWidget> window;
  ProjectNavigatorView* view = nullptr;
  double now = 100;

  explicit Tree(const QStringList& files) {
    for (const QString& name : files) {
      QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
      if (name.endsWith(QLatin1Char('/'))) continue;
      QFile file(dir.filePath(name));
      if (file.open(QIODevice::WriteOnly)) file.write("x");
    }
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath()));
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    view = new ProjectNavigatorView(*workspace);
    view->clock = [this] { return now; };
    view->setFileOperations(&panels, &undo);
    view->showItems = [this](const QList<QUrl>& items) { shown.append(items); };
    column->addWidget(view);
    window->resize(280, 420);
    view->setActive(true);
  }
  bool show() {
    if (!vorel_test::activate(window.get())) return false;
    return QTest::qWaitFor([&] { return view->hasFocus(); });
  }
  QUrl url(const QString& name) const {
    return QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath() + QLatin1Char('/') + name);
  }
  bool exists(const QString& name) const { return QFileInfo::exists(dir.filePath(name)); }
  QPoint at(const QString& name) const { return view->rowRect(url(name)).center(); }
  void click(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at(name));
  }
  void doubleClick(const QString& name) {
    click(name);
    now += 0.2;
    click(name);
    now += 1;
  }
  QModelIndex index(const QString& name) const {
    return t_model().index(t_model().rowOf(url(name)));
  }
  const NavigatorModel& t_model() const { return view->navigatorModel(); }
  // The menu of a row, or of the empty area for an empty name.
  std::unique_ptr<QMenu> menu(const QString& name = {}) const {
    return view->contextMenu(name.isEmpty() ? QModelIndex() : index(name));
  }
  static QStringList labels(const QMenu& menu) {
    QStringList out;
    for (QAction* action : menu.actions())
      if (!action->isSeparator()) out.append(action->text());
    return out;
  }
  bool run(const QString& row, const QString& label) {
    std::unique_ptr<QMenu> shownMenu = menu(row);
    for (QAction* action : shownMenu->actions())
      if (action->text() == label) {
        action->trigger();
        return true;
      }
    return false;
  }
  // A drop of `urls` at `point` of the viewport, as the file manager or a row's drag makes it.
  bool drop(const QList<QUrl>& urls, QPoint point) {
    view->hoverDrag(point);
    return view->dropURLs(urls, point);
  }
  QStringList selected() const {
    QStringList names;
    for (const QUrl& url : view->controller().tree().selection.items()) names.append(url.fileName());
    names.sort();
    return names;
  }
};

QColor pixel(const QImage& image, QPointF point) { return image.pixelColor((point * image.devicePixelRatio()).toPoint()); }

bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < tolerance;
}

int inkIn(const QImage& image, const QRectF& box, QColor ink) {
  const double ratio = image.devicePixelRatio();
  int found = 0;
  for (int y = int(box.top() * ratio); y < int(box.bottom() * ratio); ++y)
    for (int x = int(box.left() * ratio); x < int(box.right() * ratio); ++x)
      if (image.rect().contains(x, y) && near(image.pixelColor(x, y), ink, 60)) ++found;
  return found;
}

class ProjectNavigatorTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void renamingPreselectsTheStemAndCommitsOnReturn() {
    Tree t({"main.rnl", "archive.tar.gz", "figures/plot.svg", "b.rnl"});
    QVERIFY(t.show());
    struct Case {
      const char* name;
      const char* preselected;
    };
    for (const Case& c : {Case{"main.rnl", "main"}, Case{"archive.tar.gz", "archive.tar"}, Case{"figures", "figures"}}) {
      const QString name = QString::fromLatin1(c.name);
      t.doubleClick(name);
      QTRY_VERIFY2(t.view->renameField() && t.view->renameField()->hasFocus(), c.name);
      QCOMPARE(t.view->renameField()->text(), name);
      QCOMPARE(t.view->renameField()->selectedText(), QString::fromLatin1(c.preselected));
      // Escape renames nothing and the tree takes the keys back.
      QTest::keyClicks(t.view->renameField(), "zz");
      QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
      QTRY_VERIFY(t.view->hasFocus());
      QVERIFY(!t.view->renameField());
      QVERIFY(t.exists(name));
    }

    // Return with the name typed over the stem keeps the extension.
    t.click(QStringLiteral("main.rnl"));
    QTest::keyClick(t.view, Qt::Key_Return);
    QTRY_VERIFY(t.view->renameField() && t.view->renameField()->hasFocus());
    QTest::keyClicks(t.view->renameField(), "intro");
    QTest::keyClick(t.view->renameField(), Qt::Key_Return);
    QVERIFY(t.exists(QStringLiteral("intro.rnl")));
    QVERIFY(!t.exists(QStringLiteral("main.rnl")));
    QTRY_VERIFY(t.view->hasFocus());
    QCOMPARE(t.selected(), QStringList{QStringLiteral("intro.rnl")});

    // Unchanged: nothing, and nothing logged. A name that exists: refused with its line.
    {
      CapturedLog log;
      QTest::keyClick(t.view, Qt::Key_Return);
      QTRY_VERIFY(t.view->renameField() && t.view->renameField()->hasFocus());
      QTest::keyClick(t.view->renameField(), Qt::Key_Return);
      QCOMPARE(log.text(), QString());
    }
    QTRY_VERIFY(t.view->hasFocus());
    {
      CapturedLog log;
      QTest::keyClick(t.view, Qt::Key_Return);
      QTRY_VERIFY(t.view->renameField() && t.view->renameField()->hasFocus());
      t.view->renameField()->selectAll();
      QTest::keyClicks(t.view->renameField(), "b.rnl");
      QTest::keyClick(t.view->renameField(), Qt::Key_Return);
      QCOMPARE(log.text(), QString::fromUtf8("Vorel: rename skipped — b.rnl already exists\n"));
    }
    QVERIFY(t.exists(QStringLiteral("intro.rnl")));
  }

  void aClickOnAnotherRowCommitsWithoutAskingForTheFocus() {
    Tree t({"a.rnl", "b.rnl"});
    QVERIFY(t.show());
    t.doubleClick(QStringLiteral("a.rnl"));
    QTRY_VERIFY(t.view->renameField() && t.view->renameField()->hasFocus());
    QTest::keyClicks(t.view->renameField(), "a2");
    QSignalSpy focus(&t.view->controller(), &NavigatorController::focusRequested);
    t.click(QStringLiteral("b.rnl"));
    QTRY_VERIFY(t.exists(QStringLiteral("a2.rnl")));
    QTest::qWait(20);
    QCOMPARE(focus.count(), 0);
    QCOMPARE(t.selected(), QStringList{QStringLiteral("b.rnl")});
  }

  void theTreeClaimsCtrlGAndCtrlDOnlyWithASelection() {
    Tree t({"a.rnl", "b.rnl"});
    int fired = 0;
    for (QKeySequence keys : {QKeySequence(Qt::ControlModifier | Qt::Key_G), QKeySequence(Qt::ControlModifier | Qt::Key_D)}) {
      auto* shortcut = new QShortcut(keys, t.window.get());
      QObject::connect(shortcut, &QShortcut::activated, [&fired] { ++fired; });
    }
    QVERIFY(t.show());
    QTest::keyClick(t.view, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(fired, 1);
    t.click(QStringLiteral("a.rnl"));
    QTest::keyClick(t.view, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(t.view, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(fired, 1);
  }

  void keysThroughTheViewAndTheOpenAfterTheRelease() {
    Tree t({"a.rnl", "b.rnl", "c.rnl"});
    QVERIFY(t.show());
    // Nothing selected: Down takes the first row; held, it opens nothing until released.
    QTest::keyPress(t.view, Qt::Key_Down);
    QTest::keyPress(t.view, Qt::Key_Down);
    QCOMPARE(t.selected(), QStringList{QStringLiteral("b.rnl")});
    QTest::qWait(250);
    QVERIFY(t.workspace->selectedFileURL().isEmpty());
    QTest::keyRelease(t.view, Qt::Key_Down);
    QTRY_COMPARE(t.workspace->selectedFileURL(), t.url(QStringLiteral("b.rnl")));
    // Shift-click from b to the last row, then Escape keeps the last clicked.
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    QCOMPARE(t.selected(), (QStringList{QStringLiteral("b.rnl"), QStringLiteral("c.rnl")}));
    // Return with two selected goes on to the window.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(t.view, &enter);
    QVERIFY(!enter.isAccepted());
    QTest::keyClick(t.view, Qt::Key_Escape);
    QCOMPARE(t.selected(), QStringList{QStringLiteral("c.rnl")});
    // A click on the empty area below the rows empties the selection.
    QTest::mouseClick(t.view->viewport(), Qt::LeftButton, {}, QPoint(40, t.view->viewport()->height() - 10));
    QVERIFY(t.selected().isEmpty());
  }

  void threeAdjacentSelectedRowsPaintOneAccentBlock() {
    Tree t({"a.rnl", "b.rnl", "c.rnl", "d.rnl"});
    QVERIFY(t.show());
    t.click(QStringLiteral("a.rnl"));
    t.now += 1;
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    // Drawn once the file the first click opened is the active one.
    QTRY_COMPARE(t.view->controller().displayedSelection().size(), 3);
    QTRY_VERIFY(t.view->hasFocus());
    QImage shot = t.view->grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/project_navigator_rows.png"));
    const QColor accent = toQColor(namedColor(NamedColor::controlAccent), false);
    const QColor white = toQColor(namedColor(NamedColor::white), false);
    const QRect a = t.view->rowRect(t.url(QStringLiteral("a.rnl")));
    const QRect b = t.view->rowRect(t.url(QStringLiteral("b.rnl")));
    const QRect c = t.view->rowRect(t.url(QStringLiteral("c.rnl")));
    const QRect d = t.view->rowRect(t.url(QStringLiteral("d.rnl")));
    const QColor background = pixel(shot, QPointF(d.right() - 10, d.center().y()));
    QVERIFY(!near(background, accent));
    // One block: accent where the rows meet, background at the outer corners 2 points in.
    for (const QRect& boundary : {a, b}) {
      const QPointF between(boundary.right() - 10, boundary.bottom() + 0.5);
      QVERIFY2(near(pixel(shot, between), accent), qPrintable(pixel(shot, between).name()));
      const QPointF squareCorner(boundary.left() + 4 + 1, boundary.bottom() + 0.5);
      QVERIFY2(near(pixel(shot, squareCorner), accent), qPrintable(pixel(shot, squareCorner).name()));
    }
    // The pixel 1 to 2 points in from both edges of each outer corner.
    for (QPointF corner : {QPointF(a.left() + 4 + 1, a.top() + 1), QPointF(a.right() - 4 - 1, a.top() + 1),
                           QPointF(c.left() + 4 + 1, c.bottom() - 1), QPointF(c.right() - 4 - 1, c.bottom() - 1)})
      QVERIFY2(near(pixel(shot, corner), background),
               qPrintable(pixel(shot, corner).name() + QStringLiteral(" at %1,%2 of %3").arg(corner.x()).arg(corner.y()).arg(shot.width())));
    NavigatorRow row;
    for (const QRect& selected : {a, b, c})
      QVERIFY(inkIn(shot, row.iconRect(QRectF(selected)).adjusted(20, 0, 40, 0), white) > 5);
    // Losing the focus: the muted fill, dark ink.
    auto* other = new QLineEdit(t.window.get());
    other->show();
    other->setFocus();
    QTRY_VERIFY(!t.view->hasFocus());
    shot = t.view->grab().toImage();
    const QColor muted = toQColor(namedColor(NamedColor::unemphasizedSelectedContentBackground), false);
    QVERIFY(near(pixel(shot, QPointF(b.right() - 10, b.center().y())), muted));
    QCOMPARE(inkIn(shot, row.iconRect(QRectF(b)).adjusted(20, 0, 40, 0), white), 0);
  }

  void theLockBadgeFollowsTheNameAndHidesWhileRenaming() {
    NavigatorRow row;
    row.node = std::make_shared<FileNode>(QUrl::fromLocalFile(QStringLiteral("/p/Notes.rnl")), false);
    row.level = 3;
    const QRectF rect(0, 0, 260, NavigatorRow::height());
    QCOMPARE(row.chevronRect(rect).left(), 56.0 + NavigatorRow::spacing);
    QVERIFY(row.lockRect(rect).isEmpty());
    row.isLocked = true;
    const QRectF lock = row.lockRect(rect);
    QVERIFY(!lock.isEmpty());
    QVERIFY(lock.left() > row.nameRect(rect).right());
    QVERIFY(lock.left() < row.nameRect(rect).left() + 80);
    // A long name gives way to the badge and the trailing space.
    row.node = std::make_shared<FileNode>(QUrl::fromLocalFile(QStringLiteral("/p/") + QString(200, QLatin1Char('n'))), false);
    QVERIFY(row.lockRect(rect).right() <= rect.right() - NavigatorRow::trailingSpace);
    row.isRenaming = true;
    QVERIFY(row.lockRect(rect).isEmpty());
  }

  void newFilesTakeFreeNamesAndOpenInRename() {
    Tree t({"ch/Untitled.rnl", "ch/Untitled 2.rnl", "ch/inner.rnl", "z.rnl"});
    QVERIFY(t.show());
    for (const char* name : {"Untitled.rnl", "Untitled 2.rnl"}) {
      QVERIFY(t.run({}, QStringLiteral("New File")));
      QCOMPARE(t.selected(), QStringList{QString::fromLatin1(name)});
      QCOMPARE(t.workspace->selectedFileURL(), t.url(QString::fromLatin1(name)));
      QTRY_VERIFY(t.view->renameField() && t.view->renameField()->hasFocus());
      QCOMPARE(t.view->renameField()->selectedText(), QString::fromLatin1(name).chopped(4));
      QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
      QTRY_VERIFY(t.view->hasFocus());
    }
    // On a folder's row: inside it, which opens; on a file's row inside it: beside that file.
    QVERIFY(t.run(QStringLiteral("ch"), QStringLiteral("New File")));
    QCOMPARE(t.workspace->selectedFileURL(), t.url(QStringLiteral("ch/Untitled 3.rnl")));
    QVERIFY(t.view->controller().tree().expandedFolders.contains(t.url(QStringLiteral("ch"))));
    QVERIFY(t.view->navigatorModel().rowOf(t.url(QStringLiteral("ch/Untitled 3.rnl"))) >= 0);
    QTRY_VERIFY(t.view->renameField());
    QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
    QVERIFY(t.run(QStringLiteral("ch/inner.rnl"), QStringLiteral("New File")));
    QCOMPARE(t.workspace->selectedFileURL(), t.url(QStringLiteral("ch/Untitled 4.rnl")));
    QTRY_VERIFY(t.view->renameField());
    QTest::keyClick(t.view->renameField(), Qt::Key_Escape);

    // Only an image on the clipboard: an empty file.
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    QVERIFY(t.run(QStringLiteral("z.rnl"), QStringLiteral("New File from Clipboard")));
    QCOMPARE(t.workspace->selectedFileURL(), t.url(QStringLiteral("Untitled 3.rnl")));
    QCOMPARE(QFileInfo(t.dir.filePath(QStringLiteral("Untitled 3.rnl"))).size(), 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("= Pasted"));
    QVERIFY(t.run({}, QStringLiteral("New File from Clipboard")));
    QFile pasted(t.dir.filePath(QStringLiteral("Untitled 4.rnl")));
    QVERIFY(pasted.open(QIODevice::ReadOnly));
    QCOMPARE(pasted.readAll(), QByteArray("= Pasted"));

    // A new folder, and a group of the selection.
    QTRY_VERIFY(t.view->renameField());
    QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
    QVERIFY(t.run({}, QStringLiteral("New Folder")));
    QVERIFY(QFileInfo(t.dir.filePath(QStringLiteral("Untitled Folder"))).isDir());
    QCOMPARE(t.selected(), QStringList{QStringLiteral("Untitled Folder")});
    QTRY_VERIFY(t.view->renameField());
    QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
    t.view->controller().tapRow(t.url(QStringLiteral("z.rnl")), {}, t.now += 1);
    QTest::keyClick(t.view, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(t.exists(QStringLiteral("New Folder/z.rnl")));
    QCOMPARE(t.selected(), QStringList{QStringLiteral("New Folder")});
    QTRY_VERIFY(t.view->renameField());
  }

  void theMenusFollowTheSelectionAndTheLock() {
    Tree t({"Notes.RNL", "refs.bib", "figures/a.svg"});
    QVERIFY(t.show());
    QVERIFY(!Tree::labels(*t.menu()).contains(QStringLiteral("New Folder from Selection")));
    QVERIFY(!Tree::labels(*t.menu(QStringLiteral("refs.bib"))).contains(QStringLiteral("New Folder from Selection")));
    QVERIFY(Tree::labels(*t.menu(QStringLiteral("Notes.RNL"))).contains(QStringLiteral("Lock Preview to This File")));
    for (const char* name : {"refs.bib", "figures"})
      QVERIFY(!Tree::labels(*t.menu(QString::fromLatin1(name))).join(QLatin1Char('|')).contains(QStringLiteral("Lock")));
    QVERIFY(!Tree::labels(*t.menu(QStringLiteral("figures"))).contains(QStringLiteral("Open in New Tab")));
    QVERIFY(t.run(QStringLiteral("Notes.RNL"), QStringLiteral("Lock Preview to This File")));
    QCOMPARE(t.workspace->lockedFileURL(), t.url(QStringLiteral("Notes.RNL")));
    QVERIFY(Tree::labels(*t.menu(QStringLiteral("Notes.RNL"))).contains(QStringLiteral("Unlock Preview")));
    t.click(QStringLiteral("refs.bib"));
    QVERIFY(Tree::labels(*t.menu()).contains(QStringLiteral("New Folder from Selection")));
    // Open in New Tab adds a tab.
    QVERIFY(t.run(QStringLiteral("Notes.RNL"), QStringLiteral("Open in New Tab")));
    QTRY_COMPARE(t.workspace->tabs().size(), 2);

    // Show in File Manager: a selected row with another selected shows both; the empty area the project.
    t.now += 1;
    t.click(QStringLiteral("refs.bib"));
    t.now += 1;
    t.click(QStringLiteral("Notes.RNL"), Qt::ControlModifier);
    QVERIFY(t.run(QStringLiteral("refs.bib"), QStringLiteral("Show in File Manager")));
    QVERIFY(t.run(QStringLiteral("figures"), QStringLiteral("Show in File Manager")));
    QVERIFY(t.run({}, QStringLiteral("Show in File Manager")));
    QCOMPARE(t.shown.size(), 3);
    QCOMPARE(QSet<QUrl>(t.shown[0].begin(), t.shown[0].end()),
             (QSet<QUrl>{t.url(QStringLiteral("refs.bib")), t.url(QStringLiteral("Notes.RNL"))}));
    QCOMPARE(t.shown[1], QList<QUrl>{t.url(QStringLiteral("figures"))});
    QCOMPARE(t.shown[2], QList<QUrl>{t.workspace->rootURL});
  }

  void duplicatesFollowTheRowOrTheSelection() {
    Tree t({"a.rnl", "b.rnl", "c.rnl", "d.rnl"});
    QVERIFY(t.show());
    t.click(QStringLiteral("a.rnl"));
    t.now += 1;
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    QVERIFY(t.run(QStringLiteral("d.rnl"), QStringLiteral("Duplicate")));
    QVERIFY(t.exists(QStringLiteral("d copy.rnl")));
    QVERIFY(!t.exists(QStringLiteral("a copy.rnl")));
    QCOMPARE(t.selected(), QStringList{QStringLiteral("d copy.rnl")});
    QTRY_VERIFY(t.view->renameField());
    QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
    QTRY_VERIFY(t.view->hasFocus());
    t.click(QStringLiteral("a.rnl"));
    t.now += 1;
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    QTest::keyClick(t.view, Qt::Key_D, Qt::ControlModifier);
    for (const char* copy : {"a copy.rnl", "b copy.rnl", "c copy.rnl"}) QVERIFY2(t.exists(QString::fromLatin1(copy)), copy);
    QTRY_COMPARE(t.selected(), (QStringList{QStringLiteral("a copy.rnl"), QStringLiteral("b copy.rnl"), QStringLiteral("c copy.rnl")}));
    QTest::qWait(20);
    QVERIFY(!t.view->renameField());
  }

  void theTrashAsksFirstAndUndoBringsItemsBack() {
    Tree t({"a.rnl", "b.rnl", "c.rnl", "old.rnl"});
    QVERIFY(t.show());
    t.click(QStringLiteral("a.rnl"));
    t.now += 1;
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    t.panels.answer = false;
    QVERIFY(t.run(QStringLiteral("b.rnl"), QStringLiteral("Move to Trash")));
    QTRY_COMPARE(t.panels.titles.size(), 1);
    QVERIFY(t.run(QStringLiteral("old.rnl"), QStringLiteral("Move to Trash")));
    QTRY_COMPARE(t.panels.titles.size(), 2);
    QCOMPARE(t.panels.titles[0], QStringLiteral("Do you want to move 3 items to the Trash?"));
    QCOMPARE(t.panels.titles[1], QString::fromUtf8("Do you want to move “old.rnl” to the Trash?"));
    QVERIFY(t.exists(QStringLiteral("old.rnl")));
    QVERIFY(t.view->controller().pendingDeletion().isEmpty());

    // The delete key while renaming does nothing.
    QTest::keyClick(t.view, Qt::Key_Return);  // three selected: no rename
    t.click(QStringLiteral("old.rnl"));
    QTest::keyClick(t.view, Qt::Key_Return);
    QTRY_VERIFY(t.view->renameField() && t.view->renameField()->hasFocus());
    QVERIFY(!t.view->controller().requestDelete());
    QTest::keyClick(t.view->renameField(), Qt::Key_Escape);
    QTRY_VERIFY(t.view->hasFocus());
    QCOMPARE(t.panels.titles.size(), 2);

    // Confirmed: gone, nothing selected; Ctrl+Z in the tree brings them back.
    t.panels.answer = true;
    t.now += 1;
    t.click(QStringLiteral("a.rnl"));
    t.now += 1;
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    QTest::keyClick(t.view, Qt::Key_Backspace);
    QTRY_VERIFY(!t.exists(QStringLiteral("b.rnl")));
    QVERIFY(!t.exists(QStringLiteral("a.rnl")) && !t.exists(QStringLiteral("c.rnl")));
    QVERIFY(t.selected().isEmpty());
    QTest::keyClick(t.view, Qt::Key_Z, Qt::ControlModifier);
    for (const char* name : {"a.rnl", "b.rnl", "c.rnl"}) QVERIFY2(t.exists(QString::fromLatin1(name)), name);
    QTest::keyClick(t.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!t.exists(QStringLiteral("b.rnl")));
  }

  void dropsMoveTheSelectionIntoFoldersOrTheProject() {
    Tree t({"dest/a.rnl", "other/", "a.rnl", "b.rnl", "c.rnl", "d.rnl"});
    QVERIFY(t.show());
    t.click(QStringLiteral("b.rnl"));
    t.now += 1;
    t.click(QStringLiteral("d.rnl"), Qt::ShiftModifier);
    // One row of three onto a folder: all three go, selected there, the folder open.
    QVERIFY(t.drop({t.url(QStringLiteral("c.rnl"))}, t.at(QStringLiteral("other"))));
    QVERIFY(t.exists(QStringLiteral("c.rnl")));  // the move waits for the next turn
    QTRY_VERIFY(t.exists(QStringLiteral("other/c.rnl")));
    QVERIFY(t.exists(QStringLiteral("other/b.rnl")) && t.exists(QStringLiteral("other/d.rnl")));
    QCOMPARE(t.selected(), (QStringList{QStringLiteral("b.rnl"), QStringLiteral("c.rnl"), QStringLiteral("d.rnl")}));
    QVERIFY(t.view->controller().tree().selection.contains(t.url(QStringLiteral("other/b.rnl"))));
    QVERIFY(t.view->controller().tree().expandedFolders.contains(t.url(QStringLiteral("other"))));
    // An unselected row moves alone; a namesake refuses, unless something else can go.
    QVERIFY(!t.drop({t.url(QStringLiteral("a.rnl"))}, t.at(QStringLiteral("dest"))));
    QVERIFY(t.drop({t.url(QStringLiteral("a.rnl")), t.url(QStringLiteral("other/b.rnl"))}, t.at(QStringLiteral("dest"))));
    QTRY_VERIFY(t.exists(QStringLiteral("dest/b.rnl")));
    QVERIFY(t.exists(QStringLiteral("a.rnl")));
    QCOMPARE(t.view->controller().tree().selection.items(), QList<QUrl>{t.url(QStringLiteral("dest/b.rnl"))});
    // On a file row, or below the last row: into the project folder.
    QVERIFY(t.drop({t.url(QStringLiteral("dest/b.rnl"))}, t.at(QStringLiteral("a.rnl"))));
    QTRY_VERIFY(t.exists(QStringLiteral("b.rnl")));
    QVERIFY(t.drop({t.url(QStringLiteral("other/c.rnl"))}, QPoint(30, t.view->viewport()->height() - 5)));
    QTRY_VERIFY(t.exists(QStringLiteral("c.rnl")));
    // From the file manager: moved, not copied; other schemes are skipped with a line.
    QTemporaryDir outside;
    QFile(outside.filePath(QStringLiteral("in.rnl"))).open(QIODevice::WriteOnly);
    {
      CapturedLog log;
      QVERIFY(t.drop({QUrl::fromLocalFile(outside.filePath(QStringLiteral("in.rnl"))), QUrl(QStringLiteral("https://x.org/y"))},
                     t.at(QStringLiteral("dest"))));
      QCOMPARE(log.text(), QStringLiteral("Vorel: drop skipped, not a file: https://x.org/y\n"));
    }
    QTRY_VERIFY(t.exists(QStringLiteral("dest/in.rnl")));
    QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("in.rnl"))));
    // An item gone between the drop and the move is skipped with its line.
    {
      CapturedLog log;
      QVERIFY(t.drop({t.url(QStringLiteral("gone.rnl"))}, t.at(QStringLiteral("dest"))));
      QTest::qWait(50);
      QVERIFY2(log.text().startsWith(QStringLiteral("Vorel: failed to move gone.rnl: ")), qPrintable(log.text()));
    }
    // The drag's picture: the row at level 0, padded 8 and 6.
    const QPixmap preview = t.view->dragPreview(t.url(QStringLiteral("a.rnl")));
    QVERIFY(!preview.isNull());
    QCOMPARE(preview.height() / preview.devicePixelRatio(), NavigatorRow::height() + 12);
    // Wide enough for the whole name: its last letter's ink shows before the trailing space.
    const QImage picture = preview.toImage();
    const double ratio = picture.devicePixelRatio();
    const QRectF tail(picture.width() / ratio - 8 - NavigatorRow::trailingSpace - NavigatorRow::spacing - 6, 6, 6,
                      NavigatorRow::height());
    QVERIFY(inkIn(picture, tail, toQColor(namedColor(NamedColor::label), false)) > 0);
  }

  void aDropOfTenThousandFilesMovesThemAllAndSelectsThem() {
    Tree t({"dest/"});
    QTemporaryDir outside;
    QList<QUrl> urls;
    for (int i = 0; i < 10000; ++i) {
      const QString path = outside.filePath(QStringLiteral("%1.rnl").arg(i));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      urls.append(QUrl::fromLocalFile(path));
    }
    QVERIFY(t.show());
    QVERIFY(t.drop(urls, t.at(QStringLiteral("dest"))));
    QTRY_COMPARE(t.view->controller().tree().selection.size(), 10000);
    QCOMPARE(QDir(t.dir.filePath(QStringLiteral("dest"))).entryList(QDir::Files).size(), 10000);
    QVERIFY(QDir(outside.path()).isEmpty());
    QCOMPARE(t.view->navigatorModel().rows().size(), 10001);
  }

  void aHoveredFolderInASelectedBlockIsOneRoundAccentRow() {
    Tree t({"a/", "b/", "c.rnl", "d.rnl"});
    QVERIFY(t.show());
    t.click(QStringLiteral("a"));
    t.now += 1;
    t.click(QStringLiteral("c.rnl"), Qt::ShiftModifier);
    QTRY_COMPARE(t.view->controller().displayedSelection().size(), 3);
    t.view->clearFocus();  // the muted block, so the accent row stands out
    QTRY_VERIFY(!t.view->hasFocus());
    t.view->hoverDrag(t.at(QStringLiteral("b")));
    QCOMPARE(t.view->dropTarget(), t.url(QStringLiteral("b")));
    const QImage shot = t.view->grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/project_navigator_drop_target.png"));
    const QColor accent = toQColor(namedColor(NamedColor::controlAccent), false);
    const QColor muted = toQColor(namedColor(NamedColor::unemphasizedSelectedContentBackground), false);
    const QRect b = t.view->rowRect(t.url(QStringLiteral("b")));
    QVERIFY(near(pixel(shot, QPointF(b.right() - 10, b.center().y())), accent));
    // Round at all four corners, though its neighbours are selected: in the 1-2 points of each
    // corner the window shows, as beside an unselected row.
    const QRect d = t.view->rowRect(t.url(QStringLiteral("d.rnl")));
    const QColor background = pixel(shot, QPointF(d.right() - 10, d.center().y()));
    for (QPointF corner : {QPointF(b.left() + 5, b.top() + 1), QPointF(b.right() - 5, b.top() + 1),
                           QPointF(b.left() + 5, b.bottom() - 1), QPointF(b.right() - 5, b.bottom() - 1)})
      QVERIFY2(near(pixel(shot, corner), background), qPrintable(pixel(shot, corner).name()));
    t.view->endHover();
    QVERIFY(t.view->dropTarget().isEmpty());
    const QImage after = t.view->grab().toImage();
    QVERIFY(near(pixel(after, QPointF(b.right() - 10, b.center().y())), muted));
  }

  void aFolderOfAHundredThousandEntriesPaintsOnlyTheVisibleRows() {
    Tree t({"big/"});
    for (int i = 0; i < 100000; ++i) {
      QFile file(t.dir.filePath(QStringLiteral("big/%1.rnl").arg(i, 6, 10, QLatin1Char('0'))));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(t.show());
    t.click(QStringLiteral("big"));
    QTest::keyClick(t.view, Qt::Key_Right);
    QCOMPARE(t.view->navigatorModel().rows().size(), 100001);
    t.view->viewport()->repaint();
    const int visible = t.view->viewport()->height() / int(NavigatorRow::height()) + 2;
    QVERIFY2(t.view->paintedRows() > 0 && t.view->paintedRows() <= visible, qPrintable(QString::number(t.view->paintedRows())));
    // With nothing selected Up takes the last row, far below, and brings it into view.
    t.view->controller().tapEmptyArea();
    QTest::keyClick(t.view, Qt::Key_Up);
    QCOMPARE(t.selected(), QStringList{QStringLiteral("099999.rnl")});
    QVERIFY(t.view->viewport()->rect().contains(t.view->rowRect(t.url(QStringLiteral("big/099999.rnl")))));
  }
};

}  // namespace project_navigator_test

VOREL_WIDGET_TEST(project_navigator_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  project_navigator_test::ProjectNavigatorTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "project_navigator_test.moc"
