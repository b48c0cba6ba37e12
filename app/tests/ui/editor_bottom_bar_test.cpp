// The bottom bar under the editor: the Vim badge, the formatting buttons before and after the
// editor installs its handler, the word count coming and going with its setting, and the bar
// drawn in the light appearance.
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "core/compile/document_model.h"
#include "core/editor/services/editor_controllers.h"
#include "core/window/vim_state_model.h"
#include "core/window/window_content.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/window/editor_bottom_bar.h"

// Each test builds a bar from the format controller, the document, an optional Vim model and two
// flags, for the formatting buttons and the word count. Changes are then made on the models, and
// the bar must follow without being told.
class EditorBottomBarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theBadgeFollowsTheMode() {
    VimStateModel vim;
    DocumentModel document;
    EditorFormatController formats;
    EditorBottomBar bar({&formats, &document, &vim, true, true});
    bar.resize(600, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // No mode has been set yet, so the badge exists but is hidden; setting nullopt at the end
    // brings it back to that.
    QVERIFY(!bar.badge()->isVisible());
    const struct {
      VimMode mode;
      const char* text;
    } cases[] = {
        {{VimMode::Kind::visual, true}, "V-LINE"},
        {{VimMode::Kind::visual, false}, "VISUAL"},
        {{VimMode::Kind::insert, false}, "INSERT"},
        {{VimMode::Kind::normal, false}, "NORMAL"},
    };
    for (const auto& c : cases) {
      vim.setMode(c.mode);
      QVERIFY(bar.badge()->isVisible());
      QCOMPARE(bar.badge()->text(), QString::fromLatin1(c.text));
    }
    vim.setMode(VimMode{VimMode::Kind::visual, true});
    QCOMPARE(bar.badge()->ink(), QColor(255, 149, 0));
    // The capsule is the ink at low strength over the bar's ground.
    QApplication::processEvents();
    // Two pixels from the left edge lies the capsule's ground, not the lettering. The ink has red
    // 255 and blue 0, so even a faint tint over a neutral ground lifts red above blue.
    const QImage shot = bar.badge()->grab().toImage();
    const QColor middle(shot.pixel(2, shot.height() / 2));
    QVERIFY2(middle.red() > middle.blue() + 20, qPrintable(middle.name()));
    vim.setMode(std::nullopt);
    QVERIFY(!bar.badge()->isVisible());
  }

  void aButtonWaitsForTheEditorsHandler() {
    DocumentModel document;
    EditorFormatController formats;
    EditorBottomBar bar({&formats, &document, nullptr, true, true});
    // Without a Vim model there is no badge object at all, unlike the hidden one in the test
    // above.
    QVERIFY(!bar.badge());
    bar.formatButton(int(EditorFormatAction::math))->click();  // nothing installed: nothing happens
    QList<EditorFormatAction> sent;
    // The handler is installed after the bar was built, so a button has to look it up at each
    // click and not keep what it found at construction.
    formats.perform = [&](EditorFormatAction action) { sent << action; };
    // The raw values 0 to 6 run from bold to math, and every button must send its own action once.
    for (int raw = 0; raw <= 6; ++raw) bar.formatButton(raw)->click();
    QCOMPARE(sent.size(), 7);
    QCOMPARE(sent.first(), EditorFormatAction::bold);
    QCOMPARE(sent.last(), EditorFormatAction::math);
    QCOMPARE(bar.formatButton(int(EditorFormatAction::numberList))->toolTip(), QStringLiteral("Numbered list"));
  }

  void aLogFileKeepsTheCountAndTheBadge() {
    VimStateModel vim;
    vim.setMode(VimMode{VimMode::Kind::normal, false});
    DocumentModel document;
    // The double space is one separator, so the count is 3 and not 4.
    document.setText("one two  three");
    EditorFormatController formats;
    // The upper-case extension must count as plain text too. The negated result becomes the
    // formatting flag, which hides the buttons only.
    const bool formatting = !isPlainTextFile(QUrl::fromLocalFile("/p/build.LOG"));
    EditorBottomBar bar({&formats, &document, &vim, formatting, true});
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(!bar.formatting()->isVisible());
    QVERIFY(bar.badge()->isVisible());
    QCOMPARE(bar.wordCount()->text(), QStringLiteral("3 words"));
    document.setText("four");
    QCOMPARE(bar.wordCount()->text(), QStringLiteral("1 words"));
    // Turned off, the label goes; back on, it counts the text of now.
    bar.setShowWordCount(false);
    QVERIFY(!bar.wordCount());
    // The text changes while no label exists to hear of it, so the new label has to count when it
    // is made.
    document.setText("a b");
    bar.setShowWordCount(true);
    QCOMPARE(bar.wordCount()->text(), QStringLiteral("2 words"));
  }
};

VOREL_WIDGET_TEST(editor_bottom_bar_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  EditorBottomBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "editor_bottom_bar_test.moc"
