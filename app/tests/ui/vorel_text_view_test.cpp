// The editor widget in a real window (Xvfb in make test): construction, the stall log, the
// theme's background in both appearances and the token colours, grabbed to PNG.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHash>
#include <cmath>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>

#include "core/editor/editor_log.h"
#include "core/settings/defaults_store.h"
#include "core/shell/debug_flags.h"
#include "core/workspace/open_document.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/caret_view.h"
#include "ui/editor/vorel_text_view.h"

namespace vorel_text_view_test {

// Compares the three colour channels one by one and leaves alpha out. That lets expected values be
// written as plain 0x2E3440, whose alpha is zero, while a grabbed pixel is opaque.
bool near(QRgb pixel, QRgb expected, int tolerance = 2) {
  return std::abs(qRed(pixel) - qRed(expected)) <= tolerance && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

// The tests share the log: the sink set in initTestCase appends to logLines for the whole run. A
// test that counts lines clears the list first.
class VorelTextViewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    // Read once per process: set before any view exists.
    DefaultsStore::standard().set(QStringLiteral("debug.editorLogs"), true);
    // This check reads the flag itself, so a wrong order would show here and not as missing log
    // lines in a later test.
    QVERIFY(DebugFlags::editorLogsEnabled());
    // The sink keeps a pointer to this object, so cleanupTestCase has to take it away while the
    // object is still alive.
    setEditorLogSink([this](const QString& line) { logLines << line; });
  }

