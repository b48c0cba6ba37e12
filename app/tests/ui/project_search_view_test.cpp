// The project search panel over a controller: its empty states, spinners, error and counts, the
// Replace row, the list's keys and looks on their own, then inside a real project window for the
// tab switches and the hand-over of the keyboard to the editor.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "activate_window.h"
#include "open_project.h"
#include "core/search/project_search_controller.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "fake_timers.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/vorel_text_view.h"
#include "ui/search/project_search_view.h"
#include "ui/search/search_result_list.h"
#include "ui/search/search_spinner.h"
#include "ui/shell/shell_windows.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/window/code_editor_adapter.h"
#include "ui/window/diagnostics_editor.h"
#include "ui/window/project_window_view.h"

namespace project_search_view_test {

// Checks the search view against a live ProjectSearchController through two fixtures. Panel joins
// both to a Workspace on a temporary folder and to fake timers: a case writes its files, opens the
// panel, then sets a query and lets fake time and real events run until the search ends. Jumps are
// recorded in a list there instead of moving an editor. OpenProject reaches the same view inside a
// whole window, where real time passes and the cases wait with the QTRY macros. Rows are found by
// their index in the list, and looks are judged by counting pixels near a colour in a grabbed
// image.
struct Jump {
  QUrl url;
  qint64 start;
  qint64 length;
  bool focus;
};

// A project folder, its workspace and controller in fake time, and the panel in a window.
struct Panel {
  // Members are destroyed in reverse order: the view goes before the controller it was built on,
  // the controller before its workspace, and the folder last. Keep this order when adding members.
  QTemporaryDir dir;
  vorel_test::FakeTimers timers;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<ProjectSearchController> controller;
  std::unique_ptr<ProjectSearchView> view;
  // In call order, so a case can tell from the size whether a key opened anything.
  QList<Jump> jumps;

  // Makes the parent folders first, because QFile creates a file but not the folder it lies in;
  // "chapters/end.rnl" depends on that.
  QUrl write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return QUrl::fromLocalFile(dir.filePath(name));
  }
  // Each object takes a reference to the one made before it, so the order of construction is
  // fixed. Files should be on disk before this call, as the cases do.
  ProjectSearchView& open() {
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    controller = std::make_unique<ProjectSearchController>(*workspace);
    // The lambda holds this Panel's address, so the Panel must stay where it is while the
    // controller lives.
    controller->onJump = [this](const QUrl& url, qint64 start, qint64 length, bool focus) {
      jumps.append({url, start, length, focus});
    };
    view = std::make_unique<ProjectSearchView>(*controller, workspace->rootURL);
    view->setActive(true);
    // The screenshot case reads the background colour 10 pixels above the bottom edge, so the
    // height must leave room below its few rows.
    view->resize(300, 500);
    view->show();
    return *view;
  }
  // Alternates real and fake time: up to 5 ms of events to receive what the search posts, then one
  // flush interval so that waiting results are handed over. The bound of 4000 turns makes a stuck
  // run return false instead of hanging. With no run going on it returns true at once.
  bool settle() {
    for (int i = 0; i < 4000 && controller->isSearching(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      timers.advance(ProjectSearchController::flushMs);
    }
    return !controller->isSearching();
  }
  // The debounce has to elapse before settle(), which waits only for a run already started;
  // otherwise the case could go on with the previous query's results.
  bool search(const QString& query) {
    controller->setQuery(query);
    timers.advance(ProjectSearchController::debounceMs);
    return settle();
  }
  // The index counts file rows and match rows together, from the top of the list. With two matches
  // in a.rnl and one in b.rnl, 0 is a's row, 1 and 2 its matches, 3 b's row and 4 its match.
  // Folding a file shifts the indices after it. The line must exist.
  QRect rowRect(int indexInView) const {
    const QList<SearchRows::Line> lines = SearchRows::linesIn(controller->results(), view->state().collapsed, 0, 1e9);
    const QRectF row = view->list()->rowRect(lines[indexInView]);
    // Given in the view's coordinates, which fit an image grabbed from the view; a click on the
    // list's viewport has to map them back.
    return QRect(view->list()->viewport()->mapTo(view.get(), row.topLeft().toPoint()), row.size().toSize());
  }
};

// The window, made active, with its search panel at hand.
struct OpenProject : vorel_test::OpenProject {
  ProjectSearchView& search() const { return *view().sidebar()->search(); }
  // Hides the base's open() so that the cases here get an active window, without which
  // QApplication::focusWidget() has nothing to report.
  bool open() { return vorel_test::OpenProject::open(true); }
};

// Compares the sum of the three channel differences, and the limit itself is excluded: 13 off in
// each channel gives 39 and passes at 40, 14 gives 42 and fails. Alpha is ignored.
bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < tolerance;
}

