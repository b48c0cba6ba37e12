// The click feedback under QtTest, on a real (Xvfb) or offscreen display. Time is the overlays'
// animation clock, set directly, so no test waits.
#include "ui/preview/click_feedback.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <cstdlib>

#include "core/settings/app_settings.h"
#include "test_home.h"
#include "widget_tests.h"

// Plays click feedback on a plain 400 by 400 page and checks the overlay that comes back: none
// when the setting is off, a separate one with its own lifetime for each click, and the pixels it
// paints. The tests share the global previewClickRippleEnabled, which init turns on again before
// each of them.
class ClickFeedbackTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { previewClickRippleEnabled = true; }

  void offAddsNoOverlay() {
    QWidget page;
    page.resize(400, 400);
    previewClickRippleEnabled = false;
    QVERIFY(playClickFeedback(&page, {100, 100}) == nullptr);
    QVERIFY(page.findChildren<ClickFeedbackOverlay*>().isEmpty());
  }

  void eachClickEndsAtItsOwnTime() {
    QWidget page;
    page.resize(400, 400);
    // QPointer turns null when its object is destroyed, so the pointer can still be tested once
    // the overlay is gone.
    QPointer<ClickFeedbackOverlay> first = playClickFeedback(&page, {100, 100});
    first->animation()->setCurrentTime(300);  // the second click comes 0.3 s later
    QPointer<ClickFeedbackOverlay> second = playClickFeedback(&page, {200, 200});
    QCOMPARE(page.findChildren<ClickFeedbackOverlay*>().size(), 2);

    // Both clocks stand at one moment, 1 ms before the first overlay ends: the second began at
    // 300, so its own time is 1039 - 300 = 739.
    first->animation()->setCurrentTime(1039);
    second->animation()->setCurrentTime(739);
    // Deferred deletions wait for an event loop, and none runs here; delivering them by hand makes
    // an overlay that ended too early show up as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first && second);
    first->animation()->setCurrentTime(1040);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(second);
    second->animation()->setCurrentTime(1040);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
  }

  void glowLightensAndRingsTakeTheAccent() {
    QWidget page;
    page.resize(400, 400);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));  // lighter than the page would hide the glow
    palette.setColor(QPalette::Highlight, QColor(0, 90, 255));
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage before = page.grab().toImage();

    ClickFeedbackOverlay* overlay = playClickFeedback(&page, {200, 200});
    overlay->animation()->setCurrentTime(100);
    const QImage after = page.grab().toImage();
    after.save(QCoreApplication::applicationDirPath() + QStringLiteral("/click_feedback_0.1s.png"));

    const QColor background = before.pixelColor(200, 200), centre = after.pixelColor(200, 200);
    QVERIFY2(centre.lightness() > background.lightness(), "the glow lightens the click point");
    // Find the first ring along the horizontal line through the click: its pixels lean to blue.
    bool tinted = false;
    // The page is grey, with red equal to blue, so only paint from the overlay can put blue more
    // than 20 above red.
    for (int x = 201; x < 290 && !tinted; ++x) {
      QColor p = after.pixelColor(x, 200);
      tinted = p.blue() > p.red() + 20;
    }
    QVERIFY2(tinted, "a ring pixel is tinted toward the accent");
  }
};

VOREL_WIDGET_TEST(click_feedback_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  const char* display = std::getenv("DISPLAY");
  // Qt picks its platform while QApplication is built, so this must come first. An empty DISPLAY
  // counts as none, and a platform already set by the caller is kept.
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ClickFeedbackTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "click_feedback_test.moc"
