// The editor core's relayout after edits, on the real typesetter: which path an edit takes, and
// that the lines it leaves always equal a full layout of the new text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QThreadPool>
#include <memory>

#include "core/editor/editor_core.h"
#include "core/editor/line_geometry.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"
#include "render/editor/line_typesetter.h"

namespace editor_relayout_test {

QFont mono() {
  // The static registers the font file once per process, while each call builds its own QFont. A
  // font loaded from a file keeps the wrapping independent of what is installed.
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

// The typesetter is declared before the core and so is destroyed after it. The core holds a plain
// pointer to it, which the destructor clears first. The width of 300 must match the one in
// fullLayout(), or the two layouts would wrap differently.
struct Editor {
  explicit Editor(const QString& text) : typesetter(mono()), core(text, QStringLiteral("mono@13.0"), 13) {
    core.setTypesetter(&typesetter);
    core.setBoundsWidth(300);
  }
  ~Editor() { core.setTypesetter(nullptr); }
  // Replaces the text and then puts a collapsed selection behind it, as typing does: inserting "x"
  // at 40 leaves the caret at 41. The tests that type a run rely on this to append each character
  // after the last.
  void edit(TextRange range, const QString& text) {
    const TextRange put = core.replaceCharacters(range, text);
    core.selectionAnchor = core.selectionHead = put.location + put.length;
    core.selection = TextRange{put.location + put.length, 0};
  }
  // The lines a full layout of the current text gives, coloured from the core's tokens or `tokens`.
  QList<VorelLine> fullLayout(std::optional<QList<RunelSyntaxToken>> tokens = std::nullopt) const {
    const QString& text = core.presentedDocument->nativeText();
    // The wrap width depends on the core's current gutter, so an edit that widens the gutter
    // changes the wrapping of the whole text.
    QList<VorelLine> lines = typesetter.typeset(text, LineGeometry::wrapWidth(300, core.gutterWidth));
    // Styling works on a copy of the format table, which leaves the core's own table as it was.
    QList<TextStyle> table = core.formatTable;
    assignFormatRuns(lines, 0, lines.size() - 1,
                     styleRuns(tokens ? *tokens : core.cachedTokens, core.theme(), TextRange{0, text.size()}, table));
    return lines;
  }
  // Compares the core's lines with a fresh layout, positions exactly and without tolerance, so an
  // incremental path may not let rounding errors build up. The sizes are asserted first because
  // the loop indexes both lists.
  void expectLikeFull() const {
    const QList<VorelLine> full = fullLayout();
    ASSERT_EQ(core.lines.size(), full.size());
    for (qsizetype i = 0; i < full.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(core.lines[i].range, full[i].range);
      EXPECT_EQ(core.lines[i].yPos, full[i].yPos);
      EXPECT_EQ(core.lines[i].logicalLineNumber, full[i].logicalLineNumber);
      if (compareStyles) {
        EXPECT_EQ(core.lines[i].formatRuns, full[i].formatRuns);
      }
    }
    // A feed at the end opens one more empty line: "a\n" counts as two.
    EXPECT_EQ(core.currentMaxLogicalLine, core.presentedDocument->nativeText().count(QLatin1Char('\n')) + 1);
  }
  FontTypesetter typesetter;
  EditorCore core;
  bool compareStyles = true;  // not on the large-document path, whose tokens lag behind
};

// At 300 characters this is far wider than the editor, so it wraps into several rows that share
// one logical line.
QString paragraph() { return QStringLiteral("word ").repeated(60); }

struct EditCase {
  const char* name;
  QString text;
  TextRange range;
  QString replacement;
  const char* path;
  const char* bail;  // why the incremental relayout gave up, if it should
};

TEST(EditorRelayout, EditsTakeTheirPathAndMatchAFullLayout) {
  // Nine lines and 99 lines, each one feed short of another digit in the line numbers.
  const QString nine = QStringLiteral("l\n").repeated(8) + QStringLiteral("l");
  const QString ninetyNine = QStringLiteral("l\n").repeated(98) + QStringLiteral("l");
  const QString text = QStringLiteral("= head\n") + paragraph() + QStringLiteral("\n*middle* #let x = 1\n\ntail $x^2$");
  // The heading with its feed takes offsets 0 to 6, so {0, 7} removes the whole line while {6, 1}
  // removes just the feed and joins it to the paragraph. Going from 9 to 10 lines stays
  // incremental, but going from 99 to 100 widens the gutter and forces a full layout. The long
  // paste also lays out in full, yet records no reason for giving up.
  const std::vector<EditCase> cases = {
      {"a character in a long paragraph", text, {40, 0}, QStringLiteral("x"), "incr", ""},
      {"return inside a line", text, {2, 0}, QStringLiteral("\n"), "incr", ""},
      {"deleting a whole line", text, {0, 7}, QString(), "incr", ""},
      {"joining two lines", text, {6, 1}, QString(), "incr", ""},
      {"typing at the very end", text, {text.size(), 0}, QStringLiteral("!"), "incr", ""},
      {"a feed at the end", text, {text.size(), 0}, QStringLiteral("\n"), "incr", ""},
      {"emptying the last line after a feed", QStringLiteral("ab\nX"), {3, 1}, QString(), "incr", ""},
      {"deleting everything", text, {0, text.size()}, QString(), "full", "empty result"},
      {"the tenth line", nine, {nine.size(), 0}, QStringLiteral("\n"), "incr", ""},
      {"the hundredth line", ninetyNine, {ninetyNine.size(), 0}, QStringLiteral("\n"), "full", "gutter digit width change"},
      {"a paste of 300 characters", text, {10, 0}, QString(300, QLatin1Char('p')), "full", ""},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(c.text);
    // Checking before the edit as well makes sure that a later mismatch comes from the edit and
    // not from the first layout.
    editor.expectLikeFull();
    editor.edit(c.range, c.replacement);
    EXPECT_EQ(editor.core.lastEditPath, QLatin1String(c.path));
    EXPECT_EQ(editor.core.lastIncrementalBail, QLatin1String(c.bail));
    editor.expectLikeFull();
  }
}

TEST(EditorRelayout, ReturnShiftsTheFollowingLinesByOneLine) {
  Editor editor(QStringLiteral("one\ntwo\nthree\n"));
  // This is a copy that keeps the old lines, whereas `after` below is a reference to the core's
  // current ones.
  const QList<VorelLine> before = editor.core.lines;
  editor.edit(TextRange{1, 0}, QStringLiteral("\n"));
  const QList<VorelLine>& after = editor.core.lines;
  ASSERT_EQ(after.size(), before.size() + 1);
  const double height = editor.typesetter.lineHeight();
  for (qsizetype i = 1; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(*after[i + 1].logicalLineNumber, *before[i].logicalLineNumber + 1);
    EXPECT_EQ(after[i + 1].yPos, before[i].yPos + height);
  }
  // Deleting everything leaves one empty line.
  editor.edit(TextRange{0, editor.core.presentedDocument->storage().length()}, QString());
  ASSERT_EQ(editor.core.lines.size(), 1);
  EXPECT_EQ(editor.core.lines[0].range, (TextRange{0, 0}));
}

// Runs what the retokenize timer started and hands its result to the main thread.
void finishRetokenize(EditorCore& core) {
  // Waiting ends the worker's run, but its result still sits in the main thread's event queue
  // until processEvents() delivers it. Both steps are needed, in this order.
  core.retokenizeQueue().waitForDone();
  QCoreApplication::processEvents();
}

TEST(EditorRelayout, LargeDocumentsRelayOutLocallyAndRecolourLater) {
  // Declared before the editor so that the fake timers outlive the core that uses them.
  vorel_test::FakeTimers timers;
  QString text;
  while (text.size() < 25000) text += QStringLiteral("A line of the *large* document.\n\n");
  Editor editor(text);
  // The cached tokens still describe the text before the edit, so a full layout coloured from them
  // would not match the freshly coloured paragraph.
  editor.compareStyles = false;
  // The repeated text is 33 characters long, so 12000 - 21 = 11979 is the start of a paragraph.
  // Adding 20 gives 11999, just before the closing star, and the insertion makes it "*largex*".
  const qint64 at = 12000 - 12000 % 33 + 20;  // inside "*large*"
  editor.edit(TextRange{at, 0}, QStringLiteral("x"));
  EXPECT_EQ(editor.core.lastEditPath, QStringLiteral("incr-local"));
  editor.expectLikeFull();
  // The edited paragraph is coloured at once from its neighbourhood's tokens.
  const qsizetype edited = *editor.core.lineIndex(at);
  // These tokens come from the whole current text, so the comparison shows that the neighbourhood
  // was enough to colour the edited line correctly.
  const QList<VorelLine> fresh = editor.fullLayout(RunelBridge::highlightTokens(editor.core.presentedDocument->nativeText()));
  EXPECT_EQ(editor.core.lines[edited].formatRuns, fresh[edited].formatRuns);
  EXPECT_FALSE(editor.core.lines[edited].formatRuns.isEmpty());
  const QList<RunelSyntaxToken> stale = editor.core.cachedTokens;

  // Two edits 0.1 s apart tokenise once, 0.25 s after the second.
  timers.advance(100);
  editor.edit(TextRange{at + 1, 0}, QStringLiteral("y"));
  // Now 300 ms after the first edit and 200 ms after the second: the run is still pending, so the
  // second edit must have restarted the wait.
  timers.advance(200);
  EXPECT_TRUE(editor.core.retokenizePending());
  EXPECT_EQ(editor.core.cachedTokens, stale);
  const quint64 generation = editor.core.colorGeneration;
  timers.advance(50);
  EXPECT_FALSE(editor.core.retokenizePending());
  // The run is no longer pending once the timer has fired, but the new tokens arrive only through
  // this step.
  finishRetokenize(editor.core);
  const QString& now = editor.core.presentedDocument->nativeText();
  EXPECT_EQ(editor.core.cachedTokens, RunelBridge::highlightTokens(now));
  EXPECT_EQ(editor.core.colorGeneration, generation + 1);
  // The visible lines are coloured from the new tokens; the others wait until they show.
  const QList<VorelLine> full = editor.fullLayout();
  const LineGeometry::Span visible = LineGeometry::visibleLineRange(editor.core.lines, 0, 2000, editor.core.cachedLineHeight);
  for (qsizetype i = visible.first; i <= visible.last; ++i) {
    EXPECT_EQ(editor.core.lines[i].formatRuns, full[i].formatRuns) << i;
    EXPECT_EQ(editor.core.lines[i].coloredGeneration, qint64(generation + 1));
  }
  // The last line lies far below the first 2000 points, so it keeps an older generation although
  // the tokens are new. Colouring the whole document here would break this.
  EXPECT_LT(editor.core.lines.back().coloredGeneration, qint64(generation + 1));
}

TEST(EditorRelayout, ARetokenizeOverTakenByAnEditIsDropped) {
  vorel_test::FakeTimers timers;
  Editor editor(QStringLiteral("Some *strong* text.\n\n").repeated(1200));
  editor.edit(TextRange{7, 0}, QStringLiteral("x"));
  ASSERT_EQ(editor.core.lastEditPath, QStringLiteral("incr-local"));
  const quint64 generation = editor.core.colorGeneration;
  timers.advance(250);                                  // the tokeniser starts on the first text
  editor.edit(TextRange{0, 0}, QStringLiteral("#"));  // and the text moves on
  finishRetokenize(editor.core);
  // The finished result belongs to the text before the second edit, and its token offsets would be
  // wrong for the new one. The unchanged generation shows that it was dropped, and the second edit
  // has its own run pending.
  EXPECT_EQ(editor.core.colorGeneration, generation);
  EXPECT_TRUE(editor.core.retokenizePending());
  timers.advance(250);
  finishRetokenize(editor.core);
  EXPECT_EQ(editor.core.colorGeneration, generation + 1);
  EXPECT_EQ(editor.core.cachedTokens, RunelBridge::highlightTokens(editor.core.presentedDocument->nativeText()));
  // An ordinary edit tokenises at once and drops the pending run.
  editor.edit(TextRange{0, editor.core.presentedDocument->storage().length()}, QStringLiteral("short"));
  EXPECT_FALSE(editor.core.retokenizePending());
}

TEST(EditorRelayout, UndoingARunPushesTheTextOnce) {
  // The braces matter: with round brackets this line would declare a function instead of an
  // editor.
  Editor editor{QString()};
  int pushes = 0;
  editor.core.onTextChange = [&](const QString&) { ++pushes; };
  // Each edit starts from the selection the previous one left, so the fifty characters form one
  // typing run.
  for (int i = 0; i < 50; ++i) editor.edit(editor.core.selection, QStringLiteral("a"));
  EXPECT_EQ(pushes, 50);  // at once after each ordinary edit
  pushes = 0;
  editor.core.undo();
  // Undo puts off its push until the event loop runs, so however many steps it takes back, the
  // listener hears of the final text once.
  EXPECT_EQ(pushes, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(pushes, 1);
  editor.expectLikeFull();
}

}  // namespace editor_relayout_test
