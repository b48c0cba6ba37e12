// The freeze gate's cover over real widgets (Xvfb in make test): one picture however often the
// gate is armed, the picture stays while the content below changes, and clicks pass through
// while nothing is shown.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "core/compile/switch_freeze_gate.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/workspace/switch_freeze_cover_host.h"

namespace switch_freeze_test {

// A widget painted one colour that counts the clicks it gets.
class Swatch : public QWidget {
public:
  using QWidget::QWidget;
  QColor colour = Qt::red;
  int clicks = 0;

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// A window with a swatch and a host laid over it.
struct Scene {
  QMainWindow window;
  SwitchFreezeGate gate;
  Swatch* swatch;
  SwitchFreezeCoverHost* host;
  explicit Scene(QSize hostSize = QSize(200, 150)) {
    auto* central = new QWidget;
    window.setCentralWidget(central);
    swatch = new Swatch(central);
    swatch->setGeometry(20, 20, 200, 150);
    host = new SwitchFreezeCoverHost(gate, central);
    host->setGeometry(QRect(QPoint(20, 20), hostSize));
    window.resize(300, 250);
    window.show();
  }
};

void turns(int n) {
  for (int i = 0; i < n; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

class SwitchFreezeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void twoFreezesShowOnePicture() {
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    scene.gate.freeze(SwitchFreezeGate::Release::grace(5));
    scene.gate.freeze(SwitchFreezeGate::Release::grace(5));
    QVERIFY(scene.gate.isFrozen());
    QCOMPARE(scene.host->findChildren<QLabel*>().size(), 1);
    scene.gate.unfreeze();
    QVERIFY(scene.host->findChildren<QLabel*>().isEmpty());
  }

  void aZeroSizedHostGivesNoFreeze() {
    Scene scene(QSize(0, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    scene.gate.freeze(SwitchFreezeGate::Release::grace(0));
    QVERIFY(!scene.gate.isFrozen());
  }

  void clicksPassThroughOnlyWithoutACover() {
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    // Clicks go to the window, which finds the widget under the pointer.
    const QPoint centre = scene.host->mapTo(&scene.window, scene.host->rect().center());
    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(scene.swatch->clicks, 1);
    scene.gate.freeze(SwitchFreezeGate::Release::grace(5));
    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(scene.swatch->clicks, 1);
    scene.gate.unfreeze();
    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(scene.swatch->clicks, 2);
  }

  void thePictureStaysWhileTheContentChanges() {
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    scene.gate.freeze(SwitchFreezeGate::Release::grace(0));
    scene.swatch->colour = Qt::green;
    scene.swatch->update();
    QImage frozen = scene.window.grab().toImage();
    const qreal ratio = frozen.devicePixelRatio();
    const QPoint centre = scene.host->mapTo(&scene.window, scene.host->rect().center()) * ratio;
    const QDir out(QString::fromLocal8Bit(vorel_test::homeFolder()));
    QVERIFY(frozen.save(out.filePath(QStringLiteral("switch_freeze_frozen.png"))));
    QCOMPARE(frozen.pixelColor(centre).red(), 255);
    QCOMPARE(frozen.pixelColor(centre).green(), 0);

    turns(2);  // a grace of 0 reveals after two main-loop turns
    QVERIFY(!scene.gate.isFrozen());
    QImage revealed = scene.window.grab().toImage();
    QVERIFY(revealed.save(out.filePath(QStringLiteral("switch_freeze_revealed.png"))));
    QCOMPARE(revealed.pixelColor(centre).green(), 255);
    QCOMPARE(revealed.pixelColor(centre).red(), 0);
  }
};

}  // namespace switch_freeze_test

VOREL_WIDGET_TEST(switch_freeze_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  switch_freeze_test::SwitchFreezeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "switch_freeze_test.moc"
