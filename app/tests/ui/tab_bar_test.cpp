// The editor tab strip over a real workspace (Xvfb in make test): it shows from two tabs on and is
// kept while hidden, follows the workspace in one pass per turn, animates reorders but not a new
// active tab, holds the capsule during a frozen switch, closes with a pinned width, and drags
// tabs into new places; then what it paints in the light and the dark appearance.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QEasingCurve>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "core/editor/services/named_colors.h"
#include "core/workspace/workspace.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/window/editor_tab_bar.h"
#include "ui/window/tab_bar_view.h"

namespace tab_bar_test {

// The temporary directory and what was written into it last as long as this object, so a Strip
// keeps one for its whole life. url() only builds an address and needs no file behind it.
struct Folder {
  QTemporaryDir dir;
  QUrl url(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }
  // Returns the URL even when the file cannot be opened, and reports nothing. The test with a 1004
  // character name relies on this, since common Linux file systems allow 255 bytes for a name.
  QUrl write(const QString& name, const QByteArray& bytes) const {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return url(name);
  }
};

// Lets queued work finish. One queued call can post another, or a layout or paint event that leads
// to one, so a single round may not reach the end of the chain; four rounds give it room. Tests
// that must see the state right after the queued pass, before anything else has run, send only the
// MetaCall events themselves.
void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QApplication::processEvents();
  }
}

// A window 416 points wide with the strip on top, over a workspace of `count` files; the last
// opened is active.
struct Strip {
  Folder folder;
  // Held by pointer so that the destructor can choose when it goes: after the window, whose tab
  // bar was built on a reference to it, and before the members below.
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<QWidget> window;
  // Owned by the window through the Qt parent, so it dangles once the window is reset.
  EditorTabBar* tabBar = nullptr;
  QObject coverHost;
  bool exposed = false;

  // The order matters: the files exist before the workspace opens them, and the tabs exist before
  // the bar is built, so the first layout already has the final count. At least one file is
  // written even for a count of 0, because urls[0] is selected unconditionally. The last
  // openInNewTab leaves the last tab active, which many tests take as their starting point.
  explicit Strip(int count, int width = 416) {
    QList<QUrl> urls;
    for (int i = 0; i < std::max(count, 1); ++i)
      urls.append(folder.write(QStringLiteral("file%1.rnl").arg(i), "= Hi"));
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(folder.dir.path()));
    // The freeze gate gets a bare QObject as its host and a factory that makes another, so a
    // switch can be frozen here without a real editor view.
    workspace->switchFreezeGate.setCoverHost(&coverHost, [] { return new QObject; });
    workspace->selectFile(urls[0]);
    for (int i = 1; i < count; ++i) workspace->openInNewTab(urls[i]);
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabBar = new EditorTabBar(*workspace, window.get());
    column->addWidget(tabBar);
    column->addStretch(1);
    window->setFixedSize(width, 200);
    // The window has to be on screen for the isVisible() checks, and its layout gives the strip
    // the width that the tab frames are computed from.
    window->show();
    exposed = QTest::qWaitForWindowExposed(window.get());
    settle();
  }
  // Left to the implicit order, coverHost would be destroyed before the workspace whose gate was
  // given its address. Resetting by hand takes the window first, then the workspace, while
  // coverHost and the folder still exist.
  ~Strip() {
    window.reset();
    workspace.reset();
  }
  TabBarView* bar() const { return tabBar->barView(); }
  const QList<EditorTab>& tabs() const { return workspace->tabs(); }
  // Looks the view up by tab id, not by its place in the strip, so the index always means the
  // workspace's present order. After a move or a close the same index can give another view; keep
  // the pointer to follow one tab.
  TabItemView* item(int index) const { return bar()->item(tabs()[index].id); }
  bool animating() const { return bar()->animation() != nullptr; }
  // The longest animation checked here runs 250 ms, so 2000 ms leaves room for a slow machine. A
  // timeout is recorded as a failure and leaves this helper only; the calling test goes on to its
  // next line.
  void waitForAnimation() const { QTRY_VERIFY_WITH_TIMEOUT(!animating(), 2000); }
};

