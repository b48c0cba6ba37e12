// The compiled-PDF preview in QPdfView: the fit button and lock, zooms by the user and by the
// toolbar, clicks to the source against the pages as drawn, sync scrolls, swaps under the snapshot
// cover, and the screen's page indicator.
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPdfPageNavigator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_state.h"
#include "core/settings/app_settings.h"
#include "render/compile/runel_compiler.h"
#include "ui/preview/preview_controller.h"
#include "ui/preview/preview_pane.h"
#include "fake_timers.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/pdf_kit_view.h"
#include "ui/preview/preview_screens.h"
#include "ui/preview/preview_toolbar.h"

namespace pdf_kit_view_test {

// Sizes are in PDF points. The constructor is implicit, so the tests can write a page as {{400,
// 600}}, which gives a white page without a square, as a default QColor is invalid.
struct Page {
  Page(QSizeF p, QColor f = Qt::white, QColor sq = QColor()) : points(p), fill(f), square(sq) {}
  QSizeF points;
  QColor fill;
  QColor square;  // drawn at (40, 40), 100 points wide, when valid
};

// A document of the given pages, kept with its bytes.
std::shared_ptr<QPdfDocument> makePdf(const QList<Page>& pages) {
  // The document reads from the buffer, and the buffer from the bytes. Members are destroyed in
  // reverse order, so the reader always goes before what it reads.
  struct Owned {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
  };
  auto owned = std::make_shared<Owned>();
  {
    // Leaving this scope ends the painter first, then the writer, then the output. Only then are
    // the bytes a complete PDF that can be loaded.
    QBuffer out(&owned->bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    // At 72 dots per inch one painter unit is one point, so page sizes and squares are drawn in
    // the units the tests calculate with.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The size must be set before the painter begins, as that starts the first page. For the later
    // pages it is set before newPage for the same reason.
    writer.setPageSize(QPageSize(pages[0].points, QPageSize::Point));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
      if (i > 0) {
        writer.setPageSize(QPageSize(pages[i].points, QPageSize::Point));
        writer.newPage();
      }
      painter.fillRect(QRectF(QPointF(0, 0), pages[i].points), pages[i].fill);
      if (pages[i].square.isValid()) painter.fillRect(QRectF(40, 40, 100, 100), pages[i].square);
    }
  }
  owned->buffer.setBuffer(&owned->bytes);
  owned->buffer.open(QIODevice::ReadOnly);
  owned->document.load(&owned->buffer);
  if (owned->document.status() != QPdfDocument::Status::Ready) return nullptr;
  // This shared pointer points at the document but owns the whole Owned object, so the bytes and
  // the buffer live as long as anyone holds the document.
  return std::shared_ptr<QPdfDocument>(owned, &owned->document);
}

// Each channel may differ by the tolerance, which absorbs small rendering differences: with 12,
// red values of 255 and 243 match while 255 and 242 don't.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// view holds pointers to state and sync, so it is declared after them and destroyed before them.
// The click handler captures this, so a fixture must not be moved.
struct Fixture {
  PreviewState state;
  PreviewSyncController sync;
  PDFKitView view{&state, &sync};
  QList<std::pair<qsizetype, QPointF>> clicks;
  Fixture(QSize size = {600, 500}) {
    view.onSourceClick = [this](qsizetype page, QPointF point) { clicks.append({page, point}); };
    view.resize(size);
    view.show();
  }
  bool shown() { return QTest::qWaitForWindowExposed(&view); }
  QScrollBar* v() const { return view.pdfView()->verticalScrollBar(); }
  // Computed afresh from the first page and the current size of the viewer, so the value changes
  // after a resize or a new document. A test that needs the old fit has to store it.
  double fit() const {
    const QSizeF page = view.document()->pagePointSize(0);
    return pdfFitScale(page, QSizeF(view.pdfView()->size()), 1);
  }
  // Handling one event can post another, such as a layout that follows a resize, so a single round
  // might stop halfway.
  void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
};

class PDFKitViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fitsLocksAndTellsTheUsersZoomsFromTheToolbars() {
    Fixture f;
    QVERIFY(f.shown());
    f.view.setDocument(makePdf({{{400, 600}}, {{400, 600}}, {{400, 600}}}));
    f.settle();
    const double fit = f.fit();
    // A new document starts at the fit. The viewer and the shared state must agree on the scale,
    // since the toolbar and the user's zooms both go through the state.
    QVERIFY(std::abs(f.view.viewerScale() - fit) < 1e-6);
    QVERIFY(std::abs(f.state.scaleFactor() - fit) < 1e-6);
    QVERIFY(f.state.isFitLocked());

