// The BibTeX view: height bounds, the narrow layout, the copy button's place, looks and
// confirmation in fake time, line numbers, the header, a new formatting style and selection.
// Symbols come from a fake provider that paints a square and records what was asked. Offscreen or
// under Xvfb.
#include "bibtexkit/views/bibtex_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QProcess>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <map>

#include "bibtexkit/views/bibtex_text_canvas.h"
#include "bibtexkit/views/bibtex_view_environment.h"
#include "test_home.h"
#include "widget_tests.h"

namespace bibtex_view_test {

using Config = BibTeXViewConfiguration;

// Ends with a newline, which copying must keep.
const QString article = QStringLiteral("@article{doe2020,\n  author = {Jane Doe},\n  title = {On Things},\n"
                                       "  journal = {J},\n  year = 2020\n}\n");

// One request to the symbol provider: which symbol, and at what size in points.
struct Asked {
  QString name;
  double points;
};
// Grows with each symbol painted. Tests clear it just before a grab, so that the last item belongs
// to that grab.
std::vector<Asked> asked;

// Delayed calls in fake time.
double now = 0;
// Keyed by the absolute time a call is due; a multimap lets several calls share one time and keeps
// them in the order they were added. The guarded pointer turns null when the context object is
// deleted.
std::multimap<double, std::pair<QPointer<QObject>, std::function<void()>>> due;
void advance(double ms) {
  const double end = now + ms;
  while (!due.empty() && due.begin()->first <= end) {
    // Taken out before it runs, because the call may schedule others and change the map.
    auto next = due.extract(due.begin());
    // The clock stands at the call's own due time while it runs, so a delay it starts counts from
    // there and not from the end of the step.
    now = next.key();
    // A call whose context has been deleted is dropped.
    if (next.mapped().first) next.mapped().second();
  }
  // The clock reaches the end even when nothing was due. Calls due exactly at the end have run by
  // now.
  now = end;
}

// The view alone in a window that offers it `size`.
struct Shown {
  QWidget window;
  BibTeXViewWidget* view;
  Shown(BibTeXView value, QSize size) {
    auto* layout = new QVBoxLayout(&window);
    // Without margins the view is offered the window's full size, so the tests can compare it with
    // the window's numbers.
    layout->setContentsMargins(0, 0, 0, 0);
    view = new BibTeXViewWidget(std::move(value));
    layout->addWidget(view);
    window.resize(size);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
  }
};

QString lastSymbol() { return asked.empty() ? QString() : asked.back().name; }

class BibTeXViewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    BibTeXViewEnvironment::setIconProvider([](const QString& name, const QColor& color, double points, double ratio) {
      asked.push_back({name, points});
      // Sized in device pixels and rounded up: 14 points at a ratio of 1.5 make 21 pixels. Setting
      // the ratio on the image makes it draw at 14 again.
      QImage image(int(std::ceil(points * ratio)), int(std::ceil(points * ratio)), QImage::Format_ARGB32);
      image.fill(color);
      image.setDevicePixelRatio(ratio);
      return image;
    });
    BibTeXViewEnvironment::setScheduler([](int ms, QObject* context, std::function<void()> fire) {
      // The delay is stored as a point on the fake clock, so nothing fires until a test advances
      // it.
      due.emplace(now + ms, std::make_pair(QPointer<QObject>(context), std::move(fire)));
    });
  }
  // Calls left over from one test would otherwise fire when the next one advances the clock.
  void init() {
    asked.clear();
    due.clear();
    now = 0;
  }

  void heightBounds() {
    {
      Shown small(BibTeXView(article, Config::full()), QSize(500, 20));
      QVERIFY(QTest::qWaitForWindowExposed(&small.window));
      // The window asks for a height of 20, but the view does not go below 60.
      QVERIFY(small.view->height() >= 60);
    }
    {
      Shown tall(BibTeXView(article, Config::full()), QSize(500, 1100));
      QVERIFY(QTest::qWaitForWindowExposed(&tall.window));
      QCOMPARE(tall.view->height(), 1100);
      tall.view->setView(tall.view->view().maxHeight(150).minHeight(100));
      // The new bounds reach the geometry through the event loop, so the height is polled. The
      // window offers 1100 and the maximum holds the view at 150.
      QTRY_COMPARE(tall.view->height(), 150);
      // Clearing both bounds must let the view fill the window again, which shows that the old
      // limits do not stick.
      tall.view->setView(tall.view->view().maxHeight(std::nullopt).minHeight(std::nullopt));
      QTRY_COMPARE(tall.view->height(), 1100);
    }
  }

  void narrowBelow400() {
    const BibTeXView value = BibTeXView(article, Config::compact()).lineNumbers(true);
    Config spaced = Config::compact();
    // Larger than the narrow layout allows, so the two widths give different results: 8 at 399 and
    // 10 at 400.
    spaced.lineSpacing = 10;
    struct Case {
      int width;
      double icon, side;
      double spacing;
    };
    // The button's side is the icon plus two paddings and two margins: 14 + 2 * (6 + 8) = 42 when
    // narrow and 16 + 2 * (8 + 8) = 48 otherwise.
    for (const Case& c : {Case{399, 14, 14 + 2 * (6 + 8), 8}, Case{400, 16, 16 + 2 * (8 + 8), 10}}) {
      Shown shown(value.preset(spaced).lineNumbers(true), QSize(c.width, 300));
      QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
      QCOMPARE(shown.view->width(), c.width);
      QAbstractButton* button = shown.view->copyButton();
      QVERIFY(button);
      QCOMPARE(button->width(), int(c.side));
      asked.clear();
      button->grab();
      QVERIFY(!asked.empty());
      QCOMPARE(asked.back().points, c.icon);
      BibTeXTextCanvas& text = *shown.view->textArea();
      const double plain = text.numberLineHeight();
      // Taking the configured 10 off leaves the bare line, and the case's own spacing is added to
      // that. At width 399 the text line is therefore 2 less than the number line.
      QCOMPARE(text.textLineHeight(), plain - 10 + c.spacing);
    }
  }

  void copyButtonPlaceAndLooks() {
    // Without the header, whose count the button would cover.
    Shown shown(BibTeXView(article, Config::full()).showMetadata(false).copyButtonPosition(Config::CopyButtonPosition::inline_),
                QSize(500, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    BibTeXViewWidget& view = *shown.view;
    QAbstractButton* button = view.copyButton();
    QVERIFY(button);
    // A QRect's right edge is its last pixel, hence the width minus one. The button touches the
    // view's corner because its margin lies inside it.
    QCOMPARE(button->geometry().topRight(), QPoint(view.width() - 1, 0));
    QCOMPARE(button->accessibleName(), QStringLiteral("Copy BibTeX"));
    view.setView(view.view().copyButtonPosition(Config::CopyButtonPosition::bottomLeading));
    // The pointer fetched earlier is still used here: moving the button keeps the same object.
    // After hiding it must be fetched again.
    QCOMPARE(button->geometry().bottomLeft(), QPoint(0, view.height() - 1));

    view.setView(view.view().copyButtonHidden(true));
    QVERIFY(!view.copyButton());
    view.setView(view.view().copyButtonHidden(false));
    QVERIFY(view.copyButton());

    // Only the circle and its shadow differ from the panel outside the symbol.
    auto inkAroundSymbol = [&](Config::CopyButtonStyle style) {
      view.setView(view.view().copyButtonStyle(style).copyButtonPosition(Config::CopyButtonPosition::topTrailing));
      QAbstractButton* b = view.copyButton();
      // Inside the button's own margin, clear of the panel's corner and border.
      const QRect box = b->geometry().adjusted(5, 5, -5, -5);
      const QImage shot = view.grab(box).toImage().convertToFormat(QImage::Format_RGB32);
      // The panel's colour is sampled from a single pixel near the bottom edge, so the test does
      // not depend on the theme's values.
      const QColor panel = view.grab(QRect(view.width() / 2, view.height() - 20, 1, 1)).toImage().pixelColor(0, 0);
      const double ratio = shot.devicePixelRatio();
      const QRectF symbol = QRectF(QPointF(box.width() / 2.0, box.height() / 2.0), QSizeF()).adjusted(-10, -10, 10, 10);
      int ink = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
          // Pixels are divided by the ratio because the symbol's area is in logical units. Pixels
          // inside it are skipped, as the symbol is there in both styles.
          if (symbol.contains(QPointF(x, y) / ratio)) continue;
          const QColor c = shot.pixelColor(x, y);
          // The three channel differences are added up, and a total of 6 or less counts as the
          // panel's own colour.
          if (std::abs(c.red() - panel.red()) + std::abs(c.green() - panel.green()) + std::abs(c.blue() - panel.blue()) > 6)
            ++ink;
        }
      return ink;
    };
    QVERIFY(inkAroundSymbol(Config::CopyButtonStyle::iconOnly) > 10);
    // Must be exactly 0: this style draws the symbol with nothing round it.
    QCOMPARE(inkAroundSymbol(Config::CopyButtonStyle::compact), 0);
    view.setView(view.view().copyButtonStyle(Config::CopyButtonStyle::labeled));
    QVERIFY(view.copyButton()->width() > view.copyButton()->height());
  }

  void lineNumbersAndHeader() {
    struct Case {
      const char* what;
      QString text;
      // Two separate counts: one more than the newline characters for the numbers, and the lines
      // as laid out. They differ for CR LF, where "a\r\nb" gives 3 numbers but 2 lines.
      qsizetype numbers, lines;
      std::optional<BibTeXViewWidget::HeaderTexts> header;
    };
    // The string with all the newline characters is split after \x0B and \x0C, since the d and e
    // that follow would otherwise be read as further hex digits. It holds eight such characters,
    // which makes nine lines. With three entries the header describes the first.
    const std::vector<Case> cases = {
        {"empty", QString(), 1, 1, std::nullopt},
        {"CR LF counts twice", QStringLiteral("a\r\nb"), 3, 2, std::nullopt},
        {"each newline character", QStringLiteral("a\nb\rc\x0B" "d\x0C" "e\u0085f\u2028g\u2029h\n"), 9, 9, std::nullopt},
        {"three entries", QStringLiteral("@book{first, title = {A}, year = 1}\n@misc{second}\n@article{third, a = b}"),
         3, 3, BibTeXViewWidget::HeaderTexts{"book", "first", "2 fields"}},
        {"one field", QStringLiteral("@misc{only, note = {x}}"), 1, 1,
         BibTeXViewWidget::HeaderTexts{"misc", "only", "1 fields"}},
        // A later error loses the first entry's header too, and only the header.
        {"rejected text", QStringLiteral("@misc{k, note = {x}}\n@"), 2, 2, std::nullopt},
    };
    for (const Case& c : cases) {
      Shown shown(BibTeXView(c.text, Config::full()), QSize(500, 300));
      QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
      BibTeXTextCanvas& text = *shown.view->textArea();
      QCOMPARE(text.text(), c.text);
      QVERIFY2(text.lineNumberCount() == c.numbers, c.what);
      QVERIFY2(text.textLineCount() == c.lines, c.what);
      const auto header = shown.view->shownHeader();
      // A header must be present exactly when one is expected, before its texts are compared.
      QVERIFY2(bool(header) == bool(c.header), c.what);
      if (header) {
        QCOMPARE(header->type, c.header->type);
        QCOMPARE(header->key, c.header->key);
        QCOMPARE(header->count, c.header->count);
      }
    }
  }

  void aNewStyleIsShownNumberedAndCopied() {
    const BibTeXEntry entry(BibTeXEntryType(QStringLiteral("article")), QStringLiteral("doe2020"),
                            {{QStringLiteral("author"), QStringLiteral("Jane Doe")},
                             {QStringLiteral("title"), QStringLiteral("On Things")},
                             {QStringLiteral("journal"), QStringLiteral("J")},
                             {QStringLiteral("note"), QStringLiteral("n")}});
    const QString aligned = entry.formatted(BibTeXEntry::FormattingStyle::aligned());
    const QString compact = entry.formatted(BibTeXEntry::FormattingStyle::compact());
    // If both styles gave the same number of lines, a line count left over from the old text would
    // go unnoticed below.
    QVERIFY(aligned.count(u'\n') != compact.count(u'\n'));
    Shown shown(BibTeXView(entry, Config::full()), QSize(500, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    BibTeXViewWidget& view = *shown.view;
    QCOMPARE(view.textArea()->text(), aligned);
    view.setView(view.view().formattingStyle(BibTeXEntry::FormattingStyle::compact()));
    // The view value still reports the text it was built with, while the widget shows the entry in
    // the new style. Copying takes what is shown.
    QCOMPARE(view.view().bibtex(), aligned);
    QCOMPARE(view.textArea()->text(), compact);
    QCOMPARE(view.textArea()->lineNumberCount(), compact.count(u'\n') + 1);
    QCOMPARE(view.shownHeader()->count, QStringLiteral("4 fields"));
    view.copy();
    QCOMPARE(QApplication::clipboard()->text(), compact);
  }

  void twoCopiesOneSecondApart() {
    Shown shown(BibTeXView(article, Config::full()), QSize(500, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    BibTeXViewWidget& view = *shown.view;
    // Clears the record and repaints the button, so the name returned is the symbol drawn now and
    // not an earlier one.
    auto symbolShown = [&] {
      asked.clear();
      view.copyButton()->grab();
      return lastSymbol();
    };
    QCOMPARE(symbolShown(), QStringLiteral("doc.on.doc"));
    // The fake symbol is a square of the ink, which eases to green and back.
    const QColor green = BibTeXViewEnvironment::qColor(BibTeXColor::of(BibTeXColor::Named::green), BibTeXColorScheme::light);
    auto greenInk = [&] {
      const QImage shot = view.copyButton()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      int count = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (shot.pixelColor(x, y) == QColor(green.rgb())) ++count;
      return count;
    };
    QCOMPARE(greenInk(), 0);
    // Other text goes in first, so that finding the article later proves the click copied it.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    QVERIFY(view.copyFeedback());
    QCOMPARE(symbolShown(), QStringLiteral("checkmark"));
    QCOMPARE(QApplication::clipboard()->text(), article);
    // The colour changes in real time and not on the fake clock, so it is polled.
    QTRY_VERIFY(greenInk() > 50);
    advance(1000);
    view.copy();
    // The first copy was at 0 and the second at 1000. At 1499 the checkmark still shows, and at
    // 1500 the first copy's call ends it: the second copy does not extend the confirmation.
    advance(499);
    QCOMPARE(symbolShown(), QStringLiteral("checkmark"));
    advance(1);
    QVERIFY(!view.copyFeedback());
    QCOMPARE(symbolShown(), QStringLiteral("doc.on.doc"));
    QTRY_COMPARE(greenInk(), 0);
    // Moves on to 2500, when the second copy's call is due. It must change nothing, and afterwards
    // no call may be left waiting.
    advance(1000);
    QVERIFY(!view.copyFeedback());
    QVERIFY(due.empty());
    QCOMPARE(QApplication::clipboard()->text(), article);
  }

  // Another process holds the clipboard (under X11 a real owner; offscreen a clipboard of its own):
  // the copy still confirms and takes it.
  void copyWhileAnotherProgramOwnsTheClipboard() {
    QProcess owner;
    // The program runs the test named first: this one, as the owner.
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("bibtex_view_test"), QStringLiteral("--own-clipboard")});
    // The child prints a line once it has set its clipboard, so output means it is ready.
    QVERIFY(owner.waitForReadyRead(10000));
    Shown shown(BibTeXView(article, Config::full()), QSize(500, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    // Under X11 the clipboard is shared between processes, so the other program's text must be
    // seen before the copy takes over. Offscreen there is nothing to wait for.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
      QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("owned elsewhere"));
    shown.view->copy();
    QVERIFY(shown.view->copyFeedback());
    QCOMPARE(QApplication::clipboard()->text(), article);
    owner.kill();
    // Waits for the end, so that the process object is not destroyed while its program is running.
    owner.waitForFinished();
  }

  void selection() {
    Shown shown(BibTeXView(article, Config::full()), QSize(500, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    BibTeXTextCanvas& text = *shown.view->textArea();
    QWidget* port = text.viewport();
    const int row = int(text.textLineHeight());
    // The middle of the first text row. With a top padding of 16 and rows of 20 this is 26, and
    // the drags end two rows lower, at 66.
    const int top = int(Config::full().contentPadding.top()) + row / 2;
    auto drag = [&](int fromX, int toX) {
      // A selection left from the drag before would hide a drag that selects nothing.
      text.clearSelection();
      QTest::mousePress(port, Qt::LeftButton, {}, QPoint(fromX, top));
      QTest::mouseMove(port, QPoint(toX, top + 2 * row));
      QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(toX, top + 2 * row));
      return text.selectedText();
    };
    const int textLeft = int(std::ceil(text.textX()));
    // The first 17 characters are the whole first line, so the drag began at its first character.
    QCOMPARE(drag(textLeft, port->width() - 2).left(17), QStringLiteral("@article{doe2020,"));
    // From the number column nothing is selected.
    QCOMPARE(drag(int(*text.ruleX()) - 10, port->width() - 2), QString());
    shown.view->setView(shown.view->view().textSelection(false));
    // The same drag that worked above must select nothing once selection is off.
    QCOMPARE(drag(textLeft, port->width() - 2), QString());
  }

  // Megabytes of text are measured once and only what shows is laid out, before and after a
  // scroll to the far end.
  void largeTextsPaintWhatShows() {
    const QString line = QStringLiteral("@misc{k, note = {x}} ");
    // 5,000,000 divided by the 21 characters of the piece gives 238,095 repeats, so one line of
    // nearly five million characters.
    const QString oneLine = line.repeated(5'000'000 / line.size());
    const QString manyLines = QStringLiteral("  title = {A line of the file},\n").repeated(100'000);
    for (const QString& text : {oneLine, manyLines}) {
      Shown shown(BibTeXView(text, Config::full()), QSize(600, 400));
      // The header of a large text comes from a pool thread; these lines hold no entry.
      if (text == oneLine) QTRY_COMPARE(shown.view->shownHeader().value_or(BibTeXViewWidget::HeaderTexts{}).key, "k");
      QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
      BibTeXTextCanvas& area = *shown.view->textArea();
      // Grabbing forces a paint, so the counters below include at least one.
      area.grab();
      QCOMPARE(area.work().measures, 1);
      QVERIFY(area.work().layouts < 40);
      // Both scroll bars go to their ends, because one text is very wide and the other very tall.
      // The next paint must still use the first measurement.
      area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
      area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
      const int before = area.work().layouts;
      area.grab();
      QCOMPARE(area.work().measures, 1);
      // The counter keeps adding up, so just the layouts made since the scroll are compared.
      QVERIFY(area.work().layouts - before < 40);
    }
  }
};

}  // namespace bibtex_view_test

VOREL_WIDGET_TEST(bibtex_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  // Run this way, the program is the clipboard owner that copyWhileAnotherProgramOwnsTheClipboard
  // starts. The test name passed before the flag has been taken off by the time this runs.
  if (argc > 1 && QByteArray(argv[1]) == "--own-clipboard") {
    // The other program: takes the clipboard, says so, and holds it until it is ended.
    QApplication::clipboard()->setText(QStringLiteral("owned elsewhere"));
    std::puts("owned");
    // Output to a pipe is buffered, so without the flush the waiting test would see nothing until
    // its time ran out.
    std::fflush(stdout);
    // Ends the process after 20 seconds even if the test that started it stops before killing it.
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return QApplication::exec();
  }
  bibtex_view_test::BibTeXViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "bibtex_view_test.moc"
