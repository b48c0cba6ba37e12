// The completion popup on its own (Xvfb in make test): an empty list, the width rule, scrolling a
// selected row into view, clicks that commit, the description strip, the bold characters, where a
// wide label starts, where the popup goes under the caret, and a switch of appearance.
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QTest>
#include <QWidget>

#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/completion_popup_view.h"
#include "ui/editor/completion_row_delegate.h"

namespace completion_popup_test {

// Fills a completion popup with made-up candidates and reads back its selection, width, scroll
// position and colours, or the pixels of a grab. The rules for bold ranges, label position and
// popup frame are plain functions, called directly on tables of cases. Many expected numbers rest
// on rows 24 tall and 35 more for the rest of the popup's height, so a change to either moves
// results in several tests.
CompletionItem candidate(const QString& label, CompletionItem::Kind kind = CompletionItem::Kind::function,
                         const QString& detail = QString()) {
  CompletionItem item;
  item.label = label;
  item.kind = kind;
  item.detail = detail;
  item.applyText = label;
  return item;
}

// Each label carries its row number, so a committed label tells which row was taken.
QList<CompletionItem> numbered(int count) {
  QList<CompletionItem> items;
  for (int i = 0; i < count; ++i) items.append(candidate(QStringLiteral("item%1").arg(i)));
  return items;
}

// A popup shown in a plain window, `rows` rows tall.
struct Shown {
  explicit Shown(const QList<CompletionItem>& items, int rows, const QString& prefix = QString()) : popup(&window) {
    window.resize(700, 500);
    popup.update(items, prefix);
    // The width comes from the items, so update has to run first. Eight rows make a height of 8 *
    // 24 + 35 = 227.
    popup.setGeometry(10, 10, int(popup.currentWidth()), rows * 24 + 35);
    window.show();
  }
  // The window must be declared before the popup, which takes it as parent. The popup is then
  // destroyed first and leaves the window's children, so the window does not delete a member.
  QWidget window;
  CompletionPopupView popup;
};

bool near(QRgb pixel, QColor expected, int tolerance = 8) {
  return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

class CompletionPopupTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs after each test, even a failed one, so the dark appearance set below does not reach the
  // next.
  void cleanup() { qputenv("VOREL_APPEARANCE", "light"); }

  void anEmptyListSelectsNothing() {
    Shown shown({}, 1);
    QVERIFY(!shown.popup.listView()->currentIndex().isValid());
    QVERIFY(!shown.popup.selectionCard());
    QCOMPARE(shown.popup.detailText(), QString());
    QCOMPARE(shown.popup.currentWidth(), 280.0);
    bool committed = false;
    shown.popup.onCommit = [&](const CompletionItem&) { committed = true; };
    shown.popup.commitSelection();
    QVERIFY(!committed);
  }

  void theLongestLabelSetsTheWidth() {
    CompletionPopupView popup;
    popup.update({candidate(QStringLiteral("ab"))}, QString());
    // A short label still gets the least width, 280; the longer ones below stop at the greatest,
    // 560.
    QCOMPARE(popup.currentWidth(), 280.0);
    // Far over 513 points in any monospaced face of 12 points, and the longest by characters.
    popup.update({candidate(QStringLiteral("short")), candidate(QString(120, u'm'))}, QString());
    QCOMPARE(popup.currentWidth(), 560.0);
    // A giant label is measured by its start alone.
    popup.update({candidate(QString(100000, u'x'), CompletionItem::Kind::path)}, QString());
    QCOMPARE(popup.currentWidth(), 560.0);
    QCOMPARE(popup.selectedIndex(), 0);
    QVERIFY(popup.selectionCard());
  }

  void aGiantLabelDrawsLikeAShortOne() {
    // Either end of a 100,000-unit label shows; the rest is never laid out.
    Shown shown({candidate(QString(100000, u'x'), CompletionItem::Kind::path), candidate(QString(100000, u'y'))}, 2,
                QStringLiteral("xy"));
    const QImage image = shown.popup.grab().toImage();
    // This also holds the grab to one pixel per point, which the offsets below count on.
    QCOMPARE(image.width(), 560);
    // Counts dark pixels in the middle 16 lines of a row. The list begins 4 below the popup's top,
    // so the two rows start at 4 and 28.
    auto inkIn = [&](int rowTop) {
      int ink = 0;
      for (int y = rowTop + 4; y < rowTop + 20; ++y)
        for (int x = 40; x < image.width() - 12; ++x) ink += qGray(image.pixel(x, y)) < 150;
      return ink;
    };
    QVERIFY(inkIn(4) > 200);
    QVERIFY(inkIn(4 + 24) > 200);
  }

  void selectingScrollsTheLeastThatShowsTheRow() {
    Shown shown(numbered(20), 8);
    CompletionPopupView& popup = shown.popup;
    QCOMPARE(popup.scrollOrigin(), 0);
    popup.selectRow(10);  // below: it becomes the bottom row
    // Row 10 ends at 264 and the list shows 192, so the origin becomes 264 - 192 = 72.
    QCOMPARE(popup.scrollOrigin(), 11 * 24 - 8 * 24);
    popup.selectRow(5);  // visible: no scroll
    // From origin 72 the list shows 72 to 264, and row 5 lies at 120 to 144.
    QCOMPARE(popup.scrollOrigin(), 72);
    popup.selectRow(1);  // above: it becomes the top row
    QCOMPARE(popup.scrollOrigin(), 24);
    // The card follows the row, 4 points of margin above the list, inset 6 and 2.
    QCOMPARE(*popup.selectionCard(), QRectF(6, 4 + 0 * 24 + 2, popup.width() - 12, 20));
    popup.selectRow(3);
    // Row 3 starts at 72, which is 48 below the origin of 24, so the card's top is 4 + 48 + 2 =
    // 54.
    QCOMPARE(popup.selectionCard()->top(), 4.0 + 2 * 24 + 2);
    // A new list keeps the scroll position and selects its first row.
    popup.update(numbered(20), QString());
    // Unlike selectRow, update does not scroll to its selection: row 0 is selected here although
    // it ends at 24, just above the part in view.
    QCOMPARE(popup.scrollOrigin(), 24);
    QCOMPARE(popup.selectedIndex(), 0);
  }

  void oneClickCommits() {
    // Two rows end at 48 in a list tall enough for five, which leaves empty space for the click at
    // 96. Row 1 is selected beforehand so that a commit of the selection differs from one of the
    // default first row.
    Shown shown(numbered(2), 5);
    QList<QString> committed;
    shown.popup.onCommit = [&](const CompletionItem& item) { committed.append(item.label); };
    shown.popup.selectRow(1);
    QListView* list = shown.popup.listView();
    // Below the rows: the selected candidate.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 4 * 24));
    QCOMPARE(committed, QList<QString>{QStringLiteral("item1")});
    QCOMPARE(shown.popup.selectedIndex(), 1);
    // On a row: that row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 12));
    QCOMPARE(committed.last(), QStringLiteral("item0"));
    QCOMPARE(shown.popup.selectedIndex(), 0);
    // The list never takes the focus from the editor.
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    QCOMPARE(shown.popup.focusPolicy(), Qt::NoFocus);
  }

  void theStripShowsTheDescriptionAfterItsFirstDash() {
    const struct {
      QString detail;
      QString shown;
    } cases[] = {
        {QStringLiteral("heading \u2014 A section heading."), QStringLiteral("A section heading.")},
        {QStringLiteral("Plain words."), QStringLiteral("Plain words.")},
        {QStringLiteral("a \u2014 b \u2014 c"), QStringLiteral("b \u2014 c")},
        {QStringLiteral("no\u2014spaces"), QStringLiteral("no\u2014spaces")},
    };
    CompletionPopupView popup;
    for (const auto& c : cases) {
      popup.update({candidate(QStringLiteral("x")), candidate(QStringLiteral("y"), CompletionItem::Kind::type, c.detail)}, QString());
      // The first row has no detail, so each update also has to clear the text left by the case
      // before.
      QCOMPARE(popup.detailText(), QString());
      popup.selectRow(1);
      QCOMPARE(popup.detailText(), c.shown);
    }
  }

  // A range is a start and a length in UTF-16 units. A true prefix gives one range, as "pa" gives
  // {0, 2}, while a subsequence gives one for each matched character, even for neighbours: "cfés"
  // in "cafés" skips the a and yields 0, 2, 3 and 4. The thumb and its skin tone take two units
  // each but match as one character, hence {1, 4}.
  void theTypedCharactersAreBold() {
    const struct {
      const char* name;
      QString label;
      QString prefix;
      QList<TextRange> bold;
    } cases[] = {
        {"a subsequence", QStringLiteral("page-break"), QStringLiteral("pb"), {{0, 1}, {5, 1}}},
        {"a prefix in another case", QStringLiteral("Page"), QStringLiteral("pa"), {{0, 2}}},
        {"an empty prefix", QStringLiteral("Page"), QString(), {}},
        {"a decomposed accent meets a composed one", QStringLiteral("caf\u00e9s"), QStringLiteral("cfe\u0301s"),
         {{0, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"a cluster beyond one unit", QStringLiteral("x\U0001F44D\U0001F3FDy"), QStringLiteral("\U0001F44D\U0001F3FDy"),
         {{1, 4}, {5, 1}}},
    };
    for (const auto& c : cases) {
      QVERIFY2(completionMatchRanges(c.label, c.prefix) == c.bold, c.name);
    }
  }

  void aWidePathShowsItsEndAFunctionItsStart() {
    CompletionItem path = candidate(QStringLiteral("chapters/one/two.rnl"), CompletionItem::Kind::path);
    CompletionItem function = candidate(QStringLiteral("chapters/one/two.rnl"), CompletionItem::Kind::function);
    // A row of 276: the text has 239 points; a text of 300 starts 61 points further left.
    QCOMPARE(completionLabelX(path, 300, 276), 33.0 - 61);
    QCOMPARE(completionLabelX(function, 300, 276), 33.0);
    QCOMPARE(completionLabelX(path, 100, 276), 33.0);
  }

  // The frame starts 2 below the caret's line: 40 + 17 + 2 = 59. With the caret at 350, two rows
  // would reach 369 + 83 = 452, past 400, so the popup goes above, at 350 - 83 - 2 = 265. At the
  // right, 600 - 280 - 8 gives 312; for a width of 700 the same sum is -108, and the left limit of
  // 8 wins.
  void thePopupGoesUnderTheCaretAndStaysInside() {
    const QRectF bounds(0, 0, 600, 400);
    const struct {
      const char* name;
      std::optional<QRectF> caret;
      qsizetype items;
      double width;
      std::optional<QRectF> frame;
    } cases[] = {
        {"under the line", QRectF(100, 40, 0, 17), 3, 280, QRectF(100, 59, 280, 3 * 24 + 35)},
        {"eight rows at most, one at least", QRectF(100, 40, 0, 17), 30, 280, QRectF(100, 59, 280, 8 * 24 + 35)},
        {"an empty list", QRectF(100, 40, 0, 17), 0, 280, QRectF(100, 59, 280, 24 + 35)},
        {"moved left off the right edge", QRectF(500, 40, 0, 17), 1, 280, QRectF(600 - 280 - 8, 59, 280, 59)},
        {"never left of 8", QRectF(500, 40, 0, 17), 1, 700, QRectF(8, 59, 700, 59)},
        {"above the line near the end", QRectF(100, 350, 0, 17), 2, 280, QRectF(100, 350 - 83 - 2, 280, 83)},
        {"no caret box", std::nullopt, 2, 280, std::nullopt},
    };
    for (const auto& c : cases) {
      QVERIFY2(completionPopupFrame(c.caret, c.items, c.width, bounds) == c.frame, c.name);
    }
  }

  void anAppearanceSwitchRecoloursThePanelAtOnce() {
    qputenv("VOREL_APPEARANCE", "dark");
    Shown shown({candidate(QStringLiteral("set"), CompletionItem::Kind::syntax)}, 1);
    QCOMPARE(shown.popup.containerColor(), QColor(40, 40, 46));
    QCOMPARE(shown.popup.stripColor(), QColor(49, 48, 54));
    QCOMPARE(shown.popup.borderColor(), QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    qputenv("VOREL_APPEARANCE", "light");
    QEvent change(QEvent::ApplicationPaletteChange);
    // Changing the variable sends no event, so the palette change is delivered by hand; sendEvent
    // returns after it is handled, and the colours can be read at once.
    QApplication::sendEvent(&shown.popup, &change);
    // QColor compares 16 bits a channel, so 0.94 differs from 240 of 255 although both come to 240
    // in 8 bits; the expected colour has to be built with fromRgbF.
    QCOMPARE(shown.popup.containerColor(), QColor::fromRgbF(0.94f, 0.94f, 0.94f));
    QCOMPARE(shown.popup.stripColor(), QColor::fromRgbF(0.94f, 0.94f, 0.94f));
    QCOMPARE(shown.popup.borderColor(), QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    const QImage image = shown.popup.grab().toImage();
    // The two samples are the panel near its top edge and the strip near the bottom.
    QVERIFY(near(image.pixel(image.width() / 2, 2), QColor::fromRgbF(0.94f, 0.94f, 0.94f)));
    QVERIFY(near(image.pixel(image.width() / 2, image.height() - 8), QColor::fromRgbF(0.94f, 0.94f, 0.94f)));
  }
};

}  // namespace completion_popup_test

VOREL_WIDGET_TEST(completion_popup_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  completion_popup_test::CompletionPopupTest test;
  // The result of qExec is the exit code, which is not zero when a test fails.
  return QTest::qExec(&test, argc, argv);
}

#include "completion_popup_test.moc"