    // A toolbar zoom does not unlock; a Ctrl+wheel does and publishes.
    f.state.setScaleFactor(1.5);
    f.settle();
    QVERIFY(std::abs(f.view.viewerScale() - 1.5) < 1e-6);
    QVERIFY(f.state.isFitLocked());
    // Scales are limited to the range from 0.1 to 10: 20 becomes 10, and 0.05 below becomes 0.1.
    // There is no settle in between, so the viewer has to follow the state at once.
    f.state.setScaleFactor(20);
    QVERIFY(std::abs(f.view.viewerScale() - 10) < 1e-6);
    f.state.setScaleFactor(0.05);
    QVERIFY(std::abs(f.view.viewerScale() - 0.1) < 1e-6);
    // Back to a known scale, as the wheel step below is relative to it.
    f.state.setScaleFactor(1.5);
    f.settle();
    QWidget* viewport = f.view.pdfView()->viewport();
    // An angle of 120 is one notch of a common wheel.
    QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    f.settle();
    QVERIFY(!f.state.isFitLocked());
    // One notch multiplies the scale by 1.1, so 1.5 becomes 1.65.
    QVERIFY(std::abs(f.state.scaleFactor() - 1.65) < 1e-3);

    // The fit button away from the fit: fits, goes to the top, locks.
    f.v()->setValue(f.v()->maximum());
    f.state.requestFit();
    f.settle();
    QVERIFY(std::abs(f.view.viewerScale() - fit) < 1e-6);
    // The top means the first page at the upper edge, with the margin above it scrolled away, so
    // the value is kPdfViewMargin and not 0.
    QCOMPARE(f.v()->value(), kPdfViewMargin);
    QVERIFY(f.state.isFitLocked());
    // At the fit it only toggles the lock.
    f.v()->setValue(40);
    // The scale already is the fit, so this request only unlocks and leaves the scroll position at
    // 40. The next one locks again.
    f.state.requestFit();
    f.settle();
    QVERIFY(!f.state.isFitLocked());
    QCOMPARE(f.v()->value(), 40);
    f.state.requestFit();
    f.settle();
    QVERIFY(f.state.isFitLocked());

    // Locked, a resize refits and goes to the top.
    f.v()->setValue(100);
    f.view.resize(400, 300);
    f.settle();
    // f.fit() is calculated again for the new size; the constant from the start of the test
    // belongs to the old one.
    QVERIFY(std::abs(f.view.viewerScale() - f.fit()) < 1e-6);
    QVERIFY(std::abs(f.state.scaleFactor() - f.fit()) < 1e-6);
    QCOMPARE(f.v()->value(), kPdfViewMargin);
  }

