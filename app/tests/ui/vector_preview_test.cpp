// The native preview under QtTest: page views drawing pages of a compiled PDF (bitmap sizes in the
// timing line, the newest render only, no page, clicks), the preview view's page bitmap cache,
// fewer pages, scrolling to a page and the fit lock across page formats, the pane choosing the
// native screen, and a screenshot of that screen in the dark.
#include "ui/preview/vector_preview_view.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QVariantAnimation>
#include <cmath>

#include "core/compile/page_render_tracker.h"
#include "core/compile/preview_perf_log.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_state.h"
#include "core/settings/app_settings.h"
#include "render/compile/runel_compiler.h"
#include "render/compile/runel_render_document.h"
#include "fake_timers.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/preview_controller.h"
#include "ui/preview/preview_pane.h"
#include "ui/preview/vector_page_view.h"

namespace vector_preview_test {

// Lets every render in flight finish and hand its image over.
bool settle() {
  // Set by the tracker's callback, which may run at once or later, from the event loop that the
  // wait below keeps running.
  bool idle = false;
  PageRenderTracker::shared().whenIdle([&idle] { idle = true; });
  // The wait processes events, so results that come back through the event loop can land
  // meanwhile. After 30 seconds it gives up and returns false, which is why callers wrap settle()
  // in QVERIFY.
  if (!QTest::qWaitFor([&idle] { return idle; }, 30000)) return false;
  // Whatever is still queued on this thread once the tracker is idle gets delivered here, so a
  // caller can check images and counters straight after settle().
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  return true;
}

// Jumps a running zoom to its last frame instead of waiting for it, so tests can compare exact
// magnifications. Without an animation it only delivers the posted events.
void finishAnimation(DisplayListPreviewView& view) {
  if (QVariantAnimation* animation = view.animation()) animation->setCurrentTime(animation->duration());
  QCoreApplication::sendPostedEvents();
}

// A heading, a paragraph and `breaks` page breaks through the real bridge.
QByteArray compiledPdf(int breaks) {
  // The project root must exist while the compile runs. The directory is a local, so it is removed
  // only after compileAndDecode has returned. The source itself travels in the request and is not
  // written there.
  QTemporaryDir dir;
  PendingCompile request;
  request.source = QStringLiteral("= Heading\n\nFirst paragraph.\n");
  // Each break starts one more page: breaks = 0 gives one page, and breaks = 1 the two pages that
  // initTestCase counts.
  for (int i = 0; i < breaks; ++i) request.source += QStringLiteral("#pagebreak()\nMore.\n");
  request.projectRoot = QUrl::fromLocalFile(dir.path());
  request.mainRelativePath = QStringLiteral("main.rnl");
  request.backend = PreviewBackend::native;
  // A compile without a PDF comes back as empty bytes, so the failure shows up in the caller's
  // checks and not as an access to an empty optional.
  return RunelCompiler::compileAndDecode(request).pdfData.value_or(QByteArray());
}

// Blank pages of the given sizes, written by hand.
QByteArray blankPdf(const QList<QSizeF>& sizes) {
  // Object numbers are list positions plus one: the catalog is object 1 and the page tree object
  // 2. The tree's slot stays empty until its list of kids is known, which keeps the pages at 3, 4,
  // 5 and so on.
  QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
  QByteArray kids;
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    // Page i is object 3 + i, matching the order of the appends below; two pages give "3 0 R 4 0 R
    // ".
    kids += QByteArray::number(3 + i) + " 0 R ";
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(sizes[i].width()) + ' ' +
                   QByteArray::number(sizes[i].height()) + "] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sizes.size()) + " >>";
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    // The offset has to be taken before the object is appended, because the cross-reference table
    // points at the first byte of "N 0 obj".
    offsets.append(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // Position of the table itself, which startxref repeats at the end so that a reader can find it
  // from there.
  const qsizetype xref = pdf.size();
  // One entry more than there are objects, since entry 0 is the head of the free list. Two pages
  // make four objects and a header of "0 5"; the trailer's /Size must give the same number.
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  // The format wants entries of exactly 20 bytes: ten digits of offset, a space, five of
  // generation, a space, the letter n, then a space and a newline. That is why the offset is
  // padded with zeros and the space before the newline must stay.
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// A4 in whole points, the same size that the compiled document's pages round to.
QList<QSizeF> a4Pages(int count) { return QList<QSizeF>(count, QSizeF(595, 842)); }

// Delivers a press and a release directly, with no move between them, in the view's own
// coordinates. The release lists no held buttons, as Qt reports it once the last one is up.
// Different points for down and up test how far a click may stray.
void click(QWidget& view, QPointF down, QPointF up) {
  QMouseEvent press(QEvent::MouseButtonPress, down, view.mapToGlobal(down), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, up, view.mapToGlobal(up), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &release);
}

// Collects performance log lines for as long as it lives. The sink holds a pointer to this object,
// so the destructor has to take it out again, and the object must not be copied or moved.
struct PerfLines {
  QStringList lines;
  PerfLines() { setPreviewPerfLogSink([this](const QString& line) { lines.append(line); }); }
  ~PerfLines() { setPreviewPerfLogSink({}); }
};

// The tests share the compiled two-page PDF and otherwise build documents of their own. A local
// document is declared before the view that points to it, so it is destroyed after that view; keep
// that order in new tests.
class VectorPreviewTest : public QObject {
  Q_OBJECT
  RunelRenderDocument compiled_;  // two A4 pages from the bridge

  // A preview of `document` in a window of 700 × 900, unlocked at magnification 1.
  struct Preview {
    // Must stay ahead of the view, which keeps working with its address: members are built in this
    // order and destroyed in reverse.
    PreviewState state;
    VectorPreviewView view{&state};
    explicit Preview(const RunelRenderDocument& document) {
      view.resize(700, 900);
      view.setRenderDocument(&document);
      view.show();
      view.updateView();
      for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();  // the initial fit lands
      // The lock goes first, so that the fit to the width no longer decides the magnification when
      // the scale is set.
      state.setFitLocked(false);
      state.setScaleFactor(1);
      QCoreApplication::sendPostedEvents();
      // A scale set through the state is animated, so it is run to its end here and every test
      // starts at exactly 1.
      finishAnimation(view);
      QCoreApplication::sendPostedEvents();
    }
    // The scroll position: the document y that lies at the top of the viewport.
    double top() const { return state.visibleArea().origin().y(); }
  };

private Q_SLOTS:
  // QtTest runs this before the other tests and skips them all if it fails, so a bridge that
  // yields no PDF stops here and does not fail each test in turn.
  void initTestCase() {
    previewClickRippleEnabled = false;
    compiled_.update(compiledPdf(1));
    QCOMPARE(compiled_.pageSizes().size(), 2);
    // Compared after rounding, because real A4 measures about 595.28 × 841.89 points.
    QCOMPARE(compiled_.pageSizes()[0].toSize(), QSize(595, 842));
  }

  void aPageViewDrawsItsPageAtTheScaleAsked() {
    // Has to be listening before setPage starts the render, or the timing line would be missed.
    PerfLines log;
    VectorPageView view;
    view.resize(595, 842);
    view.content()->renderScale = 2;
    view.setPageSizePoints({595, 842});
    view.content()->setPage(compiled_.pdf(), 0);
    QVERIFY(settle());
    const QImage& image = view.content()->image();
    // Points times scale: 595 × 2 = 1190 and 842 × 2 = 1684.
    QCOMPARE(image.size(), QSize(1190, 1684));
    QVERIFY(!image.hasAlphaChannel());
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));  // drawn on white, not transparent
    const QStringList lines = log.lines.filter(u"page.render sched→up");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(u"px=1190x1684 depth="), qPrintable(lines[0]));
    // The stage times carry one decimal and the upload time two; the pattern fixes both the order
    // and the precision of the fields.
    QVERIFY(lines[0].contains(QRegularExpression(QStringLiteral("draw=\\d+\\.\\d make=\\d+\\.\\d queueWait=\\d+\\.\\d "
                                                                "upload=\\d+\\.\\d\\d "))));
  }

