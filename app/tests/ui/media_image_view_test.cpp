// The media viewer's widgets with the real decoders: an SVG shown fitted on its card, drawn again
// sharper once a Ctrl+wheel zoom has settled, the double-click toggle, and one workspace's images
// sharing one view.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "core/preview/media/media_image_pane_holder.h"
#include "core/workspace/workspace.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/media/media_image_view.h"
#include "ui/preview/media/media_zoom_controller.h"

namespace media_image_view_test {

// Loads images from a temporary folder through the real decoders and checks the view's geometry
// and, for the SVG, its pixels. Loading and drawing finish later on the event loop, so the tests
// wait until a callback counter or the list of recorded scales has moved. The first test drives a
// pane holder directly with a wrapped rasterize service; the second goes through showMediaImage
// and the workspace's cache. Colours are compared within 8 per channel.
bool near(const QColor& a, const QColor& b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& color) { return color.name(); }

class MediaImageViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void showsAnSvgFittedAndDrawsItAgainAfterAZoom() {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("circle.svg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
               "<circle cx='50' cy='50' r='40' fill='red'/></svg>");
    file.close();
    const QUrl url = QUrl::fromLocalFile(file.fileName());
    MediaImagePaneHolder holder;
    MediaServices services = realMediaServices();
    // Counted on the main thread, where the results come back.
    std::vector<double> scales;
    // The original functions are copied out before the replacement. The wrapper calls its copy,
    // since services.rasterize will by then be the wrapper itself.
    auto rasterize = services.rasterize;
    auto runOnMain = services.runOnMain;
    services.rasterize = [rasterize, runOnMain, &scales](const QByteArray& bytes, double scale) {
      runOnMain([&scales, scale] { scales.push_back(scale); });
      return rasterize(bytes, scale);
    };
    holder.setServices(std::move(services));
    int fired = 0;
    auto* controller = dynamic_cast<MediaZoomController*>(holder.load(url, [&] { ++fired; }));
    QVERIFY(controller);
    MediaZoomScrollView* view = controller->scrollView();
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTRY_COMPARE(fired, 1);
    QTRY_VERIFY(!scales.empty());
    // The first drawing is made at the screen's scale alone, as for a magnification of 1.
    QCOMPARE(scales.front(), controller->backingScale());
    // 100 × 100 in 400 × 300: fitted at 2.44, centred.
    QVERIFY(std::abs(view->magnification() - 2.44) < 1e-6);
    // Height is the tighter side: 300 less 28 at top and bottom leaves 244 for 100 units, so 2.44.
    // Across, (400 - 244) / 2 gives the 78.
    QCOMPARE(view->cardRect(), QRectF(78, 28, 244, 244));

    const QImage shot = view->viewport()->grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/media_image_view.png"));
    const double dpr = shot.devicePixelRatio();
    // Takes view coordinates and scales them to the device pixels of the grab.
    auto at = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
    // (200, 150) is the centre of the circle, (84, 34) lies 6 inside the card's corner where the
    // circle does not reach, and (20, 150) is left of the card, which starts at 78.
    QVERIFY2(near(at(200, 150), Qt::red), qPrintable(describe(at(200, 150))));
    QVERIFY2(near(at(84, 34), Qt::white), qPrintable(describe(at(84, 34))));
    const QColor window = view->palette().color(QPalette::Window);
    QVERIFY2(near(at(20, 150), window), qPrintable(describe(at(20, 150))));

    // Settled, the fit was reported and drawn at it; a Ctrl+wheel zoom then draws at its scale.
    QTRY_VERIFY(scales.size() >= 2 && !holder.renderInFlight());
    const size_t before = scales.size();
    // An angle delta of 120 is one notch of an ordinary wheel.
    QWheelEvent wheel(QPointF(200, 150), view->viewport()->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(!controller->fitState().fitMode());
    const double zoomed = view->magnification();
    QVERIFY(zoomed > 2.44 * 1.1);
    // Leaves time for the zoom to settle and for any surplus drawing to arrive, which would push
    // the count past before + 1.
    QTest::qWait(200);
    QTRY_COMPARE(scales.size(), before + 1);
    QVERIFY(std::abs(scales.back() - zoomed * controller->backingScale()) < 1e-6);

    // A double click on the picture goes back to the fit, animated.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QVERIFY(controller->fitState().fitMode());
    QTRY_VERIFY(!controller->fitState().animatingToFit());
    QVERIFY(std::abs(view->magnification() - 2.44) < 1e-6);
    // A resize in fit mode follows the fit.
    view->resize(600, 300);
    QTRY_VERIFY(std::abs(view->magnification() - 2.44) < 1e-6);
    view->resize(400, 200);
    QTRY_VERIFY(std::abs(view->magnification() - 1.44) < 1e-6);
  }

  void oneViewServesEveryImageOfAWorkspace() {
    QTemporaryDir folder;
    // The suffix selects the format. A failed save gives an empty URL, which the check after the
    // two calls catches.
    auto write = [&](const QString& name, QSize size) {
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::blue);
      const QString path = folder.filePath(name);
      return image.save(path) ? QUrl::fromLocalFile(path) : QUrl();
    };
    const QUrl wide = write(QStringLiteral("wide.png"), {300, 100}), tall = write(QStringLiteral("tall.jpg"), {50, 200});
    QVERIFY(!wide.isEmpty() && !tall.isEmpty());
    Workspace workspace(QUrl::fromLocalFile(folder.path()));
    int fired = 0;
    QWidget* first = showMediaImage(workspace, wide, [&] { ++fired; });
    QVERIFY(first);
    // Waits for the first image before asking for the second, so each callback is counted on its
    // own.
    QTRY_COMPARE(fired, 1);
    QWidget* second = showMediaImage(workspace, tall, [&] { ++fired; });
    QCOMPARE(second, first);
    QTRY_COMPARE(fired, 2);
    auto* view = static_cast<MediaZoomScrollView*>(second);
    // The two images differ in size, so the content size tells which one the shared view holds.
    QCOMPARE(view->contentSize(), QSizeF(50, 200));
    // Back to the first: warm, called back at once.
    QVERIFY(workspace.viewerCache.hasWarmViewer(wide));
    showMediaImage(workspace, wide, [&] { ++fired; });
    // A plain comparison with no waiting: the callback must have run before showMediaImage
    // returned.
    QCOMPARE(fired, 3);
    QCOMPARE(view->contentSize(), QSizeF(300, 100));
  }
};

}  // namespace media_image_view_test

// The application object must exist before a test creates a widget. qExec returns the number of
// failed tests, so the result is 0 only when all pass.
VOREL_WIDGET_TEST(media_image_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  media_image_view_test::MediaImageViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "media_image_view_test.moc"
