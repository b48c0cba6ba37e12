// The bare highlighted text: nothing for an empty text, colours that follow the scheme only without
// a stored theme, the theme modifier, and selecting and copying with the mouse and keys. Offscreen
// or under Xvfb.
#include "bibtexkit/views/bibtex_text.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include "bibtexkit/views/bibtex_view_environment.h"
#include "test_home.h"
#include "widget_tests.h"

namespace bibtex_text_test {

// There is no newline at the end, so selecting everything must give exactly this string.
const QString source = QStringLiteral("@article{key,\n  title = {On Things},\n  year = 2020\n}");

// Read through the function installed in initTestCase. Assigning to it notifies nobody, so a test
// that changes it also asks for a repaint.
BibTeXColorScheme scheme = BibTeXColorScheme::light;

// A white frame round the text, which draws no background of its own.
struct Frame {
  QWidget window;
  BibTeXTextWidget* text;
  explicit Frame(BibTeXText value) {
    // Without a filled white background the pixel counts would depend on the platform's palette.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 10, 10, 10);
    text = new BibTeXTextWidget(std::move(value));
    layout->addWidget(text);
    layout->addStretch();
    window.resize(400, 200);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
  }
  // Dropping the alpha channel lets pixels be compared as plain red, green and blue.
  QImage shot() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Pixels within `tolerance` of `color` on every channel.
int pixelsNear(const QImage& image, const QColor& color, int tolerance = 8) {
  // All three channels must be close. With a tolerance of 8 a red of 100 accepts 92 to 108; with 0
  // the match is exact.
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
          std::abs(c.blue() - color.blue()) <= tolerance)
        ++count;
    }
  return count;
}

QColor entryTypeInk(const BibTeXTheme& theme, BibTeXColorScheme forScheme) {
  return BibTeXViewEnvironment::qColor(theme.entryTypeColor(), forScheme);
}

class BibTeXTextTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    // One installation serves all the tests, because the function reads the variable again on each
    // call.
    BibTeXViewEnvironment::setColorSchemeSource([] { return scheme; });
  }
  // Qt Test runs this before each test function, so a test that ended in dark does not affect the
  // next one.
  void init() { scheme = BibTeXColorScheme::light; }

  void emptyTextShowsNothing() {
    Frame frame{BibTeXText(QString())};
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    const QImage shot = frame.shot();
    // Each pixel must be exactly white, so even a faint cursor or border would fail.
    QCOMPARE(pixelsNear(shot, Qt::white, 0), shot.width() * shot.height());
  }

  void withoutAThemeTheColoursFollowTheScheme() {
    Frame frame{BibTeXText(source)};
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    const QColor light = entryTypeInk(DefaultLightTheme(), BibTeXColorScheme::light);
    const QColor dark = entryTypeInk(DefaultDarkTheme(), BibTeXColorScheme::dark);
    QImage shot = frame.shot();
    // A few pixels of the ink are enough, since smoothed glyph edges blend with the background.
    // The other scheme's ink must be missing altogether, which shows that the whole entry type was
    // recoloured.
    QVERIFY(pixelsNear(shot, light) > 5);
    QCOMPARE(pixelsNear(shot, dark), 0);
    scheme = BibTeXColorScheme::dark;
    frame.text->viewport()->update();
    shot = frame.shot();
    QVERIFY(pixelsNear(shot, dark) > 5);
    QCOMPARE(pixelsNear(shot, light), 0);
  }

  void aStoredThemeKeepsItsColours() {
    Frame frame{BibTeXText(source, XcodeLightTheme())};
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    const QColor ink = entryTypeInk(XcodeLightTheme(), BibTeXColorScheme::light);
    const int before = pixelsNear(frame.shot(), ink);
    QVERIFY(before > 5);
    scheme = BibTeXColorScheme::dark;
    frame.text->viewport()->update();
    // The count must be the same as before, not just above the threshold: the scheme is now dark,
    // but the stored theme's ink covers the same pixels.
    QCOMPARE(pixelsNear(frame.shot(), ink), before);
  }

  void theThemeModifierKeepsTheLastAndTheText() {
    // The second call replaces the theme set by the first, and neither touches the text.
    const BibTeXText text = BibTeXText(source).bibTeXTheme(XcodeDarkTheme()).bibTeXTheme(MonokaiTheme());
    QCOMPARE(text.bibtex(), source);
    QVERIFY(text.theme());
    // Dereferenced twice: once for the optional, once for the theme it holds.
    QCOMPARE((*text.theme())->name(), QStringLiteral("Monokai"));

    const BibTeXEntry entry(BibTeXEntryType(QStringLiteral("book")), QStringLiteral("k"),
                            {{QStringLiteral("title"), QStringLiteral("T")}});
    const BibTeXText fromEntry(entry, BibTeXEntry::FormattingStyle::aligned());
    // An entry is turned into text with the style given, and no theme is stored along the way.
    QCOMPARE(fromEntry.bibtex(), entry.formatted(BibTeXEntry::FormattingStyle::aligned()));
    QVERIFY(!fromEntry.theme());
  }

  void dragSelectsAndCopies() {
    Frame frame{BibTeXText(source)};
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    BibTeXTextWidget& text = *frame.text;
    QWidget* port = text.viewport();
    const double row = text.textLineHeight();
    // From the start of the first line to past the end of the second.
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(0, int(row / 2)));
    // Half a row is the middle of the first line and one and a half rows the middle of the second:
    // with rows of 20, y goes from 10 to 30. The x lies past the text, so the selection stops at
    // the line's end without its newline.
    QTest::mouseMove(port, QPoint(port->width() - 1, int(row * 1.5)));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(port->width() - 1, int(row * 1.5)));
    QCOMPARE(text.selectedText(), QStringLiteral("@article{key,\n  title = {On Things},"));
    // Emptied first, so that the text found afterwards must come from the key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("@article{key,\n  title = {On Things},"));
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text.selectedText(), source);
  }
};

}  // namespace bibtex_text_test

// Isolation comes before the application object, so that Qt starts inside it. The result is the
// number of failed tests, 0 when all pass.
VOREL_WIDGET_TEST(bibtex_text_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  bibtex_text_test::BibTeXTextTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "bibtex_text_test.moc"
