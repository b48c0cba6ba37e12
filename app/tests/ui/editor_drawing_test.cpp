// The editor's drawing, grabbed to PNG (Xvfb in make test): line numbers in their two colours,
// none on wrapped continuations, the current line's band and the caret.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTest>
#include <cmath>

#include "activate_window.h"
#include "editor_pixels.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/vorel_text_view.h"

namespace editor_drawing_test {

using vorel_test::mono;
using vorel_test::near;

// `color` as it shows over `under`.
QRgb shown(const EditorColor& color, QRgb under, bool dark) {
  // Ordinary alpha blending per channel, ink × a + base × (1 − a). Black at a quarter strength
  // over white gives 255 × 0.75 = 191.25, so 191; an opaque colour comes back unchanged.
  const QColor c = toQColor(color, dark);
  const double a = c.alphaF();
  auto mix = [a](int ink, int base) { return int(std::lround(ink * a + base * (1 - a))); };
  return qRgb(mix(c.red(), qRed(under)), mix(c.green(), qGreen(under)), mix(c.blue(), qBlue(under)));
}

// The most frequent colour in `box` other than `background`; the background when there is none.
QRgb inkIn(const QImage& image, const QRect& box, QRgb background) {
  // Smoothed glyph edges spread over many shades while full strokes share one, so the most
  // frequent remaining colour is the ink. The box is clipped to the image, and one wholly outside
  // yields the background.
  QHash<QRgb, int> counts;
  for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
    for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x) {
      // The alpha bits are forced on so that pixels compare equal to the opaque values callers
      // pass in.
      const QRgb pixel = image.pixel(x, y) | 0xFF000000;
      if (!near(pixel, background, 8)) ++counts[pixel];
    }
  QRgb best = background;
  int most = 0;
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.value() > most) most = it.value(), best = it.key();
  return best;
}

class EditorDrawingTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void numbersTakeTheActiveColourOnSelectedLinesAndNoneOnContinuations() {
    qputenv("VOREL_APPEARANCE", "light");
    VorelTextView view(QStringLiteral("one\ntwo\nthree\nfour\nfive\n") + QStringLiteral("wrapping words ").repeated(6),
                       mono(22));
    view.setTheme(EditorTheme::xcodeDefault());
    view.resize(420, 520);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    EditorCore& core = view.core();
    core.selectionAnchor = 9;  // inside "three" ...
    core.selectionHead = 20;   // ... to inside "five"
    core.selection = TextRange{9, 11};
    core.afterSelectionChange(false, false, false);
    const QImage shot = view.grab().toImage();
    QVERIFY(shot.save(QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath(QStringLiteral("editor_numbers.png"))));
    qunsetenv("VOREL_APPEARANCE");
    const EditorTheme& theme = core.theme();
    const QRgb gutter = toQColor(theme.gutterBackground, false).rgb();
    auto numberInk = [&](qsizetype index) {
      const VorelLine& line = core.lines[index];
      return inkIn(shot, QRect(0, int(line.yPos), int(core.gutterWidth) - 2, int(line.height)), gutter);
    };
    const QRgb normal = shown(theme.lineNumber, gutter, false);
    const QRgb active = shown(theme.activeLineNumber, gutter, false);
    QVERIFY2(near(numberInk(0), normal, 8), qPrintable(QString::number(numberInk(0), 16)));
    for (qsizetype i : {2, 3, 4}) QVERIFY2(near(numberInk(i), active, 8), qPrintable(QString::number(numberInk(i), 16)));
    QVERIFY(near(numberInk(5), normal, 8));
    QVERIFY(core.lines.size() > 6 && !core.lines[6].logicalLineNumber);
    // An exact comparison works because inkIn() returns the background it was given when nothing
    // else is in the box.
    QCOMPARE(numberInk(6), gutter);  // a continuation has no number
  }

  void theCurrentLineAndTheCaretShowInNordDark() {
    qputenv("VOREL_APPEARANCE", "dark");
    VorelTextView view(QStringLiteral("= Heading\nText"), mono(18));
    view.setTheme(EditorTheme::nord());
    view.resize(360, 160);
    QVERIFY(vorel_test::activate(&view));
    view.setFocus();
    EditorCore& core = view.core();
    // The heading and its line break take offsets 0 to 9 and "Text" 10 to 13, so 14 is the end of
    // the second line. Anchor and head are equal and the length is 0: a caret without a selection.
    core.selectionAnchor = core.selectionHead = 14;
    core.selection = TextRange{14, 0};
    core.afterSelectionChange(false, false, false);
    QTest::qWait(100);  // the caret slides for 70 ms
    const QImage shot = view.grab().toImage();
    QVERIFY(shot.save(QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath(QStringLiteral("editor_caret_nord.png"))));
    qunsetenv("VOREL_APPEARANCE");
    const EditorTheme& theme = core.theme();
    const QRgb gutter = toQColor(theme.gutterBackground, true).rgb();
    const QRgb background = toQColor(theme.background, true).rgb();
    const VorelLine& first = core.lines[0];
    const VorelLine& second = core.lines[1];
    const int gutterRight = int(core.gutterWidth) - 2;
    QVERIFY(near(inkIn(shot, QRect(0, int(first.yPos), gutterRight, int(first.height)), gutter),
                 shown(theme.lineNumber, gutter, true), 8));
    // Line 2's gutter also carries the current line's band; its number is the active colour.
    const QRgb band = shown(theme.currentLineHighlight, background, true);
    const QRgb gutterBand = shown(theme.currentLineHighlight, gutter, true);
    const QRgb secondNumber =
        inkIn(shot, QRect(5, int(second.yPos) + 2, gutterRight - 5, int(second.height) - 4), gutterBand);
    QVERIFY2(near(secondNumber, shown(theme.activeLineNumber, gutterBand, true), 8),
             qPrintable(QString::number(secondNumber, 16)));
    const int bandY = int(second.yPos + 2);
    // 200 pixels right of the gutter is well past the four letters of "Text", so only the ground
    // is read. The tolerance is 1 because the band may differ very little from the background.
    QVERIFY(!near(shot.pixel(int(core.gutterWidth) + 200, bandY) | 0xFF000000, background, 1));
    // A 2-pixel column at the caret in the caret's colour.
    const QRectF caret = *core.caretRect(14);
    const QRgb caretInk = shown(theme.caret, band, true);
    // Three rows at each end are skipped to avoid soft edges. The caret's x can be fractional, so
    // its first column may be partly blended and gets the wider tolerance of 40. For a 22-pixel
    // caret at a whole y, 16 rows are read and 12 must match.
    int hits = 0;
    for (int y = int(caret.top()) + 3; y < int(caret.bottom()) - 3; ++y)
      if (near(shot.pixel(int(caret.x()) + 1, y) | 0xFF000000, caretInk, 12) &&
          near(shot.pixel(int(caret.x()), y) | 0xFF000000, caretInk, 40))
        ++hits;
    QVERIFY2(hits > int(caret.height()) / 2, qPrintable(QString::number(hits)));
  }
};

}  // namespace editor_drawing_test

VOREL_WIDGET_TEST(editor_drawing_test)(int argc, char** argv) {
  // Runs before QApplication is built and before either test saves its PNG under homeFolder().
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  editor_drawing_test::EditorDrawingTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "editor_drawing_test.moc"
