// The frame keeper on plain windows under fake timers: what a new window takes from the saved
// frame, and when moves, closes and full screen write it.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include "core/settings/defaults_store.h"
#include "core/shell/window_frame.h"
#include "fake_timers.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/window/project_window_frame_hook.h"

namespace frame_keeper_test {

// Runs the frame hook on real widgets and reads the saved frame back from the standard defaults
// store. The store is shared by all tests here, so the key is removed before each one. A typical
// step moves a window, calls settle so that the server's events reach it in real time, then
// advances the fake clock to fire the delayed save or to show that none is pending.
const QString key = QStringLiteral("projectWindowFrame");

DefaultsStore& store() { return DefaultsStore::standard(); }

// The geometry is set before the hook is made, so a saved frame can replace it and its survival
// shows that none was taken. Returns null when the window is never exposed, so callers check the
// result first.
std::unique_ptr<QWidget> openWindow() {
  auto window = std::make_unique<QWidget>();
  window->setGeometry(300, 200, 1000, 600);
  new ProjectWindowFrameHook(window.get());
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  QApplication::processEvents();
  return window;
}

// Spontaneous configure events come back from the server; those count as the user's moves.
void settle() {
  QTest::qWait(30);
  QApplication::processEvents();
}

class FrameKeeperTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { store().remove(key); }

  void withoutAKeyTheFirstMoveWritesItHalfASecondLater() {
    vorel_test::FakeTimers timers;
    std::unique_ptr<QWidget> window = openWindow();
    QVERIFY(window);
    settle();
    // Runs well past the save delay: a save started by showing the window would have written the
    // key by now.
    timers.advance(1000);
    QCOMPARE(window->geometry(), QRect(300, 200, 1000, 600));
    QVERIFY(!store().contains(key));  // showing it is no move
    window->move(320, 220);
    settle();
    // Stops one millisecond short of the delay, so the next advance lands exactly on it.
    timers.advance(ProjectWindowFrameHook::saveDelayMs - 1);
    QVERIFY(!store().contains(key));
    timers.advance(1);
    QCOMPARE(store().string(key), stringFromRect(QRectF(window->geometry())));
  }

  void aSmallFrameOpensAtTheMinimumAtItsOrigin() {
    store().set(key, stringFromRect(QRectF(200, 300, 500, 300)));
    std::unique_ptr<QWidget> window = openWindow();
    QVERIFY(window);
    settle();
    // 500 × 300 grows to 940 × 420 while the origin (200, 300) stays.
    QCOMPARE(window->geometry(), QRect(200, 300, 940, 420));
    // Stored text that is no frame leaves the window where it was put.
    for (const char* text : {"garbage", "{{0, 0}, {-5, 400}}", "{{nan, 0}, {900, 400}}"}) {
      store().set(key, QString::fromLatin1(text));
      std::unique_ptr<QWidget> other = openWindow();
      QVERIFY(other);
      QCOMPARE(other->geometry(), QRect(300, 200, 1000, 600));
    }
  }

  void aBurstOfMovesWritesOnceAndACloseAtOnce() {
    vorel_test::FakeTimers timers;
    std::unique_ptr<QWidget> window = openWindow();
    QVERIFY(window);
    settle();
    timers.advance(1000);
    store().remove(key);
    // Read after the removal, so that the removal cannot be counted as a save.
    const quint64 before = store().changeCount();
    // The steps span 2000 ms in all, several times the delay. No write in that time means each
    // move restarts the wait.
    for (int step = 0; step < 20; ++step) {
      window->move(300 + step, 200);
      settle();
      timers.advance(100);
    }
    QCOMPARE(store().changeCount(), before);
    timers.advance(ProjectWindowFrameHook::saveDelayMs);
    QCOMPARE(store().changeCount(), before + 1);
    window->move(400, 250);
    settle();
    // The save for the last move is still pending here. Closing writes at once, and the later
    // advance shows that the pending one adds no second write: two in total with the burst's.
    window->close();
    QCOMPARE(store().string(key), stringFromRect(QRectF(window->geometry())));
    timers.advance(1000);
    QCOMPARE(store().changeCount(), before + 2);
  }

  void fullScreenWritesNothing() {
    vorel_test::FakeTimers timers;
    std::unique_ptr<QWidget> window = openWindow();
    QVERIFY(window);
    settle();
    timers.advance(1000);
    store().remove(key);
    window->setWindowState(Qt::WindowFullScreen);
    settle();
    timers.advance(1000);
    window->close();
    QVERIFY(!store().contains(key));
  }

  void aNewWindowTakesTheFrameOfTheOneMovedLast() {
    vorel_test::FakeTimers timers;
    std::unique_ptr<QWidget> first = openWindow();
    std::unique_ptr<QWidget> second = openWindow();
    QVERIFY(first && second);
    settle();
    first->setGeometry(100, 100, 1000, 700);
    settle();
    // Each window gets its own full delay, so the two saves land in the order of the moves and the
    // second frame is the one left in the store.
    timers.advance(1000);
    second->setGeometry(500, 300, 1100, 650);
    settle();
    timers.advance(1000);
    std::unique_ptr<QWidget> third = openWindow();
    QVERIFY(third);
    settle();
    QCOMPARE(third->geometry(), second->geometry());
  }
};

}  // namespace frame_keeper_test

VOREL_WIDGET_TEST(frame_keeper_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  frame_keeper_test::FrameKeeperTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "frame_keeper_test.moc"