  void constructionPresentsAnUntitledDocumentAndBlinks() {
    VorelTextView view(QStringLiteral("= Title\n"), QFont(QStringLiteral("Monospace"), 13));
    const std::shared_ptr<OpenDocument>& document = view.presentedDocument();
    QVERIFY(document);
    QVERIFY(document->url.isEmpty());
    QCOMPARE(document->nativeText(), QStringLiteral("= Title\n"));
    // The document stores its presenter as the base type. The cast gives both sides the same
    // pointer type, adjusted to the base part of the core.
    QCOMPARE(document->presenter(), static_cast<DocumentPresenter*>(&view.core()));
    QCOMPARE(view.undoManager(), &document->undoManager());
    QCOMPARE(view.theme().id, QStringLiteral("xcode-default"));
    QCOMPARE(view.core().defaultFontSize, 13.0);
    QVERIFY(view.core().pendingFullRebuild);  // no width yet
    // Tokens are ready straight after construction, though the layout still waits for a width.
    QVERIFY(!view.core().cachedTokens.isEmpty());
    QCOMPARE(view.caretView()->blink()->state(), QAbstractAnimation::Running);
    // In Qt a loop count of -1 repeats until the animation is stopped.
    QCOMPARE(view.caretView()->blink()->loopCount(), -1);
    QCOMPARE(view.caretView()->blink()->duration(), 1100);
    // The step 0.7 falls 770 ms into the 1100 ms cycle. Without a key at exactly that step Qt
    // returns an invalid value, which reads as 0 and fails.
    QCOMPARE(view.caretView()->blink()->keyValueAt(0.7).toDouble(), 0.25);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.core().pendingFullRebuild);
    // Laid out for the width it got: two logical lines, the second empty after the feed.
    QCOMPARE(view.core().lines.size(), 2);
    QCOMPARE(view.core().lines[0].yPos, 4.0);
    QCOMPARE(view.core().lines[1].logicalLineNumber, std::optional<qint64>(2));
    QVERIFY(view.core().gutterWidth > 12);
    // Every full layout logs its total; a warm one would say so.
    QVERIFY(std::any_of(logLines.begin(), logLines.end(), [](const QString& line) {
      // Only the ends of the line are compared because the time between them varies. The space
      // after "lines=2" keeps a count such as 20 from matching.
      return line.startsWith(QStringLiteral("⏱ rebuildLines TOTAL lines=2 ")) && line.endsWith(QStringLiteral("ms"));
    }));
    // The same font again relays nothing out; another size does.
    const quint64 rebuilds = view.core().rebuildCount;
    view.setEditorFont(view.editorFont());
    QCOMPARE(view.core().rebuildCount, rebuilds);
    QFont larger = view.editorFont();
    larger.setPointSizeF(15);
    view.setEditorFont(larger);
    // Exactly one more: a new size must cause a full layout, but not several.
    QCOMPARE(view.core().rebuildCount, rebuilds + 1);
  }

  void aBusyMainLoopTurnLogsOneStall() {
    // The braces matter: with round brackets, `view(QString(), QFont())` would declare a function
    // and not a view.
    VorelTextView view{QString(), QFont()};
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Work left over from the first showing runs now, so a stall it might log is cleared away with
    // the rest and not counted.
    QTest::qWait(50);
    logLines.clear();
    // The timer of 0 ms fires in an early turn of the loop below and holds that one turn for 60 ms
    // without going back to the event loop.
    QTimer::singleShot(0, [] {
      QElapsedTimer busy;
      busy.start();
      while (busy.elapsed() < 60) {
      }
    });
    QEventLoop loop;  // a loop that blocks between turns, as the application's does
    // At 200 ms the loop has had time for the busy turn and for quiet ones after it. Those must
    // not log the same stall again.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    int stalls = 0;
    for (const QString& line : logLines)
      if (line.startsWith(QStringLiteral("⏱ MAIN-STALL ")) && line.endsWith(QStringLiteral("ms (one busy runloop iteration)")))
        ++stalls;
    QCOMPARE(stalls, 1);
  }

  void aKeyLogsWhatTheInputClientCost() {
    VorelTextView view{QStringLiteral("x"), QFont()};
    view.show();
    logLines.clear();
    // Sending the event directly needs no focus or exposed window, and it is handled before
    // sendEvent returns, so the log can be read on the next line.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&view, &press);
    // The caret starts at 0, so the "a" goes in front of the "x".
    QCOMPARE(view.presentedDocument()->nativeText(), QStringLiteral("ax"));
    const QStringList handled = logLines.filter(QStringLiteral("⏱   handleEvent PRE="));
    QCOMPARE(handled.size(), 1);
    // The time after "PRE=" varies, so the comparison starts behind it. 65 is Qt::Key_A, and
    // "repeat=n" fits an event made without auto-repeat.
    QVERIFY2(handled[0].contains(QStringLiteral(" repeat=n key=65 calls: sel=0 marked=0 validAttrs=0 firstRect=0 "
                                                "attrSub=0 charIdx=0")),
             qPrintable(handled[0]));
    QCOMPARE(logLines.filter(QStringLiteral("⏱   inputContext.handleEvent ")).size(), 1);
  }

  void nordPaintsItsBackgroundInEachAppearance() {
    const QDir out(QString::fromLocal8Bit(vorel_test::homeFolder()));
    const struct {
      const char* appearance;
      QRgb background;
    } cases[] = {{"dark", 0x2E3440}, {"light", 0xECEFF4}};
    for (const auto& c : cases) {
      // Set before the view is made, so its very first painting already uses this appearance.
      qputenv("VOREL_APPEARANCE", c.appearance);
      VorelTextView view(QStringLiteral("text"), QFont());
      view.setTheme(EditorTheme::nord());
      view.resize(240, 160);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      const QImage shot = view.grab().toImage();
      QVERIFY(shot.save(out.filePath(QStringLiteral("editor_nord_%1.png").arg(QLatin1String(c.appearance)))));
      // The centre is far below the one short line at the top, so the pixel there is background
      // and not text.
      const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
      QVERIFY2(near(centre, c.background), qPrintable(QString::number(centre, 16)));
    }
    // A palette change makes a shown view follow the appearance without a new theme.
    qputenv("VOREL_APPEARANCE", "dark");
    VorelTextView view{QString(), QFont()};
    view.setTheme(EditorTheme::nord());
    view.resize(100, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    qputenv("VOREL_APPEARANCE", "light");
    // Changing the environment variable tells no widget anything, so the test sends the palette
    // event itself.
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&view, &change);
    const QImage shot = view.grab().toImage();
    QVERIFY(near(shot.pixel(50, 50), 0xECEFF4));
    // The variable belongs to the process and would otherwise carry over into the tests that
    // follow.
    qunsetenv("VOREL_APPEARANCE");
  }

  void visibleLinesAreDrawnInTheirColours() {
    qputenv("VOREL_APPEARANCE", "light");
    VorelTextView view(QStringLiteral("= Heading\n"), QFont(QStringLiteral("Monospace"), 16));
    view.setTheme(EditorTheme::nord());
    view.resize(400, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.grab().toImage();
    QVERIFY(shot.save(QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath(QStringLiteral("editor_lines.png"))));
    // The heading's ink lies in the first line's box, right of the gutter; below the text is empty.
    const VorelLine& first = view.core().lines.at(0);
    const QRgb heading = toQColor(EditorTheme::nord().heading, false).rgb();
    int headingInk = 0, inkBelow = 0;
    // Every pixel right of the gutter is visited once for both counts: heading ink inside the
    // first line's box, and anything but background in the rows below 100.
    for (int y = 0; y < shot.height(); ++y)
      for (int x = int(view.core().gutterWidth) + 1; x < shot.width(); ++x) {
        const QRgb pixel = shot.pixel(x, y);
        if (y >= first.yPos && y < first.yPos + first.height && near(pixel, heading)) ++headingInk;
        if (y > 100 && !near(pixel, 0xECEFF4)) ++inkBelow;
      }
    // Cleared before the checks, because a failing check returns from the test at once.
    qunsetenv("VOREL_APPEARANCE");
    // Smoothed glyph edges blend with the background and do not match, so a small number of
    // full-colour pixels is enough.
    QVERIFY(headingInk > 10);
    QCOMPARE(inkBelow, 0);
  }

  void headingAndKeywordInkHaveTheirThemeColours() {
    qputenv("VOREL_APPEARANCE", "light");
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono-Bold.ttf"));
    // The family name is read from the loaded file. If loading failed the list is empty and
    // value(0) gives an empty name, where an index would be out of range.
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPointSizeF(20);
    VorelTextView view(QStringLiteral("= Heading\n#let x = 1"), font);
    view.setTheme(EditorTheme::xcodeDefault());
    view.resize(420, 140);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.grab().toImage();
    QVERIFY(shot.save(QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath(QStringLiteral("editor_xcode_light.png"))));
    qunsetenv("VOREL_APPEARANCE");
    const EditorTheme theme = EditorTheme::xcodeDefault();
    const QRgb background = toQColor(theme.background, false).rgb();
    // A colour with alpha shows as itself over the background.
    auto shown = [&](const EditorColor& color) {
      const QColor c = toQColor(color, false);
      const double a = c.alphaF();
      // Ordinary blending, channel by channel: ink 0 at alpha 0.85 over 255 gives 255 * 0.15 =
      // 38.25, rounded to 38.
      auto mix = [a](int ink, int under) { return int(std::lround(ink * a + under * (1 - a))); };
      return qRgb(mix(c.red(), qRed(background)), mix(c.green(), qGreen(background)), mix(c.blue(), qBlue(background)));
    };
    // The caret's line lies on the current line's band.
    const QRgb currentLine = shown(theme.currentLineHighlight);
    // The most frequent ink colour in the box of text [from, to).
    auto inkOf = [&](qint64 from, qint64 to) {
      // The box runs from the caret's left edge at `from` to its left edge at `to`, so both
      // offsets must lie on the same line.
      const QRectF start = *view.core().caretRect(from);
      const QRectF end = *view.core().caretRect(to);
      QHash<QRgb, int> counts;
      for (int y = int(start.top()); y < int(start.bottom()); ++y)
        for (int x = int(start.left()); x < int(end.left()); ++x) {
          const QRgb pixel = shot.pixel(x, y);
          // The background and the current line's band would outnumber the glyphs, so both are
          // dropped before counting.
          if (!near(pixel, background, 8) && !near(pixel, currentLine, 3)) ++counts[pixel];
        }
      QRgb best = background;
      // Background pixels were never counted, so `best` starts with a count of 0 and any ink beats
      // it. A box without ink returns the background, and the colour checks then fail.
      for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(best)) best = it.key();
      return best;
    };
    // Offsets 2 to 9 are the seven letters of "Heading", without the mark and its space.
    const QRgb heading = inkOf(2, 9);
    QVERIFY2(near(heading, shown(theme.heading), 8), qPrintable(QString::number(heading, 16)));
    // The second line starts at 10 with "#", so "let" is at 11, 12 and 13.
    const QRgb keyword = inkOf(11, 14);
    QVERIFY2(near(keyword, shown(theme.keyword), 8), qPrintable(QString::number(keyword, 16)));
  }

  void cleanupTestCase() { setEditorLogSink({}); }

private:
  QStringList logLines;
};

}  // namespace vorel_text_view_test

VOREL_WIDGET_TEST(vorel_text_view_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  vorel_text_view_test::VorelTextViewTest test;
  // The result is the number of failed tests, so 0 means that all passed.
  return QTest::qExec(&test, argc, argv);
}

#include "vorel_text_view_test.moc"