  void clicksReportPagePointsWhereThePagesAreDrawn() {
    Fixture f({700, 500});
    QVERIFY(f.shown());
    f.view.setDocument(makePdf({{{400, 300}, Qt::red}, {{400, 300}, Qt::blue}}));
    // Unlocked, so that a late resize can't replace the scale of 1.0 set below by the fit.
    f.state.setFitLocked(false);
    f.settle();
    f.state.setScaleFactor(1.0);
    f.settle();
    // At scale 1.0 and scroll 0, points, document positions and viewport positions differ only by
    // where each page lies.
    f.v()->setValue(0);
    const PdfPageLayout layout = f.view.pageLayout();
    QCOMPARE(layout.pages.size(), qsizetype(2));
    const QRectF first = layout.pages[0];
    // The page is centred and rounded down to a whole pixel: a viewport 685 wide gives
    // floor(142.5) = 142. The top margin is 6.
    QCOMPARE(first, QRectF(std::floor((f.view.pdfView()->viewport()->width() - 400) / 2.0), 6, 400, 300));
    // Drawn where the layout says: red just inside the corners, the background just outside.
    // Pages render off the GUI thread, so a loaded machine shows them a moment later.
    const QRectF second = layout.pages[1];
    QImage shot;
    // Positions are in logical pixels while the image has device pixels, so at a ratio of 2 the
    // point (10, 6) is read at (20, 12).
    auto at = [&](double x, double y) {
      const double dpr = shot.devicePixelRatio();
      return shot.pixelColor(int(x * dpr), int(y * dpr));
    };
    // Takes a new picture on each poll and leaves the last one in shot, which the checks below
    // then read.
    auto bothDrawn = [&] {
      shot = f.view.pdfView()->viewport()->grab().toImage();
      return near(at(first.left() + 1, first.top() + 1), Qt::red) &&
             near(at(second.left() + 1, second.top() + 1), Qt::blue);
    };
    QTRY_VERIFY_WITH_TIMEOUT(bothDrawn(), 10000);
    // Repeats what the wait has established, but on failure it prints the colour that was found.
    QVERIFY2(near(at(first.left() + 1, first.top() + 1), Qt::red), qPrintable(at(first.left() + 1, first.top() + 1).name()));
    QVERIFY2(near(at(first.right() - 2, first.bottom() - 2), Qt::red), qPrintable(at(first.right() - 2, first.bottom() - 2).name()));
    QVERIFY2(!near(at(first.left() - 2, first.top() + 10), Qt::red), qPrintable(at(first.left() - 2, first.top() + 10).name()));
    QVERIFY2(near(at(second.left() + 1, second.top() + 1), Qt::blue), qPrintable(at(second.left() + 1, second.top() + 1).name()));

    f.view.handleClick(first.topLeft());
    // The corners belong to the page: the click at the far corner gives exactly its size, (400,
    // 300).
    f.view.handleClick(first.bottomRight());
    // One pixel above the second page lies in the gap, far closer to that page than to the first,
    // so page 1 is reported.
    f.view.handleClick(QPointF(second.left() + 10, second.top() - 1));  // between pages: the nearest
    QCOMPARE(f.clicks.size(), 3);
    QCOMPARE(f.clicks[0], std::make_pair(qsizetype(0), QPointF(0, 0)));
    QCOMPARE(f.clicks[1], std::make_pair(qsizetype(0), QPointF(400, 300)));
    QCOMPARE(f.clicks[2].first, qsizetype(1));

    // A press that moves 3 points is a click, 3.1 is not.
    f.clicks.clear();
    QWidget* viewport = f.view.pdfView()->viewport();
    // The pair goes directly to the viewport, where the viewer watches for clicks. Only the
    // distance between press and release differs in the two calls below.
    auto press = [&](QPointF down, QPointF up) {
      QMouseEvent p(QEvent::MouseButtonPress, down, viewport->mapToGlobal(down), Qt::LeftButton, Qt::LeftButton, {});
      QApplication::sendEvent(viewport, &p);
      QMouseEvent r(QEvent::MouseButtonRelease, up, viewport->mapToGlobal(up), Qt::LeftButton, Qt::NoButton, {});
      QApplication::sendEvent(viewport, &r);
    };
    press(QPointF(200, 100), QPointF(203, 100));
    press(QPointF(200, 100), QPointF(203.1, 100));
    QCOMPARE(f.clicks.size(), 1);
  }

  void syncScrollsOnlyToWhatIsOutOfViewOneAtATime() {
    Fixture f({600, 400});
    QVERIFY(f.shown());
    QList<Page> pages(6, Page{{400, 600}});
    f.view.setDocument(makePdf(pages));
    f.state.setFitLocked(false);
    f.settle();
    f.state.setScaleFactor(1.0);
    f.settle();
    f.v()->setValue(0);
    // Within 8 points below the view's bottom: nothing.
    f.sync.scroll(0, QPointF(100, 400 - 6 + 7));
    QVERIFY(!f.view.isSyncScrolling());
    // A coordinate that isn't a number, and then page 9 of a document with 6, must both be
    // ignored.
    f.sync.scroll(0, QPointF(NAN, 10));
    f.sync.scroll(9, QPointF(10, 10));
    QVERIFY(!f.view.isSyncScrolling());
    // Page 3 is far below: an animated scroll that centres it; a second one meanwhile is dropped.
    f.sync.scroll(3, QPointF(200, 300));
    QVERIFY(f.view.isSyncScrolling());
    // Sent while the first scroll is still running. If it were queued or took over, the view would
    // end at page 5 and the check of the position would fail.
    f.sync.scroll(5, QPointF(200, 300));
    QTRY_VERIFY(!f.view.isSyncScrolling());
    const QPointF target = pdfDocumentPoint(f.view.pageLayout(), 3, QPointF(200, 300), 1);
    // The scroll value plus half a page step is the middle of the view. One pixel is allowed
    // because the scroll bar holds whole numbers.
    QVERIFY(std::abs(f.v()->value() + f.v()->pageStep() / 2.0 - target.y()) <= 1);
    const std::optional<double> fraction = f.sync.currentScrollFraction();
    // The middle of page 3, counted from 0, is 3.5 of 6 pages, about 0.58 of the document.
    QVERIFY(fraction && *fraction > 0.5 && *fraction < 0.7);
  }

