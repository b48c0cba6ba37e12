// The sidebar in a real project window: the tab strip over the window model, panels that keep
// their state and take no input while hidden, the older-compiler pill, and the problems list
// handing the keyboard to the editor only for an open.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "activate_window.h"
#include "open_project.h"
#include "core/settings/app_settings.h"
#include "core/settings/runel_version.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "no_panels.h"
#include "render/compile/runel_compiler.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/vorel_text_view.h"
#include "ui/shell/shell_windows.h"
#include "ui/sidebar/diagnostic_status_button.h"
#include "ui/sidebar/outline_view.h"
#include "ui/sidebar/problems_view.h"
#include "ui/sidebar/sidebar_list.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/window/code_editor_adapter.h"
#include "ui/window/diagnostics_editor.h"
#include "ui/window/project_window_view.h"

namespace sidebar_test {

using vorel_test::OpenProject;

QColor pixelAt(const QImage& image, QPointF point) {
  return QColor(image.pixel((point * image.devicePixelRatio()).toPoint()));
}

bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < tolerance;
}

// Pixels in the row's text area close to `ink`.
int inkIn(const QImage& image, const QRect& row, QColor ink) {
  const double ratio = image.devicePixelRatio();
  int found = 0;
  for (int y = int(row.top() * ratio); y < int((row.bottom() + 1) * ratio); ++y)
    for (int x = int((row.left() + 50) * ratio); x < int((row.right() - 20) * ratio); ++x)
      if (image.rect().contains(x, y) && near(QColor(image.pixel(x, y)), ink, 60)) ++found;
  return found;
}

class SidebarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { AppSettings::shared().setRunelVersion(RunelVersion::latest); }

  void theTabsFollowTheModelAndOnlySearchAsksForFocus() {
    OpenProject p;
    p.write("main.rnl", "= Main\n");
    QVERIFY(p.open());
    SidebarView& sidebar = p.sidebar();
    ProjectWindowView& view = p.view();
    QCOMPARE(view.model().selectedSidebarTab(), SidebarTab::explorer);
    QVERIFY(sidebar.tabButton(SidebarTab::explorer)->isChecked());
    // Nothing compiled wrong: the empty list and a clean button.
    QVERIFY(sidebar.problems()->showsEmptyState());
    QCOMPARE(view.statusButton()->level(), DiagnosticLevel::clean);
    QCOMPARE(view.statusButton()->toolTip(), QStringLiteral("No problems"));
    ProjectSearchController& search = view.projectSearch();
    const int start = search.focusTick();

    // The selected tab again: nothing. Search: one more. Away and back by the window: the
    // window's own step and the switch's.
    QTest::mouseClick(sidebar.tabButton(SidebarTab::explorer), Qt::LeftButton);
    QCOMPARE(search.focusTick(), start);
    QTest::mouseClick(sidebar.tabButton(SidebarTab::search), Qt::LeftButton);
    QCOMPARE(view.model().selectedSidebarTab(), SidebarTab::search);
    QCOMPARE(search.focusTick(), start + 1);
    QTest::mouseClick(sidebar.tabButton(SidebarTab::search), Qt::LeftButton);
    QCOMPARE(search.focusTick(), start + 1);
    QTest::mouseClick(sidebar.tabButton(SidebarTab::outline), Qt::LeftButton);
    QCOMPARE(search.focusTick(), start + 1);
    view.findInProject();
    QCOMPARE(search.focusTick(), start + 3);
    QVERIFY(sidebar.tabButton(SidebarTab::search)->isChecked());

    // A hidden panel takes no click, even the problems list on top of the stack.
    QTest::mouseClick(sidebar.tabButton(SidebarTab::explorer), Qt::LeftButton);
    QWidget* explorer = sidebar.panel(SidebarTab::explorer);
    QWidget* problems = sidebar.panel(SidebarTab::problems);
    QVERIFY(explorer->isVisible());
    QVERIFY(!problems->isVisible());
    QWidget* hit = sidebar.childAt(explorer->mapTo(&sidebar, explorer->rect().center()));
    QVERIFY(hit == explorer || explorer->isAncestorOf(hit));

    // Collapsed, the column comes back on the problems tab; the toolbar's control collapses it.
    view.sidebarToggle()->click();
    QVERIFY(sidebar.isHidden());
    view.statusButton()->click();
    QVERIFY(!sidebar.isHidden());
    QCOMPARE(view.model().selectedSidebarTab(), SidebarTab::problems);
    QVERIFY(problems->isVisible());
  }

  void thePillShowsWhileAnOlderCompilerIsChosenInEveryWindow() {
    OpenProject first, second;
    first.write("main.rnl", "= A\n");
    second.write("main.rnl", "= B\n");
    QVERIFY(first.open());
    QVERIFY(second.open());
    QCOMPARE(first.sidebar().compilerPillText(), QString());
    AppSettings::shared().setRunelVersion(RunelVersion::v0_12);
    for (OpenProject* p : {&first, &second}) {
      QCOMPARE(p->sidebar().compilerPillText(), QStringLiteral("Using an old Runel compiler (0.12.0)"));
      QVERIFY(p->sidebar().compilerPill()->isVisible());
      QVERIFY(p->sidebar().compilerPill()->toolTip().contains(QStringLiteral("Runel 0.12.0, not the latest")));
    }
    AppSettings::shared().setRunelVersion(RunelVersion::latest);
    for (OpenProject* p : {&first, &second}) QVERIFY(p->sidebar().compilerPill()->isHidden());
  }

  void theOutlineListsTheActiveFilesHeadings() {
    OpenProject p;
    p.write("main.rnl", "= One\n== Two\n= Three\n");
    p.write("notes.txt", "plain\n");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    OutlineView* outline = p.sidebar().outline();
    QTRY_COMPARE(outline->model().entries().size(), 3);
    QCOMPARE(outline->placeholderText(), QString());
    QCOMPARE(outline->model().rows().size(), 3u);
    p.view().workspace().selectFile(p.url("notes.txt"));
    QTRY_COMPARE(outline->placeholderText(), QStringLiteral("Outline is available for .rnl files."));
  }

  void problemsPreviewKeepsTheListAndReturnOpensWithTheEditorFocused() {
    qputenv("VOREL_APPEARANCE", "light");
    OpenProject p;
    p.write("main.rnl", "= Title\n#include \"chapters/bad.rnl\"\n");
    p.write("chapters/bad.rnl", "Broken *strong\n");
    QVERIFY(p.open());
    QVERIFY(vorel_test::activate(p.window.get()));
    QVERIFY(p.settle("main.rnl"));
    ProblemsView* problems = p.sidebar().problems();
    QTRY_VERIFY_WITH_TIMEOUT(!problems->model().groups().empty(), 15000);
    QCOMPARE(p.view().statusButton()->toolTip().endsWith(QString::fromUtf8(" problems — open Problems")), true);
    const QUrl bad = problems->model().groups().front().url;
    QCOMPARE(bad.fileName(), QStringLiteral("bad.rnl"));

    p.view().showProblems();
    SidebarList* list = problems->list();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // Down: the header; Down: the diagnostic, previewed in its file while the list keeps the keys.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(p.settle("chapters/bad.rnl"));
    // The switch's compile settles its diagnostics anew; the panel keeps the keyboard meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!problems->showsEmptyState(), 15000);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QVERIFY(!p.view().model().editorFocused());

    // Light, selected, the list focused: the accent behind white ink.
    const int row = problems->model().rowOf(*problems->model().selected());
    QRect rect = list->visualRect(problems->model().index(row));
    rect.moveTopLeft(list->viewport()->mapTo(problems, rect.topLeft()));
    QImage shot = problems->grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/sidebar_problems_focused.png"));
    QVERIFY(near(pixelAt(shot, QPointF(rect.left() + 12, rect.center().y())), QColor(0x00, 0x7A, 0xFF)));
    QVERIFY(inkIn(shot, rect, Qt::white) > 10);

    // Back in main.rnl, Return on the other file's diagnostic opens it and focuses its editor.
    p.view().workspace().selectFile(p.url("main.rnl"));
    QVERIFY(p.settle("main.rnl"));
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(p.settle("chapters/bad.rnl"));
    QTRY_COMPARE(QApplication::focusWidget(), p.editor()->textView());
    QVERIFY(p.editor()->selection().length > 0);

    // The editor focused: the unemphasized fill and dark ink.
    QTRY_VERIFY(p.view().model().editorFocused());
    QTRY_VERIFY_WITH_TIMEOUT(!problems->showsEmptyState(), 15000);
    QCOMPARE(problems->model().rowOf(*problems->model().selected()), row);
    QCOMPARE(QApplication::focusWidget(), p.editor()->textView());
    shot = problems->grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/sidebar_problems_muted.png"));
    QVERIFY(near(pixelAt(shot, QPointF(rect.left() + 12, rect.center().y())), QColor(0xDC, 0xDC, 0xDC)));
    QCOMPARE(inkIn(shot, rect, Qt::white), 0);
    QVERIFY(inkIn(shot, rect, QColor(40, 40, 40)) > 10);
    qunsetenv("VOREL_APPEARANCE");
  }
};

}  // namespace sidebar_test

VOREL_WIDGET_TEST(sidebar_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  sidebar_test::SidebarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "sidebar_test.moc"