  void onlyTheNewestRenderShowsAndIsReported() {
    VectorPageView view;
    view.resize(595, 842);
    view.setPageSizePoints({595, 842});
    // Gathers the scale of each render handed over, which tells the two requests below apart.
    QList<double> reported;
    view.content()->onRendered = [&](const QImage&, double scale) { reported.append(scale); };
    view.content()->renderScale = 1;
    view.content()->setPage(compiled_.pdf(), 0);
    view.content()->renderScale = 3;
    view.content()->setPage(compiled_.pdf(), 0);  // the same page again renders again
    QVERIFY(settle());
    // Both requests count as renders, but only the second may be shown and reported. Its scale of
    // 3 gives 595 × 3 = 1785 by 842 × 3 = 2526 pixels.
    QCOMPARE(view.content()->renderCount(), 2);
    QCOMPARE(view.content()->rendersShown(), 1);
    QCOMPARE(reported, QList<double>{3});
    QCOMPARE(view.content()->image().size(), QSize(1785, 2526));
  }

  void noPageClearsTheImageAndCancelsAtOnce() {
    VectorPageView view;
    view.resize(595, 842);
    view.setPageSizePoints({595, 842});
    view.content()->setPage(compiled_.pdf(), 1);
    QVERIFY(settle());
    QVERIFY(!view.content()->image().isNull());
    int reported = 0;
    view.content()->onRendered = [&](const QImage&, double) { ++reported; };
    // Starts a render that is still under way when the page is taken away two lines on.
    view.content()->setPage(compiled_.pdf(), 1);
    QVERIFY(view.content()->isRendering());
    view.content()->setPage(compiled_.pdf(), 2);  // a page the PDF does not have is none
    // Checked before any events run: the cancelling and the clearing happen inside setPage itself.
    QVERIFY(!view.content()->isRendering());
    QVERIFY(view.content()->image().isNull());
    // Gives the cancelled render time to finish, to show that a late result neither brings the
    // image back nor calls onRendered.
    QVERIFY(settle());
    QVERIFY(view.content()->image().isNull());
    QCOMPARE(reported, 0);
    view.content()->setPage(nullptr, 0);
    QVERIFY(!view.content()->hasPage());
  }