// Sends the event straight to the widget and returns once it is handled, so the caller can check
// the effect before queued work runs. The global position is derived from the widget's place at
// this moment, which matters for an item that moves while it is dragged.
void mouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}
void press(QWidget* widget, QPointF at) { mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
// A move reports no button of its own, only the held left one in the button set. A release is the
// reverse: it names the left button, which is no longer in the set.
void drag(QWidget* widget, QPointF at) { mouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* widget, QPointF at) { mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
// A drag or release with the pointer at `barX` in the strip, wherever the item has moved to.
QPointF under(TabBarView* bar, QWidget* item, double barX) {
  // The item follows the pointer, so a fixed local point would mean a new strip position after
  // each move. With the item at x 59, strip x 80 is local x 21, though the tab was grabbed at 20.
  // The y of 17 equals local y 12 in an item placed at y 5, the height at which the tests press.
  return item->mapFromGlobal(bar->mapToGlobal(QPointF(barX, 17)));
}
// Delivers the enter event by hand, so hovering can be tested without moving the real cursor.
void enter(QWidget* widget) {
  QEnterEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(widget, &event);
}

// A copy of the order, which stays comparable after the workspace has changed.
QList<QUuid> ids(const Workspace& workspace) {
  QList<QUuid> out;
  for (const EditorTab& tab : workspace.tabs()) out.append(tab.id);
  return out;
}

// Takes a point in widget coordinates and scales it to the image's own pixels: at a ratio of 2 the
// point (14, 9) reads pixel (28, 18). Fractions are cut off, not rounded.
QColor pixel(const QImage& image, QPointF point) {
  const double ratio = image.devicePixelRatio();
  return image.pixelColor(QPoint(int(point.x() * ratio), int(point.y() * ratio)));
}
// Compares channel by channel and ignores alpha. The tolerance is inclusive, so the negated form
// holds as soon as one channel differs by more than it.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
// What a colour with alpha looks like painted over an opaque one.
QColor over(const QColor& top, const QColor& below) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                          float(top.blueF() * a + below.blueF() * (1 - a)));
}