  void swapsKeepTheViewUnderACoverThatFadesAfterTheLastSwap() {
    // Declared before the fixture, so it is in place when the view is built and outlives it. The
    // wait before the fade then moves only with advance.
    vorel_test::FakeTimers timers;
    Fixture f;
    QVERIFY(f.shown());
    f.view.setDocument(makePdf({{{595, 842}, Qt::white, Qt::red}, {{595, 842}}}));
    f.state.setFitLocked(false);
    f.settle();
    f.state.setScaleFactor(1.2);
    f.settle();
    f.v()->setValue(50);

    // A first page 0.5 points wider counts as the same size: scale and scroll stay.
    f.view.setDocument(makePdf({{{595.5, 842}, Qt::white, Qt::blue}, {{595.5, 842}}}));
    // The cover must be up as soon as setDocument returns, before the event loop can paint the new
    // pages.
    QVERIFY(f.view.overlay()->isVisible());
    QVERIFY(std::abs(f.view.viewerScale() - 1.2) < 1e-6);
    QCOMPARE(f.v()->value(), 50);
    // The cover shows the red square although the viewer has the blue one.
    QImage cover = f.view.grab().toImage();
    // Kept beside the test binary, so a failure in colour can be looked at.
    cover.save(QCoreApplication::applicationDirPath() + QStringLiteral("/pdf_kit_view_cover.png"));
    const double dpr = cover.devicePixelRatio();
    const PdfPageLayout layout = f.view.pageLayout();
    // The square covers 40 to 140 points, so its middle is at 90. At scale 1.2 that is 108 from
    // the page's corner, and the scroll of 50 is taken off vertically.
    const QPointF square = layout.pages[0].topLeft() + QPointF(90 * 1.2, 90 * 1.2 - 50);
    QVERIFY2(near(cover.pixelColor(int(square.x() * dpr), int(square.y() * dpr)), Qt::red),
             qPrintable(cover.pixelColor(int(square.x() * dpr), int(square.y() * dpr)).name()));

    // Another swap under the cover: no new snapshot, and the fade waits 120 ms from it.
    const qint64 snapshot = f.view.overlay()->pixmap().cacheKey();
    // The second swap comes 100 ms after the first and restarts the wait. After another 100 ms the
    // first would be 200 ms old, but the second is only 100, so no fade may have begun; 30 more
    // pass the 120.
    timers.advance(100);
    f.view.setDocument(makePdf({{{595.5, 842}, Qt::white, Qt::blue}, {{595.5, 842}}}));
    QCOMPARE(f.view.overlay()->pixmap().cacheKey(), snapshot);
    timers.advance(100);
    QVERIFY(f.view.overlay()->isVisible());
    // No effect on the cover means the fade hasn't started; being visible alone wouldn't show
    // that.
    QVERIFY(!f.view.overlay()->graphicsEffect());
    timers.advance(30);
    QTRY_VERIFY(f.view.overlay()->isHidden());
    // The snapshot is released with the cover, so its memory isn't held until the next swap.
    QVERIFY(f.view.overlay()->pixmap().isNull());
    f.settle();
    const QImage after = f.view.grab().toImage();
    after.save(QCoreApplication::applicationDirPath() + QStringLiteral("/pdf_kit_view_after.png"));
    QVERIFY2(near(after.pixelColor(int(square.x() * dpr), int(square.y() * dpr)), Qt::blue),
             qPrintable(after.pixelColor(int(square.x() * dpr), int(square.y() * dpr)).name()));

    // Portrait to landscape: a refit from the top.
    f.view.setDocument(makePdf({{{842, 595}}}));
    QVERIFY(std::abs(f.view.viewerScale() - f.fit()) < 1e-6);
    // The expected value is the usual top position, kept within what the scroll bar allows. If the
    // single page fits entirely and the range is 0 to 0, the top is 0.
    QCOMPARE(f.v()->value(), f.v()->minimum() > kPdfViewMargin ? f.v()->minimum() : std::min(kPdfViewMargin, f.v()->maximum()));
  }