  void clicksAreInPagePointsAtAnyZoom() {
    // Positions are in view pixels, while the allowed movement of 3 is in page points. At zoom 2,
    // 6 pixels are 3 points and still a click, but 6.2 pixels are 3.1 and not. The point reported
    // is that of the release: (16, 10) at zoom 2 becomes (8, 5).
    const struct {
      double zoom;
      QPointF down, up;
      bool isClick;
      QPointF reported;
    } cases[] = {
        {1, {0, 0}, {0, 0}, true, {0, 0}},       {2, {0, 0}, {0, 0}, true, {0, 0}},
        {0.5, {0, 0}, {0, 0}, true, {0, 0}},     {2, {10, 10}, {16, 10}, true, {8, 5}},
        {2, {10, 10}, {16.2, 10}, false, {}},    {1, {100, 100}, {100, 103}, true, {100, 103}},
        {1, {100, 100}, {100, 103.1}, false, {}},
    };
    for (const auto& c : cases) {
      VectorPageView view;
      // Not page 0, so a view that reported 0 for every page would fail.
      view.pageIndex = 1;
      // The zoom is never set as such; it follows from the view's size against the page size in
      // points.
      view.resize(QSize(int(595 * c.zoom), int(842 * c.zoom)));
      view.setPageSizePoints({595 * 1.0, 842 * 1.0});
      QList<std::pair<qsizetype, QPointF>> clicks;
      view.onSourceClick = [&](qsizetype page, QPointF at) { clicks.append({page, at}); };
      click(view, c.down, c.up);
      QCOMPARE(clicks.size(), c.isClick ? 1 : 0);
      // A rejected click leaves the list empty, so the entries below may be read for accepted ones
      // only.
      if (!c.isClick) continue;
      QCOMPARE(clicks[0].first, 1);
      QVERIFY2(std::abs(clicks[0].second.x() - c.reported.x()) < 0.01 &&
                   std::abs(clicks[0].second.y() - c.reported.y()) < 0.01,
               qPrintable(QStringLiteral("%1,%2").arg(clicks[0].second.x()).arg(clicks[0].second.y())));
    }
  }

