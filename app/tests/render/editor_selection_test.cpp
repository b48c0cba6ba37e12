// The selection's geometry and reactions on the real typesetter: caret boxes, the character under
// a point, the bracket highlight, the caret report and scrolling the head into view.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <memory>

#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"
#include "render/editor/line_typesetter.h"

namespace editor_selection_test {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

// A scroll area of 100 points over a text of `documentHeight`.
struct ScrollHost final : EditorHost {
  std::optional<QRectF> scrollVisibleRect() const override { return QRectF(0, top, 300, 100); }
  double boundsHeight() const override { return documentHeight; }
  void scrollToY(double y) override { scrolledTo.push_back(y), top = y; }
  double top = 0;
  double documentHeight = 0;
  std::vector<double> scrolledTo;
};

struct Editor {
  explicit Editor(const QString& text) : typesetter(mono()), core(text, QStringLiteral("mono@13.0"), 13) {
    core.setTypesetter(&typesetter);
    core.setBoundsWidth(300);
  }
  ~Editor() {
    core.setHost(nullptr);
    core.setTypesetter(nullptr);
  }
  void place(qint64 caret, qint64 length = 0) {
    core.selectionAnchor = caret;
    core.selectionHead = caret + length;
    core.selection = TextRange{caret, length};
    core.afterSelectionChange(true, false, true);
  }
  double origin() const { return core.gutterWidth + 5; }
  FontTypesetter typesetter;
  EditorCore core;
};

TEST(EditorSelection, CaretBoxesAndTheCharacterUnderAPoint) {
  Editor editor(QStringLiteral("abc\ndefgh\n"));
  const EditorCore& core = editor.core;
  const double advance = editor.typesetter.caretOffset(QStringLiteral("a"), 1);
  ASSERT_GT(advance, 0);
  const QList<VorelLine>& lines = core.lines;
  ASSERT_EQ(lines.size(), 3);
  // At a line's start, before its feed, and at the end of the text (the empty last line).
  EXPECT_EQ(*core.caretRect(0), QRectF(editor.origin(), lines[0].yPos, 0, lines[0].height));
  EXPECT_DOUBLE_EQ(core.caretRect(3)->x(), editor.origin() + 3 * advance);
  EXPECT_EQ(core.caretRect(3)->y(), lines[0].yPos);
  EXPECT_EQ(core.caretRect(10)->y(), lines[2].yPos);
  EXPECT_EQ(*core.lineIndex(3), 0);
  EXPECT_EQ(*core.lineIndex(4), 1);
  EXPECT_EQ(*core.lineIndex(99), 2);
  EXPECT_FALSE(core.lineIndex(-1));

  const double middle = lines[1].yPos + lines[1].height / 2;
  struct Case {
    const char* name;
    QPointF point;
    qint64 index;
  } cases[] = {
      {"above the first line", {editor.origin() + 20, 1}, 0},
      {"left of the text", {2, middle}, 4},
      {"nearer the right of the second character", {editor.origin() + 1.8 * advance, middle}, 6},
      {"past the end of a line", {290, middle}, 9},
      {"below the last line", {editor.origin(), lines[2].yPos + 100}, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(core.characterIndexAtPoint(c.point), c.index) << c.name;
}

TEST(EditorSelection, TheBracketBeforeTheCaretHighlightsItsPartner) {
  Editor editor(QStringLiteral("#f(a,\n  b) and $x$ \u200B"));
  EditorCore& core = editor.core;
  editor.place(3);  // after "("
  ASSERT_TRUE(core.bracketMatchRect);
  const VorelLine& second = core.lines[1];
  EXPECT_EQ(core.bracketMatchRect->y(), second.yPos);
  EXPECT_EQ(core.bracketMatchRect->height(), second.height);
  EXPECT_DOUBLE_EQ(core.bracketMatchRect->x(), core.caretRect(9)->x());  // the ")" after "  b"
  // The bridge pairs "$"; the own scan would not.
  editor.place(16);
  ASSERT_TRUE(core.bracketMatchRect);
  EXPECT_DOUBLE_EQ(core.bracketMatchRect->x(), core.caretRect(17)->x());
  // A selection shows none, nor does a caret after a letter.
  editor.place(3, 1);
  EXPECT_FALSE(core.bracketMatchRect);
  editor.place(2);
  EXPECT_FALSE(core.bracketMatchRect);
  // A zero-width character's box is 2 points wide.
  EXPECT_EQ(core.rectForOffset(19, 1)->width(), 2.0);
}

TEST(EditorSelection, CaretMovesReportOnceTheyRestAndEditsAtOnce) {
  vorel_test::FakeTimers timers;
  Editor editor(QStringLiteral("one two three"));
  std::vector<std::pair<qint64, bool>> reports;
  editor.core.onCursorChange = [&](qint64 caret, bool movedByEdit) { reports.emplace_back(caret, movedByEdit); };
  editor.place(1);
  timers.advance(100);
  editor.place(2);
  timers.advance(100);
  editor.place(3);
  EXPECT_TRUE(reports.empty());
  timers.advance(250);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(qint64(3), false));
  // An edit reports at once; the move it makes is not reported again later.
  reports.clear();
  const TextRange put = editor.core.replaceCharacters(TextRange{3, 0}, QStringLiteral("x"));
  editor.place(put.location + put.length);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(qint64(4), true));
  timers.advance(500);
  EXPECT_EQ(reports.size(), 1u);
  // A change that does not report drops the pending one.
  editor.place(0);
  editor.core.afterSelectionChange(false, false, false);
  timers.advance(500);
  EXPECT_EQ(reports.size(), 1u);
}

TEST(EditorSelection, TheHeadScrollsIntoViewWithAMargin) {
  Editor editor(QStringLiteral("line\n").repeated(40));
  ScrollHost host;
  const VorelLine& last = editor.core.lines.back();
  host.documentHeight = last.yPos + last.height + 4;
  editor.core.setHost(&host);
  const double height = editor.core.cachedLineHeight;
  // Line 20's box reaches below the visible 100 points: scrolled so it ends 12 above the bottom.
  editor.place(20 * 5);
  const QRectF caret = *editor.core.caretRect(100);
  ASSERT_EQ(host.scrolledTo.size(), 1u);
  EXPECT_DOUBLE_EQ(host.scrolledTo.back(), caret.bottom() + 12 - 100);
  // Within the view: no scroll; above it: its top 12 below the view's top, never above 0.
  editor.place(20 * 5 - 5);
  EXPECT_EQ(host.scrolledTo.size(), 1u);
  editor.place(5);
  EXPECT_DOUBLE_EQ(host.scrolledTo.back(), std::max(0.0, editor.core.caretRect(5)->top() - 12));
  // Centring clamps to the scrollable height.
  editor.core.selectionHead = 40 * 5;
  editor.core.centerHeadInView();
  EXPECT_DOUBLE_EQ(host.scrolledTo.back(), host.documentHeight - 100);
  EXPECT_GT(height, 0);
}

TEST(EditorSelection, ActiveLineNumbersFollowTheSelection) {
  Editor editor(QStringLiteral("one\ntwo\nthree\nfour"));
  struct Case {
    qint64 location, length;
    QSet<qint64> numbers;
  } cases[] = {
      {0, 0, {1}}, {3, 0, {1}}, {4, 0, {2}}, {18, 0, {4}}, {5, 6, {2, 3}}, {2, 2, {1}}, {2, 3, {1, 2}},
  };
  for (const Case& c : cases) {
    editor.place(c.location, c.length);
    EXPECT_EQ(editor.core.cachedActiveLineNumbers, c.numbers) << c.location << "+" << c.length;
  }
}

}  // namespace editor_selection_test
