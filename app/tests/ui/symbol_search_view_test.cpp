// The symbol palette and its drawing canvas under QtTest, with a fake symbol list and a recogniser
// that answers what the test chose.
#include "ui/palette/symbol_search_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "core/palette/symbol_hover.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/palette/drawing_canvas_view.h"

using RunelBridge::MathSymbol;

// Named, not anonymous: the test class below holds these types, and a unity build would see it as
// a header's class with fields of a file-local type.
namespace symbol_search_view_test {

// The list sits in a function-local static and is handed out by mutable reference, so a test can
// change what the view will see. The provider in makePalette reads this same object, so there is
// one list per process and its content carries over between tests unless it is reset.
QList<MathSymbol>& fakeSymbols() {
  static QList<MathSymbol> symbols;
  return symbols;
}

// The order is part of the tests: rows 0 and 1 are the arrows, row 3 is "alpha", and expected
// search results are written in this order. "Alpha" and "alpha" differ only in case, so a lookup
// that confuses the two shows up.
const QList<MathSymbol> kSymbols = {
    {QStringLiteral("arrow.r"), QStringLiteral("→")}, {QStringLiteral("arrow.l"), QStringLiteral("←")},
    {QStringLiteral("Alpha"), QStringLiteral("Α")},   {QStringLiteral("alpha"), QStringLiteral("α")},
    {QStringLiteral("plus"), QStringLiteral("+")},    {QStringLiteral("minus"), QStringLiteral("−")},
    {QStringLiteral("sum"), QStringLiteral("∑")},
};

// Answers with a preset list and records how it was used. Tests change the public fields and read
// the counters directly.
struct FakeRecognizer final : SymbolRecognizer {
  bool available = true;
  QStringList answer;
  int calls = 0;
  // Counted apart from the recognise calls, so a test can tell that nobody even asked whether a
  // recogniser exists.
  int availabilityChecks = 0;
  Drawing lastDrawing;
  bool isAvailable() override {
    ++availabilityChecks;
    return available;
  }
  QStringList recognize(const Drawing& strokes, qsizetype limit) override {
    // Counted before the check for an empty drawing, so a needless call with no strokes still
    // breaks a test that expects zero calls.
    ++calls;
    lastDrawing = strokes;
    if (strokes.isEmpty()) return {};
    return answer.mid(0, limit);
  }
};

// Mouse events with the button state a real drag has, which QTest's mouseMove does not keep.
void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  // Qt keeps two button values: the button that caused the event, which is none for a move, and
  // the buttons held afterwards, passed in by the caller. A drag therefore has the left button
  // held on press and moves, and none on release.
  QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  // sendEvent delivers before it returns, so callers can check the widget's state on the next
  // line, and an event on the stack is enough.
  QApplication::sendEvent(target, &event);
}