  // Scrolling away and back shows a kept bitmap of the current generation at once; one of an
  // older generation is never shown.
  void returningPagesShowTheirKeptBitmap() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(8)));
    Preview preview(document);
    QVERIFY(settle());
    preview.view.scrollToPage(5);
    QVERIFY(preview.view.pageView(5));
    // Views exist only near the viewport, so page 0 has lost its view by now. Page 5 goes the same
    // way below, and only the cache can supply its bitmap on return.
    QVERIFY(!preview.view.pageView(0));
    QVERIFY(settle());
    QVERIFY(preview.view.bitmapCache().find(5, document.generation()));
    preview.view.scrollToPage(0);
    QVERIFY(!preview.view.pageView(5));
    preview.view.scrollToPage(5);
    VectorPageView* back = preview.view.pageView(5);
    QVERIFY(back);
    QVERIFY(!back->content()->image().isNull());  // before any render came back
    QVERIFY(back->content()->isRendering());       // and drawn again all the same
    QVERIFY(settle());
    // The one render counted as shown is the redraw; putting up the kept bitmap does not count.
    QCOMPARE(back->content()->rendersShown(), 1);

    preview.view.scrollToPage(0);
    // The same bytes as before, so only the new generation marks the kept bitmap of page 5 as out
    // of date.
    document.update(blankPdf(a4Pages(8)));
    preview.view.updateView();
    preview.view.scrollToPage(5);
    QVERIFY(preview.view.pageView(5));
    QVERIFY(preview.view.pageView(5)->content()->image().isNull());  // white until its render
    QVERIFY(settle());
    QVERIFY(!preview.view.pageView(5)->content()->image().isNull());
  }

  void fewerPagesReleaseTheirViews() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(6)));
    Preview preview(document);
    preview.view.scrollToPage(5);
    QVERIFY(settle());
    QVERIFY(preview.view.pageView(5));
    // Shrinks the document while the view stands on page 5, which no longer exists afterwards.
    document.update(blankPdf(a4Pages(2)));
    preview.view.updateView();
    QCOMPARE(preview.view.pageFrames().size(), 2);
    QVERIFY(!preview.view.pageView(5));
    for (auto it = preview.view.pageViews().cbegin(); it != preview.view.pageViews().cend(); ++it)
      QVERIFY(it.key() < 2);
    QVERIFY(!preview.view.bitmapCache().find(5, document.generation()));
    QVERIFY(settle());
  }

  void scrollToPageBringsItsTopNearTheViewportsTop() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(5)));
    Preview preview(document);
    const QList<QRectF>& frames = preview.view.pageFrames();
    // The second argument is a trigger number, and the scroll itself happens in updateView. Each
    // call here uses a new number, as a repeated one asks for nothing.
    preview.view.setScrollToPage(3, 1);
    preview.view.updateView();
    QCOMPARE(preview.top(), frames[3].top() - 6);
    // With five pages the valid indexes are 0 to 4, so -1 here and 5 below leave the position
    // alone even though their triggers are new.
    preview.view.setScrollToPage(-1, 2);
    preview.view.updateView();
    QCOMPARE(preview.top(), frames[3].top() - 6);
    preview.view.setScrollToPage(5, 3);
    preview.view.updateView();
    QCOMPARE(preview.top(), frames[3].top() - 6);
    preview.view.updateView();  // no new trigger, no scroll
    QCOMPARE(preview.state.visibleArea().magnification(), 1.0);
    preview.view.setScrollToPage(4, 4);  // the last page's top would leave the document's end
    preview.view.updateView();
    QVERIFY(frames[4].top() - 6 > preview.top());
    const QSizeF documentSize = preview.state.visibleArea().documentSize();
    // The scroll stops where the document's end meets the viewport's bottom, short of the 6 points
    // above the page that other pages get.
    QCOMPARE(preview.top(), documentSize.height() - preview.state.visibleArea().rect().height());
    QVERIFY(settle());
  }

  void aNewPageFormatUnlocksTheFitAndKeepsTheZoom() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(2)));
    PreviewState state;
    VectorPreviewView view(&state);
    view.resize(700, 900);
    view.setRenderDocument(&document);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.updateView();
    QCoreApplication::sendPostedEvents();
    finishAnimation(view);
    QVERIFY(state.isFitLocked());
    const double fitted = state.visibleArea().magnification();
    // The fit spans the 595 points of the page plus 12 more, hence 607: a viewport 700 wide gives
    // about 1.15.
    QVERIFY(std::abs(fitted - view.viewport()->width() / 607.0) < 0.01);

    document.update(blankPdf(a4Pages(3)));  // the same format keeps the lock
    view.updateView();
    QCoreApplication::sendPostedEvents();
    QVERIFY(state.isFitLocked());

    // Landscape pages are wider, so a refit would change the magnification; it must stay at the
    // fitted value while the lock goes off.
    document.update(blankPdf({{842, 595}, {842, 595}}));
    view.updateView();
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    finishAnimation(view);
    QVERIFY(!state.isFitLocked());
    QCOMPARE(state.visibleArea().magnification(), fitted);
    QVERIFY(!view.rules().refitSuppressed());  // the unlock has been seen
    view.resize(800, 900);  // unlocked: no refit
    QCoreApplication::sendPostedEvents();
    QCOMPARE(state.visibleArea().magnification(), fitted);
    QVERIFY(settle());
  }

  // Ctrl+wheel turns are one pinch: coarse bitmaps are stretched until it rests for 0.12 s.
  void aWheelPinchRedrawsOnceItRests() {
    // Time moves only through advance(), which makes the 0.12 s limit testable to the millisecond.
    // It is set up before the preview so that the view's timers run on it.
    vorel_test::FakeTimers timers;
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(3)));
    Preview preview(document);
    timers.advance(1000);  // any resize has settled
    QVERIFY(settle());
    VectorPageView* page = preview.view.pageView(0);
    QVERIFY(page);
    const double before = page->content()->renderScale;
    const int renders = page->content()->renderCount();
    const QPointF centre(preview.view.viewport()->width() / 2.0, 100);
    for (int turn = 0; turn < 3; ++turn) {
      // An angle delta of 120 is one notch of a common wheel. Each notch zooms by 1.25, so three
      // give about 1.95.
      QWheelEvent wheel(centre, preview.view.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(preview.view.viewport(), &wheel);
      QCoreApplication::sendPostedEvents();
      // Less than the 120 ms of rest that end a pinch, so the three turns stay one gesture.
      timers.advance(50);
    }
    QVERIFY(preview.view.rules().isLiveMagnifying());
    const double magnified = preview.state.visibleArea().magnification();
    QVERIFY(std::abs(magnified - 1.25 * 1.25 * 1.25) < 0.01);
    // The zoom has already changed, yet no new render has started and the bitmap keeps its old
    // scale.
    QCOMPARE(page->content()->renderCount(), renders);
    QCOMPARE(page->content()->renderScale, before);
    // 50 ms have passed since the last turn, so this makes 119, one short of the limit. The next
    // advance reaches 120 and sets off the redraw.
    timers.advance(69);
    QCOMPARE(page->content()->renderCount(), renders);
    timers.advance(1);
    QVERIFY(!preview.view.rules().isLiveMagnifying());
    QVERIFY(page->content()->renderCount() > renders);
    QVERIFY(std::abs(page->content()->renderScale - preview.view.deviceScale() * magnified) < 0.0001);
    // Right after the pinch a zoom through the state is held off; the view's own value is no zoom.
    preview.state.setScaleFactor(3);
    QVERIFY(!preview.view.animation());
    QCOMPARE(preview.state.visibleArea().magnification(), magnified);
    QVERIFY(settle());
  }

  void aToolbarZoomAppliesAnimated() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(2)));
    Preview preview(document);
    preview.state.setScaleFactor(2);
    // The animation exists as soon as the state is set, before any events are processed.
    QVERIFY(preview.view.animation());
    finishAnimation(preview.view);
    QCOMPARE(preview.state.visibleArea().magnification(), 2.0);
    QVERIFY(settle());
  }

  // A scroll to a page ends the scroll lock that would bring back the saved place.
  void scrollToPageEndsTheScrollLock() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(6)));
    PreviewState state;
    PreviewSyncController sync;
    // The place to return to, as a fraction of the scrollable height; it is set before the view
    // gets the controller.
    sync.savedScrollFraction = 0.7;
    VectorPreviewView view(&state, &sync);
    double clock = 0;
    // The clock stays at 0 throughout, so the scroll lock cannot run out by itself and only
    // scrollToPage can end it.
    view.setMediaClock([&clock] { return clock; });
    view.resize(700, 900);
    view.setRenderDocument(&document);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.updateView();
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    const double locked = state.visibleArea().origin().y();
    QVERIFY(locked > view.pageFrames()[2].top());  // the saved place
    QVERIFY(sync.scroll && sync.currentScrollFraction);  // the editor's way to the native preview
    QVERIFY(std::abs(*sync.currentScrollFraction() - 0.7) < 0.01);
    view.scrollToPage(0);
    QCOMPARE(state.visibleArea().origin().y(), 0.0);
    document.update(blankPdf(a4Pages(6)));  // within the lock's 0.8 s
    // If the lock were still on, this update would move the view back to 0.7.
    view.updateView();
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    QCOMPARE(state.visibleArea().origin().y(), 0.0);
    QVERIFY(settle());
  }

  void fiveThousandPagesKeepViewsNearTheViewportOnly() {
    RunelRenderDocument document;
    document.update(blankPdf(a4Pages(5000)));
    Preview preview(document);
    QCOMPARE(preview.view.pageFrames().size(), 5000);
    // One page of 842 points nearly fills the 900-high view at magnification 1, so a few views are
    // enough however long the document is.
    QVERIFY(preview.view.pageViewCount() <= 3);
    preview.view.scrollToPage(4000);
    QVERIFY(preview.view.pageView(4000));
    QVERIFY(preview.view.pageViewCount() <= 4);
    for (auto it = preview.view.pageViews().cbegin(); it != preview.view.pageViews().cend(); ++it)
      QVERIFY(std::abs(it.key() - 4000) <= 2);
    QVERIFY(settle());
  }

  void thePaneShowsTheNativeScreenOnceAPdfArrives() {
    // This runner drops the work it is given, so nothing is compiled in the background and the
    // outcome comes only from apply() below.
    RunelCompiler compiler([](std::function<void()>) {});
    PreviewController controller;
    AppSettings::shared().setRunelVersion(RunelVersion::latest);
    AppSettings::shared().setPreviewBackend(PreviewBackend::native);
    PreviewPaneInputs inputs;
    inputs.compiler = &compiler;
    inputs.settings = &AppSettings::shared();
    inputs.controller = &controller;
    inputs.onToggleWindow = [] {};
    PreviewPane pane(std::move(inputs));
    pane.resize(600, 600);
    // There is no PDF yet, so the pane shows its compiling state.
    QCOMPARE(pane.content(), PreviewPane::Content::compiling);
    CompileOutcome outcome;
    outcome.pdfData = blankPdf(a4Pages(2));
    PendingCompile request;
    request.backend = PreviewBackend::native;
    // Taken from the compiler, so the outcome is handed in as one for its current file epoch.
    request.fileEpoch = compiler.fileEpoch();
    compiler.apply(outcome, request);
    QCOMPARE(pane.content(), PreviewPane::Content::screen);
    auto* screen = qobject_cast<VectorMainView*>(pane.screen());
    QVERIFY(screen);
    QCOMPARE(screen->generation(), compiler.renderGeneration());
    QCOMPARE(screen->previewView()->pageFrames().size(), 2);
    // The label counts from 1, while page indexes start at 0.
    QCOMPARE(screen->toolbar()->pageLabel()->text(), QStringLiteral("Page 1 of 2"));
    QVERIFY(settle());
  }

  void screenshotOfTheNativeScreenInTheDark() {
    // Set before the pane is built, and removed once the picture has been taken so that later
    // tests do not inherit it.
    qputenv("VOREL_APPEARANCE", "dark");
    RunelCompiler compiler([](std::function<void()>) {});
    PreviewController controller;
    AppSettings::shared().setRunelVersion(RunelVersion::latest);
    AppSettings::shared().setPreviewBackend(PreviewBackend::native);
    PreviewPaneInputs inputs;
    inputs.compiler = &compiler;
    inputs.settings = &AppSettings::shared();
    inputs.controller = &controller;
    inputs.onToggleWindow = [] {};
    PreviewPane pane(std::move(inputs));
    pane.resize(700, 1000);
    CompileOutcome outcome;
    outcome.pdfData = compiledPdf(1);
    PendingCompile request;
    request.backend = PreviewBackend::native;
    request.fileEpoch = compiler.fileEpoch();
    compiler.apply(outcome, request);
    auto* screen = qobject_cast<VectorMainView*>(pane.screen());
    QVERIFY(screen);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCoreApplication::sendPostedEvents();
    // At magnification 1 a document point is one logical pixel, which the pixel positions below
    // rely on.
    screen->state().setScaleFactor(1);
    QCoreApplication::sendPostedEvents();
    finishAnimation(*screen->previewView());
    QVERIFY(settle());
    VectorPreviewView* view = screen->previewView();
    QCOMPARE(screen->state().visibleArea().magnification(), 1.0);
    // Converted to RGB32 so that the pixels read below are plain opaque colours.
    const QImage shot = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/preview_native_screen.png")));
    qunsetenv("VOREL_APPEARANCE");
    const double ratio = shot.devicePixelRatio();
    // The viewport sits below the toolbar inside the pane, so its offset has to be added to every
    // document position.
    const QPoint viewAt = view->viewport()->mapTo(&pane, QPoint());
    const QPointF origin = screen->state().visibleArea().origin();
    // Document points to pane pixels at zoom 1.
    const auto at = [&](QPointF document) { return ((document - origin) + viewAt) * ratio; };
    const QList<QRectF>& frames = view->pageFrames();
    // The first page's 842 points plus 16 of spacing.
    QVERIFY(std::abs(frames[1].top() - 858) < 0.5);
    QVERIFY(origin.x() < -20);  // the narrow column is centred, with background beside it
    // Three pixels in from the left is background, since the check above leaves more than 20 on
    // that side.
    QCOMPARE(QColor(shot.pixel(((viewAt + QPoint(3, 300)) * ratio))), QColor(33, 34, 46));  // the margin
    QCOMPARE(QColor(shot.pixel(at({300, 840}).toPoint())), QColor(Qt::white));  // the first card
    QCOMPARE(QColor(shot.pixel(at({300, 852}).toPoint())).rgb() != QColor(Qt::white).rgb(), true);  // the gap
    // The second card is tested only if the viewport reaches far enough down to show it.
    if (view->viewport()->height() + origin.y() > 862)
      QCOMPARE(QColor(shot.pixel(at({300, 859}).toPoint())), QColor(Qt::white));  // the second card
    QWidget* page = screen->toolbar()->pageDisplay();
    QCOMPARE(screen->toolbar()->pageLabel()->text(), QStringLiteral("Page 1 of 2"));
    // Pixels in the grabbed image are device pixels, so the widget's logical position and size are
    // scaled by the ratio.
    const QRect box(page->mapTo(&pane, QPoint()) * ratio, page->size() * ratio);
    // A spot in the pane's top left corner stands for the row's background.
    const QColor row(shot.pixel(QPoint(2, 2) * ratio));
    // Counts pixels whose lightness, on a scale of 0 to 255, differs from the background by more
    // than 60 either way. More than ten of them mean that the label was really drawn, whatever the
    // font.
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (std::abs(QColor(shot.pixel(x, y)).lightness() - row.lightness()) > 60) ++ink;
    QVERIFY2(ink > 10, "the page text in the row");
    QVERIFY(settle());
  }
};

}  // namespace vector_preview_test

// Isolation comes before the QApplication, so nothing the application or the tests set up runs
// ahead of it. The result is the number of failed tests, with 0 for success.
VOREL_WIDGET_TEST(vector_preview_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  vector_preview_test::VectorPreviewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "vector_preview_test.moc"
