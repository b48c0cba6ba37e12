// The display-list preview's scroll view under QtTest: fit, zoom, the scroll lock, sync scrolls,
// scrolls set on the visible area, re-renders per revision, a dark screenshot and documents that
// are too long or have no sizes.
// Pages come from a fake bridge; timers and the clock are the test's, animations are moved by
// setting their time.
#include "ui/preview/display_list_preview_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <cmath>

#include "core/compile/display_list_document.h"
#include "core/compile/page_render_tracker.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_geometry.h"
#include "core/preview/preview_state.h"
#include "preview_fixtures.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/display_list_page_view.h"

using preview_fixtures::FakeBridge;
using preview_fixtures::FakePage;
using preview_fixtures::FakeTimers;
using preview_fixtures::ListWriter;

namespace display_list_preview_view_test {

// Points to the FakeTimers local of the entry function below, which sets it before the tests run
// and outlives them.
FakeTimers* timers = nullptr;

void drainQueue() {
  // Handling one event can queue another, such as a layout that asks for a repaint, so a single
  // pass might stop halfway. This waits for no render; rendersDone() does that.
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

bool rendersDone() {
  bool idle = false;
  PageRenderTracker::shared().whenIdle([&idle] { idle = true; });
  if (!QTest::qWaitFor([&idle] { return idle; }, 30000)) return false;
  drainQueue();
  return true;
}

QList<FakePage> a4Pages(int count, quint64 revision = 1) {
  // All pages share one size, revision and list, so loading a longer document leaves the earlier
  // pages unchanged.
  return QList<FakePage>(count, FakePage{{595, 842}, revision, ListWriter().fillRect(0, 0, 10, 10, 0, 0, 0).bytes});
}

void finish(QVariantAnimation* animation) {
  QVERIFY(animation);
  // Moving the time to the end applies the last value and makes Qt stop the animation, so its end
  // handling runs without real waiting. The drain lets queued results of that reach the state.
  animation->setCurrentTime(animation->duration());
  drainQueue();
}

// A preview with all it depends on. The view holds pointers to the state, the controller and the
// document, so it is declared last: members are destroyed in reverse order and the view goes
// first.
struct Preview {
  PreviewState state;
  PreviewSyncController sync;
  DisplayListDocument document;
  double clock = 0;
  std::unique_ptr<DisplayListPreviewView> view;

  explicit Preview(std::optional<double> savedFraction = std::nullopt, QSize size = {800, 600}) {
    // The fraction has to be in the controller before the view is built and sees its first pages.
    // The clock lambda below captures this, so a Preview must stay where it was constructed.
    sync.savedScrollFraction = savedFraction;
    view = std::make_unique<DisplayListPreviewView>(&state, &sync);
    view->setMediaClock([this] { return clock; });
    view->setDocument(&document);
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    drainQueue();
  }
  void load(QList<FakePage> pages) {
    // The order matters: the bridge gets the pages, the document reads them from it, and only then
    // is the view told to look at the document again.
    FakeBridge::setPages(std::move(pages));
    document.update(loadDisplayListPages());
    view->documentChanged();
    drainQueue();
  }
  // The scale at which a 595-point page plus 12 points of margin fills the viewport's width. The
  // same 12 is the width of an empty document. An 800-pixel viewport gives 800 / 607, about 1.32.
  double fit() const { return view->viewport()->width() / (595.0 + 12); }
  const PreviewVisibleArea& area() const { return state.visibleArea(); }
};

class DisplayListPreviewViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fitWaitsForPagesThenTheButtonTogglesOrFits() {
    Preview p;
    p.load({});
    // Without pages only the margins are left, 12 by 6 points. There is no page width to fit to,
    // so the scale stays at 1 until the next load.
    QCOMPARE(p.area().documentSize(), QSizeF(12, 6));
    QCOMPARE(p.view->pageViewCount(), 0);
    QCOMPARE(p.state.scaleFactor(), 1.0);

    p.load(a4Pages(3));
    QVERIFY(std::abs(p.area().magnification() - p.fit()) < 1e-9);
    QVERIFY(std::abs(p.state.scaleFactor() - p.fit()) < 1e-9);
    QVERIFY(p.state.isFitLocked());
    QCOMPARE(p.area().rect().topLeft(), QPointF(0, 0));

    // At the fit scale the button only flips the lock.
    p.state.requestFit();
    drainQueue();
    QVERIFY(!p.state.isFitLocked());
    QVERIFY(!p.view->animation());
    p.state.requestFit();
    drainQueue();
    QVERIFY(p.state.isFitLocked());

    // A zoom from the binding ends the lock; the button then fits in 0.25 s and locks.
    p.state.setScaleFactor(2);
    QCOMPARE(p.view->animation()->duration(), 160);
    finish(p.view->animation());
    QCOMPARE(p.area().magnification(), 2.0);
    QVERIFY(!p.state.isFitLocked());
    p.state.requestFit();
    QVariantAnimation* fit = p.view->animation();
    QCOMPARE(fit->duration(), 250);
    // Halfway through its 250 ms the zoom must lie strictly between 2 and the fit scale, which
    // shows that it moves gradually and does not jump.
    fit->setCurrentTime(125);
    QVERIFY(p.area().magnification() < 2 && p.area().magnification() > p.fit());
    finish(fit);
    QVERIFY(std::abs(p.area().magnification() - p.fit()) < 1e-9);
    QVERIFY(p.state.isFitLocked());
    QVERIFY(std::abs(p.state.scaleFactor() - p.fit()) < 1e-9);
  }

  void zoomGesturesUnlockFitAndPublishTheirEnd() {
    Preview p;
    p.load(a4Pages(3));
    const double fitted = p.area().magnification();
    // An angle delta of 120 is one wheel notch. With Ctrl held it multiplies the zoom by 1.25, and
    // Ctrl+Minus further down divides by the same factor, so the pair ends at the fitted scale
    // again.
    QWheelEvent wheel(QPointF(100, 100), p.view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p.view->viewport(), &wheel);
    drainQueue();
    QVERIFY(std::abs(p.area().magnification() - fitted * 1.25) < 1e-9);
    QVERIFY(!p.state.isFitLocked());
    QCOMPARE(p.state.scaleFactor(), p.area().magnification());
    QTest::keyClick(p.view.get(), Qt::Key_Minus, Qt::ControlModifier);
    drainQueue();
    QVERIFY(std::abs(p.area().magnification() - fitted) < 1e-9);
    QCOMPARE(p.state.scaleFactor(), p.area().magnification());

    // A pinch over a page, where the platform sends one.
    p.state.setFitLocked(true);
    drainQueue();
    QWidget* page = p.view->pageView(0);
    QVERIFY(page);
    // The gesture's value is a change, not a scale: 0.5 multiplies the zoom by 1 + 0.5. The events
    // go to a page widget, as they would with the pointer over a page, and must still zoom the
    // whole preview.
    for (auto [type, value] : {std::pair{Qt::BeginNativeGesture, 0.0}, {Qt::ZoomNativeGesture, 0.5},
                               {Qt::EndNativeGesture, 0.0}}) {
      QNativeGestureEvent gesture(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(50, 50), QPointF(50, 50),
                                  page->mapToGlobal(QPointF(50, 50)), value, QPointF());
      QCoreApplication::sendEvent(page, &gesture);
    }
    drainQueue();
    QVERIFY(std::abs(p.area().magnification() - fitted * 1.5) < 1e-9);
    QVERIFY(!p.state.isFitLocked());
    QCOMPARE(p.state.scaleFactor(), p.area().magnification());
  }

  void aSavedFractionHoldsTheMiddleWhilePagesArrive() {
    Preview p(0.5);
    // Each load makes the document taller, which would leave a fixed offset ever nearer the top.
    // While the hold lasts, the middle of the visible area must stay within a point of the
    // document's middle.
    for (int pages : {2, 5, 10}) {
      p.load(a4Pages(pages));
      const QRectF visible = p.area().rect();
      QVERIFY2(std::abs(visible.center().y() - p.area().documentSize().height() / 2) < 1,
               qPrintable(QStringLiteral("%1 pages").arg(pages)));
    }
    // A scroll by hand ends the lock.
    p.view->verticalScrollBar()->setValue(0);
    drainQueue();
    // After the manual scroll the saved fraction follows the current one, so doubling the pages
    // below leaves the view at the top and does not pull it back to the middle.
    QVERIFY(std::abs(*p.sync.savedScrollFraction - *p.sync.currentScrollFraction()) < 1e-9);
    p.load(a4Pages(20));
    QCOMPARE(p.area().rect().top(), 0.0);

    // So does the end of its time.
    Preview late(0.5);
    late.load(a4Pages(4));
    const double held = late.area().rect().top();
    // The clock is read through the lambda given to the view, so setting it here ends the hold
    // without waiting. Growing from 4 to 12 pages then keeps the old offset.
    late.clock = 0.81;
    late.load(a4Pages(12));
    QCOMPARE(late.area().rect().top(), held);
  }

  void aSyncRequestDuringASyncScrollIsIgnored() {
    Preview p;
    p.load(a4Pages(10));
    const QPointF point(100, 400);
    p.sync.scroll(8, point);
    QVERIFY(p.view->isSyncScrolling());
    QVariantAnimation* scroll = p.view->animation();
    QCOMPARE(scroll->duration(), 250);
    p.sync.scroll(2, point);
    // The same animation object is still running, so the second request neither replaced nor
    // restarted it.
    QCOMPARE(p.view->animation(), scroll);
    finish(scroll);
    QVERIFY(!p.view->isSyncScrolling());
    // The point is in page points; adding the page frame's corner turns it into document points.
    // The scroll brings that height to the middle of the visible area.
    const QPointF target = p.view->pageFrames()[8].topLeft() + point;
    QVERIFY(std::abs(p.area().rect().center().y() - target.y()) < 1);
    QVERIFY(p.view->pageView(8));
    // Page 2 having no view shows that the ignored request was not kept back and run after the
    // first.
    QVERIFY(!p.view->pageView(2));
    QCOMPARE(p.state.currentPageIndex(), 8);

    // None of these may start an animation. The first target is 40 points from the centre and
    // already visible; the others miss the valid indexes 0 to 9.
    p.sync.scroll(8, point + QPointF(0, 40));  // in view already
    p.sync.scroll(10, point);                   // no such page
    p.sync.scroll(-1, point);
    QVERIFY(!p.view->animation());
  }

  void aScrollOfTheVisibleAreaMovesTheView() {
    Preview p;
    p.load(a4Pages(10));
    PreviewVisibleArea& area = p.state.visibleArea();
    const double zoom = area.magnification();
    // The area works in document points and the scroll bar in view pixels, so each check below
    // multiplies by the zoom and rounds. A page widget's y is relative to the viewport, hence the
    // subtraction of the origin.
    QVERIFY(area.setOrigin(p.view->pageFrames()[6].topLeft()));
    drainQueue();
    QCOMPARE(p.view->verticalScrollBar()->value(), int(std::round(area.origin().y() * zoom)));
    QVERIFY(p.view->pageView(6));
    QVERIFY(!p.view->pageView(0));
    QCOMPARE(p.view->pageView(6)->y(), int(std::round((p.view->pageFrames()[6].top() - area.origin().y()) * zoom)));
    QCOMPARE(p.state.currentPageIndex(), 6);
    // A scroll bar moved by hand moves the area.
    p.view->verticalScrollBar()->setValue(0);
    drainQueue();
    QCOMPARE(area.origin().y(), 0.0);
    QVERIFY(p.view->pageView(0));
  }

  void aNewGenerationRerendersOnlyChangedPages() {
    Preview p;
    QList<FakePage> pages(3, FakePage{{200, 100}, 1, ListWriter().fillRect(0, 0, 10, 10, 0, 0, 0).bytes});
    p.load(pages);
    QVERIFY(rendersDone());
    int before[3];
    for (int i = 0; i < 3; ++i) {
      QVERIFY(p.view->pageView(i));
      before[i] = p.view->pageView(i)->content()->renderCount();
      QVERIFY(!p.view->pageView(i)->content()->image().isNull());
    }
    // Only the revision changes and the list's bytes stay the same, so it is the revision that
    // decides on a new render. The counts taken before make the check independent of how many
    // renders came earlier.
    pages[1].revision = 2;
    p.load(pages);
    QVERIFY(rendersDone());
    for (int i = 0; i < 3; ++i) QCOMPARE(p.view->pageView(i)->content()->renderCount() - before[i], i == 1 ? 1 : 0);

    QList<std::pair<qsizetype, QPointF>> clicks;
    p.view->onSourceClick = [&clicks](qsizetype page, QPointF point) { clicks.append({page, point}); };
    DisplayListPageView* second = p.view->pageView(1);
    // The centre of a 200 by 100 page is (100, 50) in points at any zoom. Halving a whole-pixel
    // size and rounding can shift it a little, hence the tolerance of 2.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() / 2, second->height() / 2));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks[0].first, qsizetype(1));
    QVERIFY(std::abs(clicks[0].second.x() - 100) < 2 && std::abs(clicks[0].second.y() - 50) < 2);
  }

  void aLiveResizeOnlyMovesPagesUntilItSettles() {
    Preview p;
    p.load(a4Pages(20));
    QVERIFY(rendersDone());
    const qsizetype before = p.view->pageViewCount();
    // Narrower and taller at once: after the refit the pages are smaller and the viewport higher,
    // so more of them need views. Until the timers fire the count must not change, which keeps new
    // views out of the drag itself.
    p.view->resize(400, 1000);
    drainQueue();
    QVERIFY(p.view->isLiveResizing());
    QCOMPARE(p.view->pageViewCount(), before);
    timers->fireAll();
    drainQueue();
    QVERIFY(!p.view->isLiveResizing());
    QVERIFY(p.view->pageViewCount() > before);
    QVERIFY(std::abs(p.area().magnification() - p.fit()) < 1e-9);  // still fitted
  }

  void darkScreenshot() {
    // Set before the preview is built and removed only after the grab, so that building and
    // painting both see the dark appearance.
    qputenv("VOREL_APPEARANCE", "dark");
    Preview p;
    QList<FakePage> pages = a4Pages(2);
    pages[0].list = ListWriter().fillRect(100, 100, 60, 60, 255, 0, 0).bytes;
    pages[1].list = ListWriter().fillRect(200, 100, 60, 60, 0, 0, 255).bytes;
    p.load(pages);
    const double zoom = 0.5;
    p.state.setScaleFactor(zoom);
    finish(p.view->animation());
    p.view->verticalScrollBar()->setValue(0);
    drainQueue();
    QVERIFY(rendersDone());
    const QImage shot = p.view->viewport()->grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/display_list_preview_dark.png"));
    qunsetenv("VOREL_APPEARANCE");

    const QRectF visible = p.area().rect();
    // Reads the screenshot at a page point: page to document points, minus the visible corner,
    // times the zoom. With the visible top at 0, point y = 1 on the second page is (858 + 1) × 0.5
    // = 429.5 pixels down.
    auto at = [&](qsizetype page, QPointF point) {
      const QPointF doc = p.view->pageFrames()[page].topLeft() + point;
      return shot.pixelColor(((doc - visible.topLeft()) * zoom).toPoint());
    };
    // At zoom 0.5 the page is about 298 pixels wide in an 800-pixel view, so x = 5 lies beside the
    // cards and shows the backdrop.
    QCOMPARE(shot.pixelColor(5, 300), QColor(33, 34, 46));
    QCOMPARE(at(0, {20, 20}), QColor(Qt::white));
    QCOMPARE(at(0, {130, 130}), QColor(255, 0, 0));
    QCOMPARE(at(1, {230, 130}), QColor(0, 0, 255));
    QCOMPARE(at(1, {20, 20}), QColor(Qt::white));
    // The second card's top edge is 858 points down: white just below, the dark gap above.
    QCOMPARE(p.view->pageFrames()[1].top(), 858.0);
    QCOMPARE(at(1, {300, 1}), QColor(Qt::white));
    // White has a lightness of 255, so a bound of 60 tells the gap from a card without fixing its
    // exact shade.
    QVERIFY(at(1, {300, -5}).lightness() < 60);
  }

  void longAndSizelessDocuments() {
    Preview p;
    p.load(a4Pages(10000));
    QCOMPARE(p.view->pageFrames().size(), 10000);
    QVERIFY(p.view->pageViewCount() <= 3);
    QVERIFY(rendersDone());
    // Far down, only pages near the viewport have views, each with one render.
    p.view->verticalScrollBar()->setValue(p.view->verticalScrollBar()->maximum() / 2);
    drainQueue();
    QVERIFY(p.view->pageViewCount() <= 3);
    // The expected pages are worked out from the frames and the visible area. Each must have a
    // view, and the equal count rules out views outside that range.
    const PageRange near = pagesInRange(p.view->pageFrames(), pageViewRange(p.area().rect()));
    for (qsizetype i = near.first; i <= near.last; ++i) {
      QVERIFY(p.view->pageView(i));
      QCOMPARE(p.view->pageView(i)->content()->renderCount(), 1);
    }
    QCOMPARE(near.last - near.first + 1, p.view->pageViewCount());
    QVERIFY(rendersDone());

    Preview sizeless;
    QList<FakePage> odd = a4Pages(3);
    // NaN compares false with every number, so a simple lower bound can let it through. Both bad
    // sizes have to end as 1 by 1 frames, which keeps the layout and the fit scale finite.
    odd[0].size = QSizeF(std::nan(""), 0);
    odd[1].size = QSizeF(0, 0);
    sizeless.load(odd);
    QCOMPARE(sizeless.view->pageFrames()[0].size(), QSizeF(1, 1));
    QCOMPARE(sizeless.view->pageFrames()[1].size(), QSizeF(1, 1));
    QVERIFY(sizeless.view->pageView(0));
    QVERIFY(rendersDone());
  }
};

}  // namespace display_list_preview_view_test

VOREL_WIDGET_TEST(display_list_preview_view_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  FakeBridge bridge;
  FakeTimers fakeTimers;
  // The tests reach the timers only through this pointer, so it is set before qExec. The bridge
  // and the timers are declared before the test object and thus outlive it.
  display_list_preview_view_test::timers = &fakeTimers;
  display_list_preview_view_test::DisplayListPreviewViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "display_list_preview_view_test.moc"
