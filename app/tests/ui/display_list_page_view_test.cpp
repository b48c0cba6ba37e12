// The display-list page view under QtTest: bitmap sizes, which render's image shows, clicks in
// page points at any zoom. Pages come from a fake bridge; renders run on the real pool.
#include "ui/preview/display_list_page_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "core/compile/page_render_tracker.h"
#include "core/settings/app_settings.h"
#include "preview_fixtures.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/click_feedback.h"

using preview_fixtures::FakeBridge;
using preview_fixtures::ListWriter;

namespace display_list_page_view_test {

// The rectangle is far larger than the pages used here, the biggest being 595 by 842 points, so
// the colour reaches every pixel and a test may sample anywhere.
QByteArray squarePage(uint8_t r, uint8_t g, uint8_t b) {
  return ListWriter().fillRect(0, 0, 10000, 10000, r, g, b).bytes;
}

// Lets every render in flight finish and hand its image over.
bool settle() {
  bool idle = false;
  // Idle only says that the pool has finished. A result can still be waiting as an event for this
  // thread, so the queue is run below before a caller reads image().
  PageRenderTracker::shared().whenIdle([&idle] { idle = true; });
  if (!QTest::qWaitFor([&idle] { return idle; }, 30000)) return false;
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  return true;
}

// Everything is set before the page index, so the explicit call at the end starts the one render a
// caller counts on. A size of 0.1 by 0.1 points rounds to 0 by 0, hence the 1 by 1 minimum for the
// widget.
void startRender(DisplayListPageView& view, qsizetype page, QSizeF points, double scale) {
  view.resize(points.toSize().expandedTo(QSize(1, 1)));
  view.content()->renderScale = scale;
  view.setPageSizePoints(points);  // no page yet: no render
  view.content()->pageIndex = page;
  view.content()->startRender();
}

// Sends both events straight to the widget and returns once they are handled, so callers can check
// reports at once. Separate fractional points allow drags of exact length, such as 3.1 points. The
// release carries NoButton because Qt gives the buttons still held after the event.
void click(QWidget& view, QPointF down, QPointF up) {
  QMouseEvent press(QEvent::MouseButtonPress, down, view.mapToGlobal(down), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, up, view.mapToGlobal(up), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &release);
}

class DisplayListPageViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest calls this before each test function. The bridge's pages, its fetch counter and the
  // ripple setting are shared by all tests, and the tests below change them; one of them waits for
  // the counter to be exactly 1.
  void init() {
    previewClickRippleEnabled = true;
    FakeBridge::fetches = 0;
    FakeBridge::setPages({{{595, 842}, 1, squarePage(255, 0, 0)}});
  }

  void bitmapsAreSizedFromThePageAndTheScale() {
    // 595 × 3 and 842 × 3 come out whole. 100.2 × 2.5 = 250.5 must give 251, and 0.1 × 2 = 0.2
    // must give 1, so a tiny page still gets a bitmap.
    const struct {
      QSizeF points;
      double scale;
      QSize pixels;
    } cases[] = {{{595, 842}, 3, {1785, 2526}}, {{100.2, 10}, 2.5, {251, 25}}, {{0.1, 0.1}, 2, {1, 1}}};
    for (const auto& c : cases) {
      DisplayListPageView view;
      startRender(view, 0, c.points, c.scale);
      QVERIFY(settle());
      QCOMPARE(view.content()->image().size(), c.pixels);
      QCOMPARE(view.content()->image().pixelColor(0, 0), QColor(255, 0, 0));
    }
  }

  void anEmptyListKeepsTheCardAndThePreviousImage() {
    FakeBridge::setList(0, {});
    DisplayListPageView fresh;
    startRender(fresh, 0, {100, 100}, 1);
    // With no image to draw, the view still has to paint its white card, which only a shown and
    // grabbed widget can prove.
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QVERIFY(settle());
    QVERIFY(fresh.content()->image().isNull());
    QCOMPARE(fresh.grab().toImage().pixelColor(50, 50), QColor(Qt::white));

    FakeBridge::setList(0, squarePage(0, 0, 255));
    DisplayListPageView view;
    startRender(view, 0, {100, 100}, 1);
    QVERIFY(settle());
    // The cache key identifies the image's data, so an equal key shows that the blue image was
    // kept, not replaced by one that looks the same.
    const qint64 shown = view.content()->image().cacheKey();
    FakeBridge::setList(0, {});
    view.content()->startRender();
    QVERIFY(settle());
    QCOMPARE(view.content()->image().cacheKey(), shown);
  }

