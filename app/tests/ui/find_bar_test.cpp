// The find bar over a search controller whose closures the test installs: what it shows for the
// counts, which closures its keys and buttons call, and the Shift+Return filter's lifetime.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "activate_window.h"
#include "core/editor/services/search_controller.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/window/find_bar.h"

namespace find_bar_test {

// A window with the bar over a spare line edit, the controller's closures counted.
struct Fixture {
  QWidget window;
  VorelSearchController search;
  FindBar* bar;
  QLineEdit* other;
  QStringList calls;
  QStringList applied;

  Fixture() {
    auto* column = new QVBoxLayout(&window);
    bar = new FindBar(search);
    other = new QLineEdit;
    column->addWidget(bar);
    column->addWidget(other);
    search.applyQuery = [this](const QString& query) { applied << query; };
    search.goToNext = [this] { calls << "next"; };
    search.goToPrevious = [this] { calls << "previous"; };
    search.doReplaceCurrent = [this](const QString& text) { calls << "replace:" + text; };
    search.doReplaceAll = [this](const QString& text) { calls << "all:" + text; };
    window.resize(700, 200);
  }
  bool open() {
    if (!vorel_test::activate(&window)) return false;
    search.show();
    return QTest::qWaitFor([&] { return bar->findField()->hasFocus(); });
  }
};

bool allDisabled(const Fixture& f) {
  return !f.bar->previousButton()->isEnabled() && !f.bar->nextButton()->isEnabled() &&
         !f.bar->replaceButton()->isEnabled() && !f.bar->replaceAllButton()->isEnabled();
}

class FindBarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void matchTextAndControls() {
    Fixture f;
    f.search.show();
    QCOMPARE(f.bar->matchLabel()->text(), QString());
    QVERIFY(allDisabled(f));
    f.search.setQuery("zebra");
    QCOMPARE(f.bar->matchLabel()->text(), QStringLiteral("No matches"));
    QVERIFY(allDisabled(f));
    f.search.setMatchState(1, 3);
    QCOMPARE(f.bar->matchLabel()->text(), QStringLiteral("2 of 3"));
    QVERIFY(f.bar->previousButton()->isEnabled() && f.bar->replaceAllButton()->isEnabled());
    // A missing closure makes the button do nothing.
    f.search.goToNext = nullptr;
    f.bar->nextButton()->click();
    QVERIFY(f.calls.isEmpty());
  }

  void keysCallTheClosures() {
    Fixture f;
    QVERIFY(f.open());
    QTest::keyClicks(f.bar->findField(), "ab");
    QCOMPARE(f.search.query(), QStringLiteral("ab"));
    QCOMPARE(f.applied.last(), QStringLiteral("ab"));
    // With no match yet Return still asks for the next one.
    QTest::keyClick(f.bar->findField(), Qt::Key_Return);
    QTest::keyClick(f.bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(f.bar->findField()->text(), QStringLiteral("ab"));
    f.search.setMatchState(0, 2);
    QTRY_VERIFY(f.bar->nextButton()->isEnabled());
    // A button's shortcut clicks it on a timer.
    QTest::keyClick(f.bar->findField(), Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(f.calls.size(), 3);
    QTest::keyClick(f.bar->findField(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(f.calls, QStringList({"next", "previous", "next", "previous"}));

    // The replace row: Return replaces even with no matches, Shift+Return goes back.
    f.calls.clear();
    f.bar->disclosureButton()->click();
    QVERIFY(f.bar->replaceRow()->isVisible());
    f.search.setMatchState(-1, 0);
    f.bar->replaceField()->setFocus();
    QTRY_VERIFY(f.bar->replaceField()->hasFocus());
    QTest::keyClicks(f.bar->replaceField(), "cd");
    QTest::keyClick(f.bar->replaceField(), Qt::Key_Return);
    QTest::keyClick(f.bar->replaceField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(f.bar->replaceField()->text(), QStringLiteral("cd"));
    f.search.setMatchState(0, 1);
    f.bar->replaceAllButton()->click();
    QCOMPARE(f.calls, QStringList({"replace:cd", "previous", "all:cd"}));

    // Another text field of the window is covered too, but Shift with Ctrl is not taken.
    f.calls.clear();
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QTest::keyClick(f.other, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(f.other, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(f.calls, QStringList({"previous"}));
  }

  void reopeningSelectsTheQuery() {
    Fixture f;
    QVERIFY(f.open());
    QTest::keyClicks(f.bar->findField(), "word");
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    f.search.show();
    QTRY_VERIFY(f.bar->findField()->hasFocus());
    QTRY_COMPARE(f.bar->findField()->selectedText(), QStringLiteral("word"));
  }

  void hidingClearsAndLetsShiftReturnBe() {
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.bar->monitoring());
    QTest::keyClicks(f.bar->findField(), "x");
    f.bar->disclosureButton()->click();
    // Escape from the bar's own field closes it.
    QTest::keyClick(f.bar->findField(), Qt::Key_Escape);
    QVERIFY(!f.search.isVisible());
    QVERIFY(f.bar->isVisible() && f.bar->graphicsEffect());  // sliding out
    QTRY_VERIFY(!f.bar->isVisible());
    QVERIFY(!f.bar->graphicsEffect());
    QVERIFY(!f.bar->monitoring());
    QCOMPARE(f.applied.last(), QString());
    QVERIFY(!f.search.showReplace());
    f.calls.clear();
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QSignalSpy returns(f.other, &QLineEdit::returnPressed);
    QTest::keyClick(f.other, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(f.calls.isEmpty());
    QCOMPARE(returns.count(), 1);
    // Opened again, the field is empty and the row folded; the bar slides in to its full height.
    f.search.show();
    QCOMPARE(f.bar->findField()->text(), QString());
    QVERIFY(!f.bar->replaceRow()->isVisible());
    QVERIFY(f.bar->maximumHeight() < f.bar->sizeHint().height());
    QTRY_COMPARE(f.bar->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(f.bar->height(), f.bar->sizeHint().height());
  }

  void takesAMegabyteOfPastedText() {
    Fixture f;
    f.search.show();
    const QString big(1 << 20, QChar(u'a'));
    f.bar->findField()->insert(big);
    QCOMPARE(f.search.query().size(), big.size());
  }
};

}  // namespace find_bar_test

VOREL_WIDGET_TEST(find_bar_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  find_bar_test::FindBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "find_bar_test.moc"