// Needs at least one point. The first is the press, the others are moves, and the release repeats
// the last position, so a canvas that also recorded the release would end up with one point too
// many.
void drag(QWidget* target, const QList<QPointF>& points) {
  sendMouse(target, QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
  for (qsizetype i = 1; i < points.size(); ++i) sendMouse(target, QEvent::MouseMove, points[i], Qt::LeftButton);
  sendMouse(target, QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
}

// Reads the names through the accessible text role, in model order, so the result covers rows
// scrolled out of sight too.
QStringList namesIn(const QListView* grid) {
  QStringList names;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    names.append(grid->model()->index(row, 0).data(Qt::AccessibleTextRole).toString());
  return names;
}

// Lightness runs from 0 to 255. Below 110 counts as ink, which keeps the pale cell and canvas
// fills out.
bool dark(const QColor& colour) { return colour.lightness() < 110; }

class SymbolSearchViewTest : public QObject {
  Q_OBJECT

  struct Palette {
    QStringList inserted;
    // Not owned: the view holds the recogniser, so this pointer may be used only while the view
    // lives.
    FakeRecognizer* recognizer = nullptr;
    std::unique_ptr<SymbolSearchView> view;
  };

  static Palette makePalette(bool available = true, QStringList answer = {}) {
    Palette palette;
    auto recognizer = std::make_unique<FakeRecognizer>();
    recognizer->available = available;
    recognizer->answer = std::move(answer);
    // Taken before the unique_ptr is moved into the view, as it is null afterwards.
    palette.recognizer = recognizer.get();
    auto* inserted = &palette.inserted;
    // The provider lambda spells out its return type because a deduced one would drop the
    // reference and return a copy of the list.
    palette.view = std::make_unique<SymbolSearchView>(
        [inserted](const QString& name) { inserted->append(name); },
        []() -> const QList<MathSymbol>& { return fakeSymbols(); }, std::move(recognizer));
    // Later checks depend on the width of 260: a canvas side of 260 - 24 = 236, and four columns
    // of cells.
    palette.view->resize(260, 560);
    // Child widgets report isVisible() as false until their window is shown, so the visibility
    // checks need this even where no pixels are read.
    palette.view->show();
    return palette;
  }

private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, which restores the list after a
  // test that empties it.
  void init() { fakeSymbols() = kSymbols; }

  void searchTrimsAndLowerCasesAndSkipsGlyphs_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Trimming removes the newline as well as the spaces, and lower-casing leaves "arrow", which
    // both arrow names contain.
    QTest::newRow("capitals and spaces") << QStringLiteral("  ARROW \n") << QStringList{"arrow.r", "arrow.l"};
    QTest::newRow("lower case form") << QStringLiteral("arrow") << QStringList{"arrow.r", "arrow.l"};
    // The names are compared without regard to case as well: a query of "alpha" has to find
    // "Alpha" too.
    QTest::newRow("both cases of a name") << QStringLiteral("ALPHA") << QStringList{"Alpha", "alpha"};
    // Trims to an empty query, which matches the whole list rather than nothing.
    QTest::newRow("spaces alone") << QStringLiteral("   ")
                                  << QStringList{"arrow.r", "arrow.l", "Alpha", "alpha", "plus", "minus", "sum"};
    // One symbol has this very glyph, so the empty result shows that only names are searched.
    QTest::newRow("a glyph only") << QStringLiteral("→") << QStringList{};
  }
  void searchTrimsAndLowerCasesAndSkipsGlyphs() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    Palette palette = makePalette();
    palette.view->searchField()->setText(query);
    QCOMPARE(namesIn(palette.view->symbolGrid()), expected);
    QCOMPARE(palette.view->symbolGrid()->isVisible(), !expected.isEmpty());
    QCOMPARE(palette.view->textMessage()->isVisible(), expected.isEmpty());
    // The message keeps its text while hidden, so this holds for the rows with matches too.
    QCOMPARE(palette.view->textMessage()->text(), QStringLiteral("No symbols match."));
    // Follows the raw text, not the trimmed query: three spaces filter nothing, yet there is
    // something to clear.
    QCOMPARE(palette.view->clearQueryButton()->isVisible(), !query.isEmpty());
  }

  void anEmptySymbolListMatchesNothing() {
    fakeSymbols().clear();
    Palette palette = makePalette(true, {"plus"});
    for (const QString& query : {QString(), QStringLiteral("a")}) {
      palette.view->setQuery(query);
      QVERIFY(palette.view->textMessage()->isVisible());
      QVERIFY(!palette.view->symbolGrid()->isVisible());
    }
    palette.view->setMode(SymbolSearchView::Mode::draw);
    drag(palette.view->canvas(), {{10, 10}, {60, 60}});
    // The candidates keep the recogniser's names as they came, while the grid shows only those
    // found in the symbol list. With an empty list, "plus" stays here and gives no row below.
    QCOMPARE(palette.view->drawCandidates(), QStringList{"plus"});
    QCOMPARE(palette.view->candidateGrid()->model()->rowCount(), 0);
  }

  void aClickInsertsTheNameNotTheGlyph() {
    Palette palette = makePalette();
    QVERIFY(QTest::qWaitForWindowExposed(palette.view.get()));
    QListView* grid = palette.view->symbolGrid();
    // Row 3 is "alpha", next to "Alpha" in row 2, so the inserted name also proves that case
    // survives.
    const QRect cell = grid->visualRect(grid->model()->index(3, 0));
    QVERIFY(!cell.isEmpty());
    // An item view takes its mouse events on the viewport, and visualRect() uses the viewport's
    // coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(palette.inserted, QStringList{"alpha"});
    palette.view->clearQueryButton()->click();
  }

  void theTooltipFollowsTheCellNowUnderThePointer() {
    Palette palette = makePalette();
    SymbolHoverModel& hover = palette.view->hoverModel();
    const MathSymbol a = kSymbols[0], b = kSymbols[1];
    // A's end after B's start, and before it.
    hover.hoverMoved(a, {20, 100});
    hover.hoverMoved(b, {70, 100});
    // The end of A arrives when B is already current, so it has to be ignored; clearing on any end
    // would make the tooltip vanish as the pointer crosses from cell to cell.
    hover.hoverEnded(a);
    QCOMPARE(hover.symbol(), std::optional<MathSymbol>(b));
    hover.hoverEnded(b);
    QVERIFY(!hover.symbol());
    QCOMPARE(hover.point(), QPointF(70, 100));  // the point stays
    hover.hoverMoved(a, {20, 100});
    hover.hoverEnded(a);
    hover.hoverMoved(b, {70, 100});
    QCOMPARE(hover.symbol(), std::optional<MathSymbol>(b));
    QVERIFY(palette.view->tooltip()->isVisible());

    // The pointer over two cells of the grid, as the grid receives it: moving the real pointer
    // races other windows on a shared display.
    hover.hoverEnded(b);
    QListView* grid = palette.view->symbolGrid();
    // Sent with no button held, as plain hovering is, and to the viewport, whose coordinates the
    // cell rectangles use.
    auto moveTo = [grid](const QPoint& point) {
      QMouseEvent move(QEvent::MouseMove, point, grid->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(grid->viewport(), &move);
    };
    moveTo(grid->visualRect(grid->model()->index(0, 0)).center());
    moveTo(grid->visualRect(grid->model()->index(1, 0)).center());
    // The retrying checks keep the event loop running, so a hover or tooltip that arrives a little
    // later still passes.
    QTRY_COMPARE(hover.symbol(), std::optional<MathSymbol>(b));
    QTRY_VERIFY(palette.view->tooltip()->isVisible());
    const QRect tip = palette.view->tooltip()->geometry();
    // QRect::right() is the last column inside the rectangle. In a view 260 wide it may be at most
    // 256, which leaves three columns free on the right and four on the left.
    QVERIFY(tip.left() >= 4 && tip.right() < palette.view->width() - 3);
  }

  void tooltipPlacement_data() {
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<double>("width");
    QTest::addColumn<QPointF>("origin");
    const QSizeF size(80, 20);
    Q_UNUSED(size);
    // The tooltip is 80 × 20 and sits 12 right of and 14 below the pointer: 50 + 12 = 62 and 30 +
    // 14 = 44. It ends at 142, well within 260.
    QTest::newRow("right of the pointer") << QPointF(50, 30) << 260.0 << QPointF(62, 44);
    // On the right it would end at 200 + 12 + 80 = 292, past 260, so it goes to the left: 200 - 12
    // - 80 = 108.
    QTest::newRow("flipped near the right edge") << QPointF(200, 30) << 260.0 << QPointF(108, 44);
    // Flipping gives 60 - 12 - 80 = -32, so the left margin of 4 wins.
    QTest::newRow("flipped but kept off the left edge") << QPointF(60, 0) << 100.0 << QPointF(4, 14);
    QTest::newRow("narrower than the tooltip") << QPointF(40, 0) << 50.0 << QPointF(4, 14);
    // Flipping alone would give 108, but with a width of 0 the result still falls back to the left
    // margin.
    QTest::newRow("width not measured yet") << QPointF(200, 0) << 0.0 << QPointF(4, 14);
  }
  void tooltipPlacement() {
    QFETCH(QPointF, pointer);
    QFETCH(double, width);
    QFETCH(QPointF, origin);
    QCOMPARE(symbolTooltipOrigin(pointer, width, QSizeF(80, 20)), origin);
  }

  void clearIsDisabledWithoutStrokesAndEmptiesDrawingAndCandidates() {
    Palette palette = makePalette(true, {"plus", "minus"});
    palette.view->setMode(SymbolSearchView::Mode::draw);
    QVERIFY(!palette.view->clearButton()->isEnabled());
    QCOMPARE(palette.view->drawMessage()->text(), QStringLiteral("Draw a symbol to find its name."));
    drag(palette.view->canvas(), {{10, 40}, {80, 40}});
    QVERIFY(palette.view->clearButton()->isEnabled());
    QCOMPARE(namesIn(palette.view->candidateGrid()), (QStringList{"plus", "minus"}));
    QVERIFY(palette.view->candidateGrid()->isVisible());
    // click() does nothing on a disabled button, so the stroke drawn above is what makes this step
    // count.
    palette.view->clearButton()->click();
    QVERIFY(palette.view->strokes().isEmpty());
    QVERIFY(palette.view->drawCandidates().isEmpty());
    QVERIFY(!palette.view->clearButton()->isEnabled());
    QVERIFY(palette.view->drawMessage()->isVisible());
  }

  void aClickOnTheCanvasAddsNoStroke() {
    Palette palette = makePalette(true, {"plus"});
    palette.view->setMode(SymbolSearchView::Mode::draw);
    DrawingCanvasView* canvas = palette.view->canvas();
    sendMouse(canvas, QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
    QCOMPARE(canvas->current().size(), 1);  // shown as a dot while pressed
    QVERIFY(!canvas->strokesPath().isEmpty());
    // A stroke of one point is dropped on release, so neither the drawing nor the recogniser hears
    // of it.
    sendMouse(canvas, QEvent::MouseButtonRelease, {30, 30}, Qt::NoButton);
    QVERIFY(canvas->current().isEmpty());
    QVERIFY(palette.view->strokes().isEmpty());
    QCOMPARE(palette.recognizer->calls, 0);
  }

  void aDragCommitsExactlyItsPointsOutsideOnesIncluded() {
    Palette palette = makePalette(true, {"plus"});
    palette.view->setMode(SymbolSearchView::Mode::draw);
    DrawingCanvasView* canvas = palette.view->canvas();
    // A fractional point and two outside the canvas, one left of it and one far below: none may be
    // rounded, clamped or skipped.
    const QList<QPointF> points = {{10, 10}, {20.5, 12}, {-30, 15}, {20, 900}, {40, 40}};
    drag(canvas, points);
    // The release repeats (40, 40), so equality also shows that the last point is not stored
    // twice.
    QCOMPARE(palette.view->strokes(), Drawing{points});
    QCOMPARE(palette.recognizer->calls, 1);
    QCOMPARE(palette.recognizer->lastDrawing, Drawing{points});
    drag(canvas, {{1, 1}, {2, 2}});
    QCOMPARE(palette.view->strokes().size(), 2);
    // One recognition per finished stroke, not one per move.
    QCOMPARE(palette.recognizer->calls, 2);
    // After clearing, only the stroke in progress remains on screen.
    sendMouse(canvas, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    // Clears while the button is still down, so the committed strokes go but the stroke being
    // drawn must survive.
    palette.view->clearDrawing();
    QPainterPath onlyCurrent;
    DrawingCanvasView::addStroke(onlyCurrent, canvas->current());
    QCOMPARE(canvas->strokesPath(), onlyCurrent);
    sendMouse(canvas, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
  }

  void anUnavailableRecognizerKeepsTheCanvasAndShowsItsNotice() {
    Palette palette = makePalette(false, {"plus"});
    palette.view->setMode(SymbolSearchView::Mode::draw);
    drag(palette.view->canvas(), {{10, 10}, {60, 60}});
    QCOMPARE(palette.view->strokes().size(), 1);
    QVERIFY(palette.view->clearButton()->isEnabled());
    QVERIFY(palette.view->drawCandidates().isEmpty());
    // The fake would answer "plus" if asked, so the empty candidates come from the view not
    // calling it.
    QCOMPARE(palette.recognizer->calls, 0);
    QLabel* notice = palette.view->drawMessage();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Handwriting recognizer not installed yet.\nDraw mode is a preview."));
    // Asks for about two line heights, with 2 pixels of slack, so a label that ran the text
    // together on one line fails.
    QVERIFY(notice->sizeHint().height() > 2 * notice->fontMetrics().height() - 2);  // two lines
    QVERIFY(!palette.view->candidateGrid()->isVisible());
  }

  void candidatesOutsideTheListGiveAnEmptyGrid() {
    Palette palette = makePalette(true, {"nope", "never"});
    palette.view->setMode(SymbolSearchView::Mode::draw);
    drag(palette.view->canvas(), {{10, 10}, {60, 60}});
    // The candidate grid shows once the recogniser has answered, even if no name is in the list,
    // unlike the text grid, which hides when it has no rows.
    QVERIFY(palette.view->candidateGrid()->isVisible());
    QCOMPARE(palette.view->candidateGrid()->model()->rowCount(), 0);
  }

  void asManyColumnsAsFitAtTheMinimumWidth() {
    // 236 points of candidate grid: (236 + 6) / (46 + 6) = 4 columns; the text grid is narrower by
    // its padding and bar, 4 columns too.
    Palette palette = makePalette(true, {"sum", "plus", "minus", "alpha", "Alpha"});
    QVERIFY(QTest::qWaitForWindowExposed(palette.view.get()));
    // Gives the top edge of each item; equal tops mean the items share a visual row.
    auto rowsOf = [](QListView* grid) {
      QList<int> tops;
      for (int row = 0; row < grid->model()->rowCount(); ++row)
        tops.append(grid->visualRect(grid->model()->index(row, 0)).top());
      return tops;
    };
    const QList<int> text = rowsOf(palette.view->symbolGrid());
    // Four equal tops and a lower fifth pin the count to exactly four columns; either check alone
    // would allow more or fewer.
    QCOMPARE(text.mid(0, 4), QList<int>(4, text[0]));
    QVERIFY(text[4] > text[0]);
    palette.view->setMode(SymbolSearchView::Mode::draw);
    drag(palette.view->canvas(), {{10, 10}, {60, 60}});
    // Lets pending layout run before the candidate cells are measured.
    QApplication::processEvents();
    const QList<int> drawn = rowsOf(palette.view->candidateGrid());
    QCOMPARE(drawn.size(), 5);
    QCOMPARE(drawn.mid(0, 4), QList<int>(4, drawn[0]));
    QVERIFY(drawn[4] > drawn[0]);
  }

  void switchingModesKeepsTheDrawingAndItsCandidates() {
    Palette palette = makePalette(true, {"sum", "plus"});
    palette.view->setQuery(QStringLiteral("a"));
    // Has to come before the first switch to draw mode, which does ask.
    QCOMPARE(palette.recognizer->availabilityChecks, 0);  // text mode never loads the model
    palette.view->modeButton(SymbolSearchView::Mode::draw)->click();
    QVERIFY(palette.recognizer->availabilityChecks > 0);
    QCOMPARE(palette.view->mode(), SymbolSearchView::Mode::draw);
    drag(palette.view->canvas(), {{10, 10}, {60, 60}});
    palette.view->modeButton(SymbolSearchView::Mode::text)->click();
    QCOMPARE(palette.view->query(), QStringLiteral("a"));
    palette.view->modeButton(SymbolSearchView::Mode::draw)->click();
    QCOMPARE(palette.view->strokes().size(), 1);
    // In the symbol list "plus" comes before "sum", so this order shows that the grid keeps the
    // recogniser's ranking.
    QCOMPARE(namesIn(palette.view->candidateGrid()), (QStringList{"sum", "plus"}));
    QCOMPARE(palette.recognizer->calls, 1);  // showing again recognises nothing
  }

  void screenshotsShowInkCellsAndTheCanvas() {
    Palette palette = makePalette(true, {"plus"});
    QVERIFY(QTest::qWaitForWindowExposed(palette.view.get()));
    // Fills are judged by their difference from the window colour, so the checks do not depend on
    // one exact background.
    const QColor ground = palette.view->palette().color(QPalette::Window);

    // Text mode: 44 × 44 cells with the glyph's ink at their centres.
    palette.view->setQuery(QStringLiteral("plus"));
    QListView* grid = palette.view->symbolGrid();
    QApplication::processEvents();
    const QImage text = palette.view->grab().toImage();
    QVERIFY(text.save(QCoreApplication::applicationDirPath() + QStringLiteral("/symbol_palette_text.png")));
    const QRect item = grid->visualRect(grid->model()->index(0, 0));
    // The cell is in viewport coordinates but the picture covers the whole view, so the centre is
    // mapped across.
    const QPoint centre = grid->viewport()->mapTo(palette.view.get(), item.center());
    // The grabbed image is in device pixels. At a ratio of 2, the point (10, 20) is read at (20,
    // 40).
    const double ratio = text.devicePixelRatio();
    auto pixel = [&](const QImage& image, QPoint at) { return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio)); };
    // Searches a 7 × 7 patch, since font and antialiasing can shift the strokes of the glyph off
    // the exact centre.
    bool ink = false;
    for (int dx = -3; dx <= 3 && !ink; ++dx)
      for (int dy = -3; dy <= 3 && !ink; ++dy) ink = dark(pixel(text, centre + QPoint(dx, dy)));
    QVERIFY2(ink, "the glyph inks the cell's centre");
    // The fill reaches 20 from the centre both ways and stops before 23.
    const QColor fill = pixel(text, centre + QPoint(-19, -19));
    QVERIFY(fill.lightness() < ground.lightness() - 8);
    QVERIFY(pixel(text, centre + QPoint(19, 0)).lightness() < ground.lightness() - 8);
    QVERIFY(qAbs(pixel(text, centre + QPoint(-24, 0)).lightness() - ground.lightness()) <= 3);
    QVERIFY(qAbs(pixel(text, centre + QPoint(0, 24)).lightness() - ground.lightness()) <= 3);

    // Draw mode after one diagonal stroke.
    palette.view->setMode(SymbolSearchView::Mode::draw);
    DrawingCanvasView* canvas = palette.view->canvas();
    const int side = canvas->width();
    QCOMPARE(canvas->height(), side);
    QCOMPARE(side, palette.view->width() - 24);
    QList<QPointF> diagonal;
    // Eleven points from 30 to side - 30: with a side of 236 they run from 30 to 206 in steps of
    // 17.6.
    for (int i = 0; i <= 10; ++i) diagonal.append(QPointF(30 + i * (side - 60) / 10.0, 30 + i * (side - 60) / 10.0));
    drag(canvas, diagonal);
    QApplication::processEvents();
    const QImage drawn = palette.view->grab().toImage();
    QVERIFY(drawn.save(QCoreApplication::applicationDirPath() + QStringLiteral("/symbol_palette_draw.png")));
    const QPoint origin = canvas->mapTo(palette.view.get(), QPoint(0, 0));
    for (double t : {0.1, 0.5, 0.9}) {
      // Both coordinates are cut to the same integer, so the sample stays on the diagonal: t = 0.1
      // gives 30 + 17.6, read at (47, 47).
      const QPoint on = origin + QPoint(int(30 + t * (side - 60)), int(30 + t * (side - 60)));
      QVERIFY2(dark(pixel(drawn, on)), "ink along the stroke");
    }
    // The corner opposite the diagonal, at (206, 30), has no ink, so this is the canvas's own
    // fill: darker than the window but not dark enough to count as ink.
    const QColor background = pixel(drawn, origin + QPoint(side - 30, 30));
    QVERIFY(background.lightness() < ground.lightness() - 8 && !dark(background));
    QVERIFY(qAbs(pixel(drawn, origin + QPoint(1, 1)).lightness() - ground.lightness()) <= 3);  // the rounded corner
    QCOMPARE(namesIn(palette.view->candidateGrid()), QStringList{"plus"});
  }
};

}  // namespace symbol_search_view_test

// Widgets can be created only once a QApplication exists, so it is built before the tests run and
// outlives them. qExec returns zero when all tests pass.
VOREL_WIDGET_TEST(symbol_search_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  symbol_search_view_test::SymbolSearchViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "symbol_search_view_test.moc"