  void theFirstDocumentReturnsToTheSavedScrollPosition() {
    Fixture f({600, 400});
    // Must be set before the first document arrives, since that is when it is used in place of
    // going to the top.
    f.sync.savedScrollFraction = 0.5;
    QVERIFY(f.shown());
    QList<Page> pages(6, Page{{400, 600}});
    f.view.setDocument(makePdf(pages));
    f.settle();
    const std::optional<double> fraction = f.sync.currentScrollFraction();
    // Whole scroll steps make the fraction inexact, hence the tolerance of 0.01.
    QVERIFY(fraction && std::abs(*fraction - 0.5) < 0.01);
    QVERIFY(f.state.isFitLocked());
  }

  void thePaneShowsThePdfScreenWithItsPageCount() {
    // The function given here drops whatever work it is handed, so no compile of the compiler's
    // own can interfere with the outcomes applied by hand below.
    RunelCompiler compiler([](std::function<void()>) {});
    PreviewController controller;
    // The settings are shared by the process and must be set before the pane is built from them.
    AppSettings::shared().setRunelVersion(RunelVersion::latest);
    AppSettings::shared().setPreviewBackend(PreviewBackend::pdf);
    PreviewPaneInputs inputs;
    inputs.compiler = &compiler;
    inputs.settings = &AppSettings::shared();
    inputs.controller = &controller;
    PreviewPane pane(std::move(inputs));
    pane.resize(600, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.content(), PreviewPane::Content::compiling);
    PendingCompile request;
    request.backend = PreviewBackend::pdf;
    // The request carries the compiler's current epoch, so it belongs to the file that is open
    // now.
    request.fileEpoch = compiler.fileEpoch();
    // A two-page document through the real bridge.
    QTemporaryDir dir;
    const QByteArray text = "= Two pages\nThe first.\n#pagebreak()\nThe second.\n";
    QFile main(dir.filePath(QStringLiteral("main.rnl")));
    QVERIFY(main.open(QIODevice::WriteOnly));
    main.write(text);
    // Closing writes the text out before the compile, whose project root is this folder.
    main.close();
    request.source = QString::fromUtf8(text);
    request.projectRoot = QUrl::fromLocalFile(dir.path());
    request.mainRelativePath = QStringLiteral("main.rnl");
    // Runs on this thread and returns when finished, so the outcome can be checked at once.
    CompileOutcome outcome = RunelCompiler::compileAndDecode(request);
    QVERIFY(outcome.pdfDocument);
    QCOMPARE(outcome.pdfDocument->pageCount(), 2);
    compiler.apply(outcome, request);
    QCOMPARE(pane.content(), PreviewPane::Content::screen);
    auto* screen = qobject_cast<PDFMainView*>(pane.screen());
    QVERIFY(screen);
    // The same object and not merely an equal one, so the screen shows the document that was
    // compiled.
    QCOMPARE(screen->previewView()->document(), outcome.pdfDocument.get());
    QCOMPARE(screen->toolbar()->pageLabel()->text(), QStringLiteral("Page 1 of 2"));
    // Bytes QtPdf rejected come as no document: the old one stays.
    const std::shared_ptr<QPdfDocument> shown = outcome.pdfDocument;
    // A default outcome carries no document. Both the screen and the document in it must survive
    // it unchanged.
    compiler.apply(CompileOutcome{}, request);
    QCOMPARE(pane.screen(), screen);
    QCOMPARE(screen->previewView()->document(), shown.get());
    // Scrolled to the second page, the indicator follows.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    // Ten pixels below the top of the second page, so that page fills the upper part of the view
    // and counts as the current one.
    screen->previewView()->pdfView()->verticalScrollBar()->setValue(
        int(screen->previewView()->pageLayout().pages[1].top()) + 10);
    QCoreApplication::processEvents();
    QTRY_COMPARE(screen->toolbar()->pageLabel()->text(), QStringLiteral("Page 2 of 2"));
  }
};

}  // namespace pdf_kit_view_test

// Runs the slots with the widget platform ready; the exit code is the number of failures.
VOREL_WIDGET_TEST(pdf_kit_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  pdf_kit_view_test::PDFKitViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pdf_kit_view_test.moc"
