// The pooled line views: what they draw, the baseline rule, the bold face, and that a sync keeps
// views only for the visible lines and redraws only lines whose text or colours changed.
#include "render/editor/line_fragment_view.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "core/editor/editor_core.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "core/workspace/open_document.h"
#include "render/editor/line_typesetter.h"
#include "render/editor/line_view_pool.h"

namespace line_fragment_view_test {

// Registers a font from the bundled folder and returns its first family name. A file that does not
// load gives an empty name, because the list of families is then empty.
QString family(const char* file) {
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/") + QLatin1String(file));
  return QFontDatabase::applicationFontFamilies(id).value(0);
}

QFont mono() {
  // The static keeps registration to the first call. It cannot move to namespace scope, since the
  // font database needs the application object to exist.
  static const QString name = family("DejaVuSansMono.ttf");
  QFont font(name);
  font.setPointSizeF(13);
  return font;
}

LineFragmentView lineView(const QString& text) {
  LineFragmentView view;
  view.frame = QRectF(0, 0, 400, 20);
  view.setContent(text, {}, mono(), 16);
  return view;
}

// The text has 16 characters and "misstake" fills 8 to 16. The arguments of `zigzag` are a start
// and an exclusive end, so (8, 100) must be cut to (8, 16).
TEST(LineFragmentView, MarksStayInsideTheTextAndZigzagInTwoPointSteps) {
  const LineFragmentView view = lineView(QStringLiteral("speling misstake"));
  // The middle height of the zigzag: it starts here, then alternates between 1 above and 1 below.
  const double y = view.baseline() + 1.5;
  // A stretch running past the line's end is marked to the end of its text.
  const QList<QPointF> beyond = view.zigzag(8, 100);
  // An assertion rather than an expectation, because the next checks index the first three points.
  ASSERT_GE(beyond.size(), 3);
  const double x1 = beyond.front().x();
  EXPECT_EQ(beyond.front(), QPointF(x1, y));
  EXPECT_EQ(beyond[1], QPointF(x1 + 2, y - 1));
  EXPECT_EQ(beyond[2], QPointF(x1 + 4, y + 1));
  EXPECT_DOUBLE_EQ(beyond.back().x(), view.zigzag(8, 16).back().x());
  // Nothing is left to mark when the stretch starts at the text's end or has equal ends.
  EXPECT_TRUE(view.zigzag(16, 20).isEmpty());
  EXPECT_TRUE(view.zigzag(3, 3).isEmpty());
  // A text with nothing in it draws nothing, marks included.
  LineFragmentView empty = lineView(QString());
  // The range claims 4 characters that the empty text does not have, so any red pixel would come
  // from an unclipped mark.
  empty.setMisspelledRanges({TextRange{0, 4}});
  QImage image(50, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    empty.draw(painter, Qt::black, Qt::red);
  }
  // The height comes from the first view, which has the same frame, font and metrics, so a mark
  // near the left edge would run through this row.
  EXPECT_EQ(image.pixel(2, int(y)), QColor(Qt::white).rgb());
}

TEST(LineFragmentView, AMarkNarrowerThanTwoPointsIsOneStroke) {
  QFont tiny = mono();
  tiny.setPixelSize(2);  // a letter narrower than 2 points
  LineFragmentView view;
  view.frame = QRectF(0, 0, 400, 20);
  view.setContent(QStringLiteral("ab"), {}, tiny, 4);
  // A full 2-point step would overshoot the letter. The stroke must still have two points, with
  // the second pulled back to the letter's edge but raised by 1 as usual.
  const QList<QPointF> narrow = view.zigzag(0, 1);
  ASSERT_EQ(narrow.size(), 2);
  EXPECT_LT(narrow[1].x() - narrow[0].x(), 2);
  EXPECT_EQ(narrow[1].y(), narrow[0].y() - 1);
}

TEST(LineFragmentView, EachSizeHasItsOwnBaselineCorrection) {
  EXPECT_NE(editorLineMetrics(11), editorLineMetrics(24));
  EXPECT_EQ(editorLineMetrics(11), editorLineMetrics(11));
}

// `QFontInfo` reports the font that was really matched, not the one asked for, so the first check
// shows that the bold request stays in its own family.
TEST(LineFragmentView, AFamilyWithoutABoldFaceFallsBackToTheBoldFixedPitchFont) {
  const QFont withBold = mono();
  (void)family("DejaVuSansMono-Bold.ttf");
  EXPECT_EQ(QFontInfo(boldFont(withBold)).family(), QFontInfo(withBold).family());
  EXPECT_EQ(boldFont(withBold).weight(), QFont::Bold);

  // Only a regular file is registered for this family, which forces the fallback. The fallback
  // must keep the 15 points of the font it replaces.
  QFont math(family("NewCMMath-Regular.otf"));
  math.setPointSizeF(15);
  const QFont bold = boldFont(math);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  EXPECT_EQ(bold.family(), fixed.family());
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_EQ(bold.pointSizeF(), 15);
}

// Member order matters: `core` keeps a pointer to `typesetter`, so the typesetter is declared
// first, is built first and is destroyed last. The destructor also detaches it before either
// member goes.
struct Editor {
  explicit Editor(const QString& text, double width = 300)
      : typesetter(mono()), core(text, QStringLiteral("mono@13.0"), 13) {
    core.setTypesetter(&typesetter);
    core.setBoundsWidth(width);
  }
  ~Editor() { core.setTypesetter(nullptr); }
  FontTypesetter typesetter;
  EditorCore core;
};

TEST(LineViewPool, OnlyVisibleLinesHaveViewsAndScrollingReusesThem) {
  Editor editor(QStringLiteral("a line\n").repeated(2000));
  LineViewPool pool;
  const double height = editor.core.cachedLineHeight;
  LineGeometry::Span span = LineGeometry::visibleLineRange(editor.core.lines, 0, 200, height);
  pool.sync(editor.core, span, mono(), false);
  EXPECT_EQ(qsizetype(pool.visible().size()), span.last - span.first + 1);
  EXPECT_LT(pool.visible().size(), 60u);
  // Down the text the overscan above is whole; farther down the same views are parked and
  // taken again, and nothing is laid out anew.
  span = LineGeometry::visibleLineRange(editor.core.lines, 10000, 10200, height);
  pool.sync(editor.core, span, mono(), false);
  // The counters are read only now, because the sync at the top of the text needs fewer views than
  // one in the middle. Read earlier, they would count the views added for the overscan above.
  const quint64 created = pool.created();
  const quint64 rebuilds = editor.core.rebuildCount;
  span = LineGeometry::visibleLineRange(editor.core.lines, 20000, 20200, height);
  pool.sync(editor.core, span, mono(), false);
  EXPECT_EQ(pool.created(), created);
  EXPECT_EQ(pool.visible().begin()->first, span.first);
  // A reused view still has the frame of its former line until the sync moves it.
  EXPECT_EQ(pool.visible().begin()->second->frame.y(), editor.core.lines[span.first].yPos);
  EXPECT_EQ(editor.core.rebuildCount, rebuilds);
  pool.clear();
  // Clearing parks the views instead of deleting them, so each view ever created must be back in
  // the pool.
  EXPECT_EQ(pool.pooled(), qsizetype(created));
}

TEST(LineViewPool, TypingInAParagraphRedrawsOnlyItsLines) {
  Editor editor(QStringLiteral("word ").repeated(60) + QStringLiteral("\nafter one\nafter two\n"));
  LineViewPool pool;
  const LineGeometry::Span all{0, editor.core.lines.size() - 1};
  pool.sync(editor.core, all, mono(), false);
  std::map<qsizetype, quint64> before;
  for (const auto& [index, view] : pool.visible()) before[index] = view->redisplays();
  // The paragraph is 60 × 5 = 300 characters and its feed is at 300, so 301 starts "after one".
  // Looking the line up avoids depending on how many pieces the paragraph wraps into.
  const qsizetype firstAfter = *editor.core.lineIndex(301);
  // A monospaced letter for a letter keeps every break where it was.
  editor.core.replaceCharacters(TextRange{10, 1}, QStringLiteral("x"));
  // On any other path the redraw counts below would not be testing the incremental edit.
  ASSERT_EQ(editor.core.lastEditPath, QStringLiteral("incr"));
  pool.sync(editor.core, LineGeometry::Span{0, editor.core.lines.size() - 1}, mono(), false);
  EXPECT_GT(pool.visible().at(0)->redisplays(), before[0]);
  for (qsizetype i = firstAfter; i < editor.core.lines.size(); ++i)
    EXPECT_EQ(pool.visible().at(i)->redisplays(), before[i]) << i;
}

// "first line" and its feed take 11 characters, so the document range (11, 5) is (0, 5) within the
// second line. The ranges are set before the sync, which hands them to the views.
TEST(LineViewPool, MisspellingsReachTheirLineRelativeToItsStart) {
  Editor editor(QStringLiteral("first line\nsecnd line\n"));
  editor.core.spellChecker().misspelledRanges = {TextRange{11, 5}};
  LineViewPool pool;
  pool.sync(editor.core, LineGeometry::Span{0, editor.core.lines.size() - 1}, mono(), false);
  EXPECT_TRUE(pool.visible().at(0)->misspelledRanges().isEmpty());
  EXPECT_EQ(pool.visible().at(1)->misspelledRanges(), (QList<TextRange>{TextRange{0, 5}}));
}

}  // namespace line_fragment_view_test