// QtTest runs the private slots one after another, and each builds its own Strip, so no tabs carry
// over. The usual course is to change the workspace or send an event, let the queued pass run,
// then compare the views with the workspace. For a width of 416 the numbers come from an inner
// area from x 10 to 406: four tabs are 99 wide at 10, 109, 208 and 307, three are 132 wide at 10,
// 142 and 274.
class TabBarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theStripShowsFromTwoTabsAndIsKept() {
    Strip s(1);
    QVERIFY(!s.tabBar->showsStrip());
    QVERIFY(s.tabBar->separator()->isVisible());
    // The same file again: a tab has an identity of its own, so opening a file that is already
    // open still makes a second tab.
    s.workspace->openInNewTab(s.folder.url(QStringLiteral("file0.rnl")));
    settle();
    QVERIFY(s.tabBar->showsStrip());
    QCOMPARE(s.bar()->height(), 35);
    QCOMPARE(s.bar()->width(), 416);
    QVERIFY(!s.tabBar->separator()->isVisible());
    TabBarView* first = s.bar();
    TabItemView* survivor = s.item(0);
    s.workspace->closeTab(s.tabs()[1].id);
    settle();
    QVERIFY(!s.tabBar->showsStrip());
    QVERIFY(s.tabBar->separator()->isVisible());
    s.workspace->openInNewTab(s.folder.url(QStringLiteral("file0.rnl")));
    settle();
    // Pointer equality is the point here. The strip and the surviving tab's item must be the very
    // objects from before the strip was hidden, not equal new ones.
    QCOMPARE(s.bar(), first);
    QCOMPARE(s.item(0), survivor);
    QVERIFY(s.tabBar->showsStrip());
    QCOMPARE(s.bar()->itemViews().size(), 2);
  }

  void changesInOneTurnCauseOnePass() {
    Strip s(4);
    const int before = s.bar()->reconcileCount();
    // The indices are read afresh in each call. With tabs A B C D the first move gives B C D A, C
    // becomes active, and the second move takes D in front of B: D B C A.
    s.workspace->moveTab(s.tabs()[0].id, s.tabs()[3].id);
    s.workspace->activateTab(s.tabs()[1].id);
    s.workspace->moveTab(s.tabs()[2].id, s.tabs()[0].id);
    // Nothing has run yet: the three changes only asked for a pass. If each caused its own, the
    // count would rise here or by three below.
    QCOMPARE(s.bar()->reconcileCount(), before);
    settle();
    QCOMPARE(s.bar()->reconcileCount(), before + 1);
    for (int i = 0; i < 4; ++i) QCOMPARE(s.bar()->itemViews()[i]->tabID, s.tabs()[i].id);
  }

  void reordersAnimateAndANewActiveTabJumps() {
    Strip s(4);
    QVERIFY(!s.animating());
    s.workspace->activateTab(s.tabs()[0].id);
    settle();
    QVERIFY(!s.animating());
    QCOMPARE(*s.bar()->capsuleFrame(), s.bar()->slotFrame(0));
    QVERIFY(s.item(0)->isActive());

    s.workspace->moveTab(s.tabs()[3].id, s.tabs()[1].id);
    // Only the queued pass is delivered. settle() would also process timers, which could move the
    // tab off its starting frame before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(s.animating());
    QCOMPARE(s.bar()->animation()->duration(), 200);
    QCOMPARE(s.bar()->animation()->easingCurve().type(), QEasingCurve::BezierSpline);
    // The moved tab starts from where it was and slides.
    QCOMPARE(s.item(1)->frame(), s.bar()->slotFrame(3));
    s.waitForAnimation();
    for (int i = 0; i < 4; ++i) QCOMPARE(s.item(i)->frame(), s.bar()->slotFrame(i));
  }

  void aFrozenSwitchKeepsTheCapsuleOnTheSettledTab() {
    Strip s(3);
    const QUuid settled = s.tabs()[2].id, chosen = s.tabs()[0].id;
    // The callback given to firstRender connects to nothing and drops the function it gets, so no
    // render is ever reported through it. The gate therefore stays frozen until the test calls
    // unfreeze().
    s.workspace->switchFreezeGate.freeze(SwitchFreezeGate::Release::firstRender(
        [](QObject*, std::function<void(PreviewRenderState)>) { return QMetaObject::Connection(); }, false));
    QVERIFY(s.workspace->switchFreezeGate.isFrozen());
    s.workspace->activateTab(chosen);
    settle();
    // The workspace has already moved on to the chosen tab, while the strip still shows the
    // settled one and marks the chosen one as pending.
    QCOMPARE(s.bar()->displayedActiveTabID(), settled);
    QCOMPARE(s.bar()->pendingTabID(), chosen);
    QCOMPARE(*s.bar()->capsuleFrame(), s.bar()->slotFrame(2));
    QVERIFY(s.item(0)->isPending());
    QVERIFY(!s.item(0)->isActive());
    QCOMPARE(s.item(0)->backgroundColor(), toQColor(namedColor(NamedColor::label).withAlpha(0.04), false));

    s.workspace->switchFreezeGate.unfreeze();
    settle();
    // Once released, the capsule jumps from slot 2 to slot 0; changing the active tab does not
    // animate even when it was held back.
    QVERIFY(!s.animating());
    QCOMPARE(*s.bar()->capsuleFrame(), s.bar()->slotFrame(0));
    QVERIFY(s.item(0)->isActive());
    QVERIFY(!s.item(0)->isPending());
    // The faint pending fill must go when the tab becomes active, as the capsule now marks it.
    QCOMPARE(s.item(0)->backgroundColor().alpha(), 0);
  }

  void theCloseButtonClosesOnlyOnARelease() {
    Strip s(4);
    const QUuid active = s.workspace->activeTabID();
    TabItemView* second = s.item(1);
    enter(second);
    HoverCircleButton* close = second->closeButton();
    QVERIFY(close->isVisible());
    QCOMPARE(close->accessibleName(), QStringLiteral("Close Tab"));
    // 16 points centred in an item 24 high leaves 4 above and below.
    QCOMPARE(close->geometry(), QRect(6, 4, 16, 16));
    // A press on the button is not a press on the tab; a release outside closes nothing.
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!s.bar()->dragItem());
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(40, 8));
    settle();
    QCOMPARE(s.tabs().size(), 4);
    QCOMPARE(s.workspace->activeTabID(), active);

    // A middle tab closed: the others keep their width until the pointer leaves.
    const QUuid closed = s.tabs()[1].id;
    // Taken before the click, while the tab is still there. Its item starts at x 109, so the
    // button's centre is at strip x 123; the next tab slides into the same slot and puts its own
    // button under that point.
    const QPoint atClose = close->mapToGlobal(QPoint(8, 8));
    // Stands in for the cursor position, which synthetic events do not move.
    s.bar()->pointerSource = [atClose] { return atClose; };
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(8, 8));
    settle();
    QCOMPARE(s.tabs().size(), 3);
    QVERIFY(!ids(*s.workspace).contains(closed));
    // Three tabs would be 132 wide if they filled the strip. The pin holds them at the 99 they had
    // with four, so the next close button arrives where the last one was.
    QCOMPARE(s.workspace->tabBarState.pinnedWidth, 99.0);
    QCOMPARE(s.bar()->tabWidth(), 99.0);
    s.waitForAnimation();
    // 10 + 2 * 99 = 208; unpinned, this tab would start at 274.
    QCOMPARE(s.item(2)->frame(), QRectF(208, 5, 99, 24));
    // The tab that slid under the resting pointer offers its close button there.
    QVERIFY(s.item(1)->hovering());
    QVERIFY(s.item(1)->closeButton()->isVisible());
    QVERIFY(s.item(1)->closeButton()->hovering());

    QPoint pointer = s.bar()->mapToGlobal(QPoint(50, 10));
    // Captured by reference, so that assigning to pointer below moves the simulated cursor without
    // setting a new source.
    s.bar()->pointerSource = [&] { return pointer; };
    QEvent leave(QEvent::Leave);
    // A leave event alone does not release the pin; the strip also asks where the pointer is. Here
    // it is still at y 10, inside the strip's 35 points.
    QApplication::sendEvent(s.bar(), &leave);
    QCOMPARE(s.workspace->tabBarState.pinnedWidth, std::optional<double>(99));  // still inside
    pointer = s.bar()->mapToGlobal(QPoint(50, 80));
    QApplication::sendEvent(s.bar(), &leave);
    QVERIFY(!s.workspace->tabBarState.pinnedWidth);
    QVERIFY(s.animating());
    // Widening back after the pin takes 250 ms, against 200 for a reorder made by the workspace.
    QCOMPARE(s.bar()->animation()->duration(), 250);
    s.waitForAnimation();
    QCOMPARE(s.item(2)->frame(), QRectF(274, 5, 132, 24));
  }

  void aPinLapsesOneTurnAfterTheStripComesBackWithThePointerAway() {
    Strip s(3);
    s.workspace->tabBarState.pinnedWidth = 60;
    // y 120 lies below the strip, which is 35 high.
    const QPoint away = s.bar()->mapToGlobal(QPoint(50, 120));
    s.bar()->pointerSource = [away] { return away; };
    s.tabBar->hide();
    s.tabBar->show();
    // Showing the strip does not drop the pin at once. The decision waits for one queued call, and
    // the pointer is judged then.
    QCOMPARE(s.workspace->tabBarState.pinnedWidth, std::optional<double>(60));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(!s.workspace->tabBarState.pinnedWidth);
    // With the pointer over the strip the pin stays.
    s.workspace->tabBarState.pinnedWidth = 60;
    const QPoint over = s.bar()->mapToGlobal(QPoint(50, 10));
    s.bar()->pointerSource = [over] { return over; };
    s.tabBar->hide();
    s.tabBar->show();
    settle();
    QCOMPARE(s.workspace->tabBarState.pinnedWidth, std::optional<double>(60));
  }

  void closingTheActiveTabActivatesItsSuccessor() {
    Strip s(4);
    s.workspace->activateTab(s.tabs()[1].id);
    // Ids are kept rather than indices, since the close shifts the tabs behind it: this one goes
    // from index 2 to index 1.
    const QUuid sliding = s.tabs()[2].id;
    settle();
    s.item(1)->requestClose();
    settle();
    QCOMPARE(s.workspace->activeTabID(), sliding);
    QVERIFY(s.bar()->item(sliding)->isActive());
    // The last tab closed while active: the one before it.
    const QUuid previous = s.tabs()[1].id;
    s.workspace->activateTab(s.tabs()[2].id);
    settle();
    s.item(2)->requestClose();
    settle();
    QCOMPARE(s.workspace->activeTabID(), previous);
    // Down to one tab: the strip goes and the pin with it.
    QVERIFY(s.workspace->tabBarState.pinnedWidth);
    s.item(1)->requestClose();
    settle();
    QCOMPARE(s.tabs().size(), 1);
    QVERIFY(!s.tabBar->showsStrip());
    QVERIFY(!s.workspace->tabBarState.pinnedWidth);
  }

  void theMenuClosesTheTab() {
    Strip s(3);
    // The test deletes the menu itself. It is triggered without being shown, so no popup loop
    // runs.
    std::unique_ptr<QMenu> menu(s.item(0)->makeMenu());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Close Tab"));
    QVERIFY(menu->actions()[0]->isEnabled());
    // Read before the trigger, because index 0 belongs to another tab afterwards.
    const QUuid closed = s.tabs()[0].id;
    menu->actions()[0]->trigger();
    settle();
    QVERIFY(!ids(*s.workspace).contains(closed));
  }

  void aClickActivatesAndADragReorders() {
    Strip s(4);
    const QUuid active = s.workspace->activeTabID();
    TabItemView* first = s.item(0);
    const QUuid firstID = first->tabID;
    // Under 3 points the press is a click.
    press(first, QPointF(20, 12));
    // Two points of travel, below the threshold, so the release still counts as a click and
    // activates the tab.
    drag(first, QPointF(22, 12));
    QVERIFY(!first->isLifted());
    release(first, QPointF(22, 12));
    QCOMPARE(s.workspace->activeTabID(), firstID);
    // Makes the last tab active again, so that the drag below moves an inactive one and the final
    // check can show that it stayed inactive.
    s.workspace->activateTab(active);
    settle();

    // 49 points leaves the order, 50 moves the tab to index 1, and the dividers hide.
    press(first, QPointF(20, 12));  // the strip's x 30
    // 79 - 30 = 49 points of travel puts the tab at 10 + 49 = 59. Its centre is then at 108.5,
    // just short of the next slot's edge at 109; one point further it is at 109.5 and the tabs
    // change places.
    drag(first, under(s.bar(), first, 79));
    QVERIFY(first->isLifted());
    QCOMPARE(first->frame().x(), 59.0);
    QCOMPARE(ids(*s.workspace).indexOf(firstID), 0);
    settle();
    QVERIFY(!s.bar()->dividers()[1].hidden);
    drag(first, under(s.bar(), first, 80));
    // The workspace order changes inside the move event itself, before any queued pass. Only the
    // strip's slots and dividers wait for settle().
    QCOMPARE(ids(*s.workspace).indexOf(firstID), 1);
    settle();
    for (const TabBarLayout::Divider& d : s.bar()->dividers()) QVERIFY(d.hidden);
    // The neighbours make room in 250 ms while the dragged tab stays outside the animation, at x
    // 60 although its slot is now at 109.
    QCOMPARE(s.bar()->animation()->duration(), 250);
    QCOMPARE(first->frame().x(), 60.0);  // under the pointer, not in its slot
    // Far to the right: the last place, inside the inner area.
    drag(first, under(s.bar(), first, 2030));
    // The travel of 2000 points is clamped: the right end of the inner area at 406 less the width
    // of 99 gives 307.
    QCOMPARE(first->frame().x(), 307.0);
    QCOMPARE(ids(*s.workspace).indexOf(firstID), 3);
    settle();
    release(first, under(s.bar(), first, 2030));
    QVERIFY(!first->isLifted());
    QVERIFY(!s.bar()->dragItem());
    QCOMPARE(s.workspace->activeTabID(), active);  // a drag never activates
    // The release starts a new, shorter animation that brings the tab from the pointer to its
    // slot.
    QCOMPARE(s.bar()->animation()->duration(), 200);
    s.waitForAnimation();
    QCOMPARE(first->frame(), s.bar()->slotFrame(3));
    QVERIFY(!s.bar()->dividers()[0].hidden);
  }

  void draggingTheActiveTabCarriesTheCapsule() {
    Strip s(3);
    TabItemView* last = s.item(2);
    QVERIFY(last->isActive());
    press(last, QPointF(30, 12));
    // The item has not moved yet, so local x 10 is a true 20 points to the left of the press. That
    // is past the threshold, and the capsule must follow the item instead of staying in slot 2.
    drag(last, QPointF(10, 12));
    QCOMPARE(*s.bar()->capsuleFrame(), last->frame());
    QCOMPARE(last->frame().x(), s.bar()->slotFrame(2).x() - 20);
    release(last, QPointF(10, 12));
  }

  void aTabClosedWhileDraggedEndsTheDrag() {
    Strip s(3);
    // A guarded pointer, because the item is deleted during this test and the last check asks for
    // that.
    QPointer<TabItemView> first = s.item(0);
    const QUuid id = first->tabID;
    press(first, QPointF(20, 12));
    drag(first, QPointF(40, 12));
    QVERIFY(first->isLifted());
    s.workspace->closeTab(id);
    // Delivers the pass that drops the tab but not yet the item's deletion. That leaves the short
    // time in which a removed item can still receive events, which the next steps use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(!s.bar()->dragItem());
    QVERIFY(!s.bar()->dragStarted());
    for (TabItemView* view : s.bar()->itemViews()) QVERIFY(!view->isLifted());
    QCOMPARE(s.bar()->itemViews().size(), 2);
    QVERIFY(first && !first->isLifted());
    // Later events of the gone tab's item, before it is freed, change nothing.
    const QList<QUuid> order = ids(*s.workspace);
    const QUuid active = s.workspace->activeTabID();
    drag(first, QPointF(300, 12));
    release(first, QPointF(300, 12));
    first->requestClose();
    QCOMPARE(ids(*s.workspace), order);
    QCOMPARE(s.workspace->activeTabID(), active);
    // A close request from an item whose tab is gone must not pin the width either, or the
    // remaining tabs would be held for no reason.
    QVERIFY(!s.workspace->tabBarState.pinnedWidth);
    settle();
    QVERIFY(!first);
  }

  void aTabWithoutAFileAndALongName() {
    Strip s(2);
    const QString longName = QString(1000, u'n') + QStringLiteral(".rnl");
    // A name this long may not be creatable on disk; the tab needs only its URL.
    s.workspace->openInNewTab(s.folder.write(longName, "x"));
    s.workspace->openInNewTab(QUrl());
    settle();
    TabItemView* empty = s.bar()->item(s.workspace->activeTabID());
    QCOMPARE(empty->titleText(), QStringLiteral("No File"));
    QVERIFY(!empty->hasIcon());
    QVERIFY(empty->toolTip().isEmpty());
    // Two tabs from the Strip come first, so the long name is at index 2 and the empty tab at 3.
    // Four tabs give the width of 99 used below, which leaves at most 41 for the title.
    TabItemView* longTab = s.item(2);
    QCOMPARE(longTab->titleText(), longName);
    QCOMPARE(longTab->frame().width(), 99.0);
    QVERIFY(longTab->contentFrames().title.width() <= 99 - 44 - 14);
    const QString shown = longTab->shownTitle();
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(u'n'));
    // The final l belongs to the extension. With the ellipsis inside and an n in front, this shows
    // that the name is shortened in the middle and keeps both ends.
    QVERIFY2(shown.endsWith(u'l'), qPrintable(shown));
  }

  void fiveHundredTabsReuseTheirItems() {
    Strip s(500, 1200);
    QCOMPARE(s.bar()->itemViews().size(), 500);
    // An even share of 1200 points would be under 3 each, so the width stops at its minimum of 44
    // and the row runs past the strip.
    QCOMPARE(s.bar()->tabWidth(), 44.0);
    QList<TabItemView*> before = s.bar()->itemViews();
    s.workspace->moveTab(s.tabs()[0].id, s.tabs()[499].id);
    settle();
    QCOMPARE(s.bar()->itemViews().size(), 500);
    // Moving the first tab to the end shifts the others by one place. The same view objects must
    // turn up in the new order; rebuilding them would pass the size check but fail here.
    QCOMPARE(s.bar()->itemViews()[499], before[0]);
    QCOMPARE(s.bar()->itemViews()[0], before[1]);
    before.removeFirst();
    for (int i = 0; i < 499; ++i) QCOMPARE(s.bar()->itemViews()[i], before[i]);
  }

  void aWindowClosedMidAnimationStopsIt() {
    // On the heap with an open window, so that the window can be closed while the workspace is
    // still alive.
    auto s = std::make_unique<Strip>(4);
    s->workspace->moveTab(s->tabs()[0].id, s->tabs()[3].id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QPointer<QVariantAnimation> animation = s->bar()->animation();
    QVERIFY(animation);
    s->window.reset();
    // The animation must die with the window. The wait then runs the event loop, where a leftover
    // tick would reach freed views.
    QVERIFY(!animation);
    QTest::qWait(50);
  }

  void theStripInTheLightAndTheDark() {
    QImage light;
    // Light has to come first: the dark round compares its track with the picture kept from the
    // light one.
    for (const char* mode : {"light", "dark"}) {
      // Set before the Strip is built, so its widgets are created under the chosen appearance.
      qputenv("VOREL_APPEARANCE", mode);
      const bool dark = QByteArray(mode) == "dark";
      Strip s(4);
      s.workspace->activateTab(s.tabs()[1].id);
      settle();
      const QImage shot = s.bar()->grab().toImage();
      // Kept beside the test program for looking at; the checks use the image in memory.
      shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/tab_bar_%1.png").arg(mode));
      const QRectF second = s.bar()->slotFrame(1), fourth = s.bar()->slotFrame(3);
      const QColor capsule = pixel(shot, QPointF(second.left() + 14, second.top() + 4));
      // The fourth tab is not active and has no fill of its own, so the same offset in its slot
      // shows the bare track, while in the second it shows the capsule.
      const QColor track = pixel(shot, QPointF(fourth.left() + 14, fourth.top() + 4));
      QVERIFY2(!near(capsule, track, 2), qPrintable(capsule.name() + u' ' + track.name()));
      QVERIFY(near(capsule, toQColor(namedColor(NamedColor::controlBackground), dark)));
      const QColor window = toQColor(namedColor(NamedColor::windowBackground), dark);
      QVERIFY(near(track, over(toQColor(namedColor(NamedColor::label).withAlpha(0.06), dark), window)));
      // The divider beside the active tab is hidden.
      const QColor divider = over(toQColor(namedColor(NamedColor::separator), dark), track);
      const QColor besideSecond = pixel(shot, QPointF(second.left() - 1, second.center().y()));
      QVERIFY2(!near(besideSecond, divider, 2), qPrintable(besideSecond.name() + u' ' + divider.name()));
      if (!dark)
        light = shot;
      else
        QVERIFY(!near(track, pixel(light, QPointF(fourth.left() + 14, fourth.top() + 4)), 4));
    }
    qunsetenv("VOREL_APPEARANCE");
  }
};

}  // namespace tab_bar_test

VOREL_WIDGET_TEST(tab_bar_test)(int argc, char** argv) {
  // Runs before QApplication is built, so that its settings are in place when Qt starts up. The
  // test object is declared after the application and is therefore destroyed before it.
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  tab_bar_test::TabBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tab_bar_test.moc"