  void onlyTheNewestRenderShows() {
    DisplayListPageView view;
    FakeBridge::holdNextFetch = true;  // the red render finishes last
    startRender(view, 0, {100, 100}, 1);
    // Wait until the first render is inside its fetch. Starting the second one earlier could let
    // that one take the hold, and the order of finishing would no longer be known.
    QVERIFY(QTest::qWaitFor([] { return FakeBridge::fetches.load() == 1; }, 30000));
    FakeBridge::setList(0, squarePage(0, 0, 255));
    view.content()->startRender();
    QVERIFY(QTest::qWaitFor([&view] { return !view.content()->image().isNull(); }, 30000));
    QCOMPARE(view.content()->image().pixelColor(5, 5), QColor(0, 0, 255));
    // The red render now finishes after the blue one is on show. Its late result must be dropped,
    // yet it still counts, so renderCount() is 2.
    FakeBridge::releaseHeldFetch();
    QVERIFY(settle());
    QCOMPARE(view.content()->image().pixelColor(5, 5), QColor(0, 0, 255));
    QCOMPARE(view.content()->renderCount(), 2);
  }

  void aRenderOutlivingItsViewIsDropped() {
    auto* view = new DisplayListPageView;
    FakeBridge::holdNextFetch = true;
    startRender(*view, 0, {100, 100}, 1);
    // The view must be deleted while its render is under way, so the fetch has to have begun.
    // There is no value to compare afterwards: the test passes if the late result arrives without
    // touching the deleted view.
    QVERIFY(QTest::qWaitFor([] { return FakeBridge::fetches.load() >= 1; }, 30000));
    delete view;
    FakeBridge::releaseHeldFetch();
    QVERIFY(settle());
  }

  void clicksReportPagePointsAtAnyZoom() {
    // Zooms at which the view's whole-pixel size is the page's size times the zoom.
    for (double zoom : {1.0, 2.0, 3.0}) {
      DisplayListPageView view;
      view.pageIndex = 4;
      view.setPageSizePoints({595, 842});
      view.resize(QSize(int(595 * zoom), int(842 * zoom)));
      QList<std::pair<qsizetype, QPointF>> reports;
      view.onSourceClick = [&reports](qsizetype page, QPointF point) { reports.append({page, point}); };
      // View pixels are page points times the zoom. At zoom 2 the press is at (200, 400); a
      // release 6 pixels on is a click, one 6.2 pixels on is a drag.
      const QPointF at(100 * zoom, 200 * zoom);
      click(view, at, at + QPointF(3 * zoom, 0));               // 3 points: a click
      click(view, at, at + QPointF(3.1 * zoom, 0));             // 3.1 points: a drag
      click(view, {0, 0}, {0, 0});
      click(view, QPointF(view.width(), view.height()), QPointF(view.width(), view.height()));
      // Four presses give three reports, as the drag is silent. The first report is the release
      // point, 100 + 3 = 103, not the press point, and the far corner maps to the full page size
      // without being cut off.
      QCOMPARE(reports.size(), 3);
      QCOMPARE(reports[0].first, qsizetype(4));
      QCOMPARE(reports[0].second, QPointF(103, 200));
      QCOMPARE(reports[1].second, QPointF(0, 0));
      QCOMPARE(reports[2].second, QPointF(595, 842));
    }
  }

  void feedbackFollowsTheSettingAndTheClickReportsEither() {
    for (bool ripple : {true, false}) {
      previewClickRippleEnabled = ripple;
      DisplayListPageView view;
      view.setPageSizePoints({100, 100});
      view.resize(100, 100);
      int reports = 0;
      view.onSourceClick = [&reports](qsizetype, QPointF) { ++reports; };
      click(view, {50, 50}, {50, 50});
      QCOMPARE(reports, 1);
      // The overlay is a child of the view, so counting children shows whether feedback was made;
      // the report must come in both cases.
      QCOMPARE(view.findChildren<ClickFeedbackOverlay*>().size(), ripple ? 1 : 0);
    }
  }

  void aViewWithoutSizeIgnoresClicks() {
    DisplayListPageView view;
    view.setPageSizePoints({100, 100});
    // The page has a size but the view has none, so there is no ratio between pixels and points to
    // convert a click with.
    view.resize(0, 0);
    int reports = 0;
    view.onSourceClick = [&reports](qsizetype, QPointF) { ++reports; };
    click(view, {0, 0}, {0, 0});
    QCOMPARE(reports, 0);
  }
};

}  // namespace display_list_page_view_test

// The platform plugin is chosen when QApplication is constructed, so the variable has to be set
// before it. An empty DISPLAY counts as none, and a platform the caller has already chosen is
// kept.
VOREL_WIDGET_TEST(display_list_page_view_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  FakeBridge bridge;
  display_list_page_view_test::DisplayListPageViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "display_list_page_view_test.moc"