// The box is in widget pixels and the image in device pixels, so the count grows with the square
// of the ratio. Expected counts should therefore be lower bounds or zero.
int pixelsNear(const QImage& image, const QRect& box, QColor colour, int tolerance = 40) {
  const double ratio = image.devicePixelRatio();
  int found = 0;
  // QRect::bottom() is the last row inside the box, hence the + 1. A box with top 10 and height 20
  // has bottom 29, and at ratio 2 the loop covers rows 20 to 59.
  for (int y = int(box.top() * ratio); y < int((box.bottom() + 1) * ratio); ++y)
    for (int x = int(box.left() * ratio); x < int((box.right() + 1) * ratio); ++x)
      if (image.rect().contains(x, y) && near(QColor(image.pixel(x, y)), colour, tolerance)) ++found;
  return found;
}

// The text must match exactly. The cases trigger the result without a check, so a renamed menu
// entry has to be renamed in them too.
QAction* menuItem(QToolButton* button, const QString& text) {
  for (QAction* action : button->menu()->actions())
    if (action->text() == text) return action;
  return nullptr;
}

class ProjectSearchViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test runs this before every case, ahead of the case's own widgets. The screenshot case
  // compares fixed colours that belong to the light look.
  void init() { qputenv("VOREL_APPEARANCE", "light"); }

  void emptyStatesErrorsAndCounts() {
    Panel p;
    p.write("a.rnl", "one word here\n");
    p.write("b.rnl", "[a\n");
    ProjectSearchView& view = p.open();
    // isVisibleTo() asks whether the widget would show if the view did, so these checks do not
    // depend on the window being exposed.
    QVERIFY(view.placeholder()->isVisibleTo(&view));
    QVERIFY(!view.summaryBlock()->isVisibleTo(&view));

    // Blanks: no status line, the prompt.
    p.controller->setQuery("   ");
    // No fake time has passed since setQuery(), so the view must follow the query itself and not
    // wait for the debounce.
    QVERIFY(!view.summaryBlock()->isVisibleTo(&view));
    QVERIFY(!view.errorLabel()->isVisibleTo(&view));
    QVERIFY(view.placeholder()->isVisibleTo(&view));
    QVERIFY(!view.noResultsLabel()->isVisibleTo(&view));

    // Nothing found: "No results", no counts, "All" off.
    QVERIFY(p.search("zebra"));
    QVERIFY(view.noResultsLabel()->isVisibleTo(&view));
    QCOMPARE(view.noResultsLabel()->text(), QStringLiteral("No results"));
    QVERIFY(!view.placeholder()->isVisibleTo(&view));
    QVERIFY(!view.summaryBlock()->isVisibleTo(&view));
    QVERIFY(!view.replaceAllButton()->isEnabled());

    // One match in one file: both pieces with 1.
    QVERIFY(p.search("word"));
    QVERIFY(view.showsList());
    QVERIFY(view.summaryBlock()->isVisibleTo(&view));
    // The wording is fixed around the numbers, with no singular form.
    QCOMPARE(view.summaryText(), QStringLiteral("1 results in 1 files"));
    QVERIFY(view.replaceAllButton()->isEnabled());

    // A bad expression: the red line, no counts, the prompt.
    p.controller->setOptions(SearchOptions{SearchMatchMode::regex, false});
    QCOMPARE(view.matchMenu()->text(), QStringLiteral("Regex"));
    // The bracket is never closed, so this cannot compile as an expression, while as plain text it
    // is a valid query that b.rnl contains. The error has to show without any time passing.
    p.controller->setQuery("[a");
    QVERIFY(view.errorLabel()->isVisibleTo(&view));
    QCOMPARE(view.errorLabel()->text(), *p.controller->regexError());
    QVERIFY(!view.summaryBlock()->isVisibleTo(&view));
    QVERIFY(view.placeholder()->isVisibleTo(&view));
    QVERIFY(!view.noResultsLabel()->isVisibleTo(&view));

    // The match menu sets the mode back.
    menuItem(view.matchMenu(), "Containing")->trigger();
    QCOMPARE(p.controller->options().mode, SearchMatchMode::containing);
    // The query is still "[a"; only the mode changed, and that alone must clear the error.
    QVERIFY(!view.errorLabel()->isVisibleTo(&view));
    menuItem(view.matchMenu(), "Match Case")->trigger();
    QVERIFY(p.controller->options().caseSensitive);
  }

  void aCappedRunSaysSo() {
    Panel p;
    // One line with 12,000 matches for a one-letter query, 2,000 more than the 10,000 the summary
    // below reports.
    p.write("many.rnl", QByteArray(12000, 'x'));
    ProjectSearchView& view = p.open();
    QVERIFY(p.search("x"));
    QVERIFY(p.controller->resultsLimited());
    QVERIFY(view.summaryText().endsWith(QString::fromUtf8(" — limited, refine your search")));
    QCOMPARE(view.summaryText(), QString::fromUtf8("10000 results in 1 files — limited, refine your search"));
  }

  void spinnersTurnUntilTheRunEnds() {
    Panel p;
    for (int i = 0; i < 6; ++i) p.write(QStringLiteral("f%1.rnl").arg(i), "hit\n");
    ProjectSearchView& view = p.open();
    p.controller->setQuery("hit");
    QVERIFY(view.clearButton()->isVisibleTo(&view));
    p.timers.advance(ProjectSearchController::debounceMs);
    // No events have run since the debounce fired, so the run cannot have been reported as
    // finished yet, however small the files are.
    QVERIFY(p.controller->isSearching());
    QVERIFY(view.smallSpinner()->isVisibleTo(&view));
    QVERIFY(!view.clearButton()->isVisibleTo(&view));
    // The large spinner stands in for the list until there are results; the small one takes the
    // clear button's place for the whole run.
    QVERIFY(view.largeSpinner()->isVisibleTo(&view));
    QVERIFY(!view.showsList());
    // The first batch, before the finish is delivered (no events run meanwhile).
    for (int i = 0; i < 2000 && p.controller->results().isEmpty(); ++i) {
      // Sleeping gives the search real time without running this thread's events. With
      // processEvents() here the finish could arrive as well, and the check below that the run is
      // still on would fail.
      QThread::msleep(2);
      p.timers.advance(ProjectSearchController::flushMs);
    }
    QVERIFY(!p.controller->results().isEmpty());
    QVERIFY(p.controller->isSearching());
    QVERIFY(view.showsList());
    QVERIFY(view.smallSpinner()->isVisibleTo(&view));
    QVERIFY(p.settle());
    QVERIFY(!view.smallSpinner()->isVisibleTo(&view));
    QVERIFY(view.clearButton()->isVisibleTo(&view));
    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    QCOMPARE(p.controller->query(), QString());
    QVERIFY(view.placeholder()->isVisibleTo(&view));
  }

  void replaceShowsItsRowWithoutTakingTheFocus() {
    Panel p;
    p.write("a.rnl", "cat\n");
    ProjectSearchView& view = p.open();
    QVERIFY(vorel_test::activate(&view));
    QVERIFY(!view.replacementRow()->isVisibleTo(&view));
    view.queryField()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view.queryField());
    menuItem(view.operationMenu(), "Replace")->trigger();
    QVERIFY(view.replacementRow()->isVisibleTo(&view));
    QCOMPARE(view.operationMenu()->text(), QStringLiteral("Replace"));
    QCOMPARE(QApplication::focusWidget(), view.queryField());
    // The keys are sent straight to the given field, so this does not need the focus that the
    // lines above showed staying in the query field.
    QTest::keyClicks(view.replacementField(), "dog");
    QCOMPARE(p.controller->replacement(), QStringLiteral("dog"));
    menuItem(view.operationMenu(), "Find")->trigger();
    QVERIFY(!view.replacementRow()->isVisibleTo(&view));
    // Hiding the row must not drop its text: going back to Replace finds "dog" again.
    QCOMPARE(p.controller->replacement(), QStringLiteral("dog"));
    // Typing in the field is the query.
    view.queryField()->setFocus();
    QTest::keyClicks(view.queryField(), "ca");
    QCOMPARE(p.controller->query(), QStringLiteral("ca"));

    // A file row's menu offers its replacement only while replacing.
    QVERIFY(p.search("cat"));
    const QUrl a = p.controller->results()[0].url;
    QMenu finding;
    view.fillFileMenu(finding, a);
    QVERIFY(finding.isEmpty());
    p.controller->setShowReplace(true);
    QMenu replacing;
    view.fillFileMenu(replacing, a);
    QCOMPARE(replacing.actions().size(), 1);
    QCOMPARE(replacing.actions()[0]->text(), QStringLiteral("Replace in a.rnl"));
    replacing.actions()[0]->trigger();
    // Read from the workspace, which is where the replacement must show, not from the file on
    // disk.
    QCOMPARE(p.workspace->text(a), QStringLiteral("dog\n"));
  }

  void theKeysWalkAndOpenTheMatches() {
    Panel p;
    const QUrl a = p.write("a.rnl", "foo\nfoo\n");
    const QUrl b = p.write("b.rnl", "x foo\n");
    ProjectSearchView& view = p.open();
    QVERIFY(vorel_test::activate(&view));
    QVERIFY(p.search("foo"));
    SearchResultList* list = view.list();
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);

    // Down: a's row, nothing opens; Down: its first match opens without the keyboard.
    QTest::keyClick(list, Qt::Key_Down);
    // With nothing selected, Down starts at the first row.
    QCOMPARE(view.state().selected, SearchRows::Row::file(a));
    QVERIFY(p.jumps.isEmpty());
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(p.jumps.size(), 1);
    QCOMPARE(p.jumps[0].url, a);
    // Offsets count from the start of the file, so a's second match would start at 4.
    QCOMPARE(p.jumps[0].start, 0);
    QCOMPARE(p.jumps[0].length, 3);
    QVERIFY(!p.jumps[0].focus);
    // Lets a queued focus change happen before the check that the list still has the keyboard.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), list);
    // Return: the same match, with the keyboard.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(p.jumps.size(), 2);
    QVERIFY(p.jumps[1].focus);

    // Left: a's row; Left: folded; Return unfolds.
    QTest::keyClick(list, Qt::Key_Left);
    // From a match, Left only climbs to its file row; folding takes a second press, made on the
    // file row.
    QCOMPARE(view.state().selected, SearchRows::Row::file(a));
    QVERIFY(view.state().collapsed.isEmpty());
    QTest::keyClick(list, Qt::Key_Left);
    QVERIFY(view.state().collapsed.contains(a));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(view.state().collapsed.isEmpty());

    // A click on b's match opens it; a click on b's row folds it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFrom(&view, p.rowRect(4).center()));
    QCOMPARE(p.jumps.last().url, b);
    // The match starts after "x ", two characters in.
    QCOMPARE(p.jumps.last().start, 2);
    QVERIFY(!p.jumps.last().focus);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFrom(&view, p.rowRect(3).center()));
    QVERIFY(view.state().collapsed.contains(b));

    // A new search keeps the folds; the old match selection counts as none.
    view.selectMatch(p.controller->results()[0].lineMatches[1].id, a);
    QVERIFY(p.search("fo"));
    QVERIFY(view.state().collapsed.contains(b));
    // The selected match belongs to the earlier results, so Up starts from no selection and lands
    // on the last visible row. That is b's file row, because b is still folded.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(view.state().selected, SearchRows::Row::file(b));
  }

  void theSelectedRowAndTheMatchShowInTheScreenshot() {
    Panel p;
    p.write("intro.rnl", "\t\tlet x = foo\nfoo again\n");
    p.write("chapters/end.rnl", "the end foo\n");
    ProjectSearchView& view = p.open();
    // The nested file is listed once its folder was opened in the tree.
    for (const auto& child : *p.workspace->root()->children)
      if (child->isDirectory) {
        child->children = child->loadChildren();
        child->didLoad = true;
      }
    QVERIFY(p.search("foo"));
    // Two files prove that the nested one was reached. The row numbers below rely on it: 0 is
    // end.rnl, 1 its match, 2 intro.rnl, 3 and 4 its matches.
    QCOMPARE(p.controller->fileCount(), 2);
    // Folders first in the tree: chapters/end.rnl, then intro.rnl.
    view.selectMatch(p.controller->results()[0].lineMatches[0].id, p.controller->results()[0].url);
    view.setEditorFocused(false);
    QImage shot = view.grab().toImage();
    // Kept next to the test program for a look by eye; the checks use the image in memory.
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/project_search_results.png"));

    const QColor accent(0x00, 0x7A, 0xFF);
    const QRect selected = p.rowRect(1);
    // Asks for the area of at least ten full-width pixel lines in the accent colour, which text or
    // a thin outline alone would not reach.
    QVERIFY(pixelsNear(shot, selected.adjusted(6, 2, -6, -2), accent) > selected.width() * 10);
    QVERIFY(pixelsNear(shot, selected.adjusted(60, 0, -10, 0), Qt::white, 60) > 10);
    // The 25 % tint behind «foo» in intro.rnl's first match row, where the ink is dark.
    const QColor ground(shot.pixel(QPoint(shot.width() / 2, shot.height() - 10)));
    // Mixes three quarters of the ground with a quarter of the accent. The accent's red is 0 and
    // its blue is full, so red gets no second term and blue a plain 0.25. On a white ground this
    // gives about (191, 222, 255).
    const QColor tint = QColor::fromRgbF(0.75f * ground.redF(), 0.75f * ground.greenF() + 0.25f * 0x7A / 255.0f,
                                         0.75f * ground.blueF() + 0.25f);
    QVERIFY(pixelsNear(shot, p.rowRect(3), tint, 30) > 20);
    // Row 3 is not selected, so full-strength accent must not appear there.
    QCOMPARE(pixelsNear(shot, p.rowRect(3), accent, 30), 0);
    // The count badge's ink at the file row's right end.
    const QRect file = p.rowRect(2);
    // Thin antialiased digits rarely reach their full colour, hence the wide tolerance and the low
    // count.
    QVERIFY(pixelsNear(shot, QRect(file.right() - 40, file.top(), 32, file.height()), QColor(0x80, 0x80, 0x80), 90) > 5);

    // The editor focused: the unemphasized fill and dark ink.
    view.setEditorFocused(true);
    shot = view.grab().toImage();
    QCOMPARE(pixelsNear(shot, selected, accent), 0);
    QVERIFY(pixelsNear(shot, selected.adjusted(6, 2, -6, -2), QColor(0xDC, 0xDC, 0xDC)) > selected.width() * 10);
    // The fill of 0xDC is 35 off white in each channel, 105 in all, so it cannot pass for white
    // ink at a tolerance of 20.
    QCOMPARE(pixelsNear(shot, selected.adjusted(60, 0, -10, 0), Qt::white, 20), 0);
  }

  void aTabSwitchKeepsTheListAndFocusesTheField() {
    OpenProject p;
    p.write("main.rnl", "= Main\nfoo\n");
    // Numbers are padded to two digits, f00 to f29, so that order by name is order by number. At
    // three rows a file the list is far taller than the window.
    for (int i = 0; i < 30; ++i) p.write(QStringLiteral("f%1.rnl").arg(i, 2, 10, QLatin1Char('0')), "foo\nfoo\n");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    ProjectSearchView& search = p.search();
    p.view().findInProject();
    QTRY_COMPARE(QApplication::focusWidget(), search.queryField());
    QTest::keyClicks(search.queryField(), "foo");
    QTRY_VERIFY_WITH_TIMEOUT(search.showsList() && !search.controller().isSearching(), 10000);
    SearchResultList* list = search.list();
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Left);
    // Enough steps to push the selection past the visible rows and make the list scroll; a scroll
    // position of 0 would prove nothing after the tab switch.
    for (int i = 0; i < 40; ++i) QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
    const SearchRows::ListState before = search.state();
    const int scrolled = list->verticalScrollBar()->value();
    QVERIFY(before.collapsed.size() == 1);

    p.view().model().selectSidebarTab(SidebarTab::outline);
    QVERIFY(!search.isVisible());
    p.view().model().selectSidebarTab(SidebarTab::search);
    QTRY_COMPARE(QApplication::focusWidget(), search.queryField());
    QCOMPARE(search.state().collapsed, before.collapsed);
    QCOMPARE(search.state().selected, before.selected);
    // Neither the return to the tab nor the focus moving to the field may scroll the list.
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
  }

  void returnHandsTheKeyboardToTheEditor() {
    OpenProject p;
    p.write("main.rnl", "= Main\nneedle\n");
    p.write("other.rnl", "one\nneedle two\n");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    ProjectSearchView& search = p.search();
    p.view().findInProject();
    QTRY_COMPARE(QApplication::focusWidget(), search.queryField());
    QTest::keyClicks(search.queryField(), "needle");
    QTRY_VERIFY_WITH_TIMEOUT(search.showsList() && !search.controller().isSearching(), 10000);
    SearchResultList* list = search.list();
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);

    // Down twice: main.rnl's match, selected in its editor while the list keeps the keys.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // "= Main\n" is 7 characters long, so the needle starts at 7.
    QTRY_COMPARE(p.editor()->selection().location, 7);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QVERIFY(!p.view().model().editorFocused());
    // Down twice more: other.rnl's match opens its file; Return gives it the keyboard.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(p.settle("other.rnl"));
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), p.editor()->textView());
    // "one\n" takes 4 characters, and the 6 selected are "needle".
    QCOMPARE(p.editor()->selection().location, 4);
    QCOMPARE(p.editor()->selection().length, 6);
    QTRY_VERIFY(p.view().model().editorFocused());
    // The view has to learn of the editor's focus too, since its selected row is drawn differently
    // then.
    QVERIFY(search.editorFocused());

    // Return on a match in the file not shown: the queued jump takes the keyboard too.
    search.list()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // From other.rnl's match the first Up reaches its file row and the second main.rnl's match,
    // which opens main.rnl again.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QVERIFY(p.settle("main.rnl"));
    // Changes the shown file behind the list's back: the list still has main.rnl's match selected.
    // Return then has to bring that file back before the caret and the keyboard can go to it.
    p.view().workspace().selectFile(p.url("other.rnl"));
    QVERIFY(p.settle("other.rnl"));
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(p.settle("main.rnl"));
    QTRY_COMPARE(QApplication::focusWidget(), p.editor()->textView());
    QCOMPARE(p.editor()->selection().location, 7);
  }
};

}  // namespace project_search_view_test

VOREL_WIDGET_TEST(project_search_view_test)(int argc, char** argv) {
  // Comes before QApplication, so that whatever it sets up is in place when Qt starts.
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  project_search_view_test::ProjectSearchViewTest test;
  // qExec() returns 0 only when no case failed, and that becomes the program's result.
  return QTest::qExec(&test, argc, argv);
}

#include "project_search_view_test.moc"
