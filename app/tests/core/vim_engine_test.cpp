// The Vim layer without a window: the parser as a table of key sequences, and the commands on an
// editor core as a table of text, keys, result and register. Texts show the caret as "|" and a
// selection as "‹…›"; keys are characters, with <Esc>, <C-r>, <C-d> and <C-u>.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <memory>
#include <optional>

#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/editor/services/vim/vim_engine.h"
#include "core/editor/services/vim/vim_motions.h"
#include "core/workspace/open_document.h"
#include "core/workspace/undo_manager.h"
#include "row_typesetter.h"

namespace vim_engine_test {

// Splits a test's key text into keys. Both marker forms are five units long, so each moves i on by
// 5. A "<" that starts neither falls through to a plain key, which is how "<<" and "3>>" can be
// written as they are.
QList<VimKey> keysOf(const QString& spec) {
  QList<VimKey> keys;
  for (qsizetype i = 0; i < spec.size();) {
    if (spec.mid(i, 5) == QLatin1String("<Esc>")) {
      keys.append(VimKey::escape());
      i += 5;
    } else if (spec.mid(i, 3) == QLatin1String("<C-") && i + 5 <= spec.size()) {
      // The length check before this keeps i + 3 inside the text; mid() needs no such check, as it
      // returns a shorter string near the end.
      keys.append(VimKey::ctrl(spec.at(i + 3)));
      i += 5;
    } else {
      // An emoji is two UTF-16 units but one key press, so a high surrogate takes the unit after
      // it along.
      const qsizetype width = spec.at(i).isHighSurrogate() ? 2 : 1;
      keys.append(VimKey::char_(spec.mid(i, width)));
      i += width;
    }
  }
  return keys;
}

// Text for failure messages only; the tests compare the motions themselves. Kinds print as enum
// numbers, and the line or character is added just for the two kinds that print one here.
QString describe(const VimMotion& m) {
  QString s = QString::number(int(m.kind));
  if (m.kind == VimMotion::Kind::goToLine) s += QStringLiteral("(line %1)").arg(m.line);
  if (m.kind == VimMotion::Kind::findChar) s += QStringLiteral("(%1 %2)").arg(m.character).arg(int(m.find));
  return s;
}

// Puts the fields of each command in one line, so that a failed parser case shows which of them
// differs. An empty list gives an empty string.
QString describe(const QList<VimCommand>& commands) {
  QStringList parts;
  for (const VimCommand& c : commands)
    parts << QStringLiteral("kind %1 motion %2 count %3 op %4 target %5/%6/%7/%8 point %9 flag %10 char %11")
                 .arg(int(c.kind))
                 .arg(describe(c.motion))
                 .arg(c.count)
                 .arg(int(c.op))
                 .arg(int(c.target.kind))
                 .arg(describe(c.target.motion))
                 .arg(c.target.count)
                 .arg(c.target.around)
                 .arg(int(c.point))
                 .arg(c.flag)
                 .arg(c.character);
  return parts.join(QStringLiteral("; "));
}

// Runs `keys` through the parser from the start state; the commands are those of the last key.
VimTransition parse(const QString& keys) {
  // The state is carried from key to key while the command list is replaced each time. After "vx"
  // only the delete is left, not the enterVisual of the "v", and after "ix" the list is empty.
  VimTransition t{VimState{}, {}};
  for (const VimKey& key : keysOf(keys)) t = VimEngine::transition(t.state, key);
  return t;
}

using M = VimMotion::Kind;
// The count goes into the target, not beside the operator: "2d3w" is expected as
// deleteMotion(M::wordForward, 6), the product of 2 and 3.
VimCommand deleteMotion(M kind, int64_t n) {
  return VimCommand::operate(VimOperator::delete_, VimTarget::ofMotion(VimMotion::of(kind), n));
}

// Checks the parser alone, with no text or editor behind it. Counts end up in different places:
// "3G" carries its number both as the line and as the count, "3gg" only as the line with count 1,
// and "3ra" drops it. Sequences that make no sense, such as "dc" or "dix", must end with no
// command.
TEST(VimParser, TurnsKeySequencesIntoCommandsAndStates) {
  // Shared by the rows where a visual key deletes: "Vx" yields it alone, "vp" yields it followed
  // by a paste before the caret.
  const VimCommand selectionDelete = VimCommand::operate(VimOperator::delete_, VimTarget::selection());
  struct Case {
    const char* keys;
    // What the last key alone produces; empty when that key cancels, is ignored or is plain typing
    // in insert mode.
    QList<VimCommand> commands;
    VimMode mode;
  } cases[] = {
      {"3dw", {deleteMotion(M::wordForward, 3)}, VimMode::normal()},
      {"d3w", {deleteMotion(M::wordForward, 3)}, VimMode::normal()},
      {"2d3w", {deleteMotion(M::wordForward, 6)}, VimMode::normal()},
      {"10x", {VimCommand::deleteChars(10, false)}, VimMode::normal()},
      {"3X", {VimCommand::deleteChars(3, true)}, VimMode::normal()},
      {"0", {VimCommand::move(VimMotion::of(M::lineStart), 1)}, VimMode::normal()},
      {"3G", {VimCommand::move(VimMotion::goToLine(3), 3)}, VimMode::normal()},
      {"G", {VimCommand::move(VimMotion::of(M::docEnd), 1)}, VimMode::normal()},
      {"3gg", {VimCommand::move(VimMotion::goToLine(3), 1)}, VimMode::normal()},
      {"gg", {VimCommand::move(VimMotion::of(M::docStart), 1)}, VimMode::normal()},
      {"dc", {}, VimMode::normal()},
      {"d<Esc>", {}, VimMode::normal()},
      {"cw", {VimCommand::operate(VimOperator::change, VimTarget::ofMotion(VimMotion::of(M::wordForward), 1))}, VimMode::insert()},
      {"dd", {VimCommand::operate(VimOperator::delete_, VimTarget::line(1))}, VimMode::normal()},
      {"3yy", {VimCommand::operate(VimOperator::yank, VimTarget::line(3))}, VimMode::normal()},
      {"dj", {deleteMotion(M::down, 1)}, VimMode::normal()},
      {"d2fx", {VimCommand::operate(VimOperator::delete_, VimTarget::ofMotion(VimMotion::findChar(QStringLiteral("x"), VimFindKind::forward), 2))}, VimMode::normal()},
      {"Tx", {VimCommand::move(VimMotion::findChar(QStringLiteral("x"), VimFindKind::backwardTill), 1)}, VimMode::normal()},
      {"diw", {VimCommand::operate(VimOperator::delete_, VimTarget::textObject(false))}, VimMode::normal()},
      {"yaw", {VimCommand::operate(VimOperator::yank, VimTarget::textObject(true))}, VimMode::normal()},
      {"dix", {}, VimMode::normal()},
      {"3>>", {VimCommand::indentLines(false, 3)}, VimMode::normal()},
      {"<>", {}, VimMode::normal()},
      {"3ra", {VimCommand::replaceChar(QStringLiteral("a"))}, VimMode::normal()},
      {"C", {VimCommand::operate(VimOperator::change, VimTarget::ofMotion(VimMotion::of(M::lineEnd), 1))}, VimMode::insert()},
      {"2S", {VimCommand::operate(VimOperator::change, VimTarget::line(2))}, VimMode::insert()},
      {"3s", {VimCommand::substitute(3)}, VimMode::insert()},
      {"2P", {VimCommand::paste(true, 2)}, VimMode::normal()},
      {"<C-r>", {VimCommand::of(VimCommand::Kind::redo)}, VimMode::normal()},
      {"2<C-d>", {VimCommand::move(VimMotion::of(M::halfPageDown), 2)}, VimMode::normal()},
      {"d<C-r>", {}, VimMode::normal()},
      {"o", {VimCommand::enterInsert(VimInsertPoint::lineBelow)}, VimMode::insert()},
      {"i", {VimCommand::enterInsert(VimInsertPoint::here)}, VimMode::insert()},
      {"ix", {}, VimMode::insert()},
      {"ix<Esc>", {VimCommand::of(VimCommand::Kind::escapeInsert)}, VimMode::normal()},
      // Visual mode.
      {"v<C-r>", {}, VimMode::visual(false)},
      {"vV", {VimCommand::enterVisual(true)}, VimMode::visual(true)},
      {"Vv", {VimCommand::enterVisual(false)}, VimMode::visual(false)},
      {"vv", {VimCommand::of(VimCommand::Kind::leaveVisual)}, VimMode::normal()},
      {"v<Esc>", {VimCommand::of(VimCommand::Kind::leaveVisual)}, VimMode::normal()},
      {"Vx", {selectionDelete}, VimMode::normal()},
      {"vc", {VimCommand::operate(VimOperator::change, VimTarget::selection())}, VimMode::insert()},
      {"vp", {selectionDelete, VimCommand::paste(true, 1)}, VimMode::normal()},
      {"v3>", {VimCommand::indentLines(false, 1)}, VimMode::visual(false)},
      {"vo", {VimCommand::of(VimCommand::Kind::swapVisualEnds)}, VimMode::visual(false)},
      {"v2w", {VimCommand::move(VimMotion::of(M::wordForward), 2)}, VimMode::visual(false)},
      {"vJ", {VimCommand::of(VimCommand::Kind::joinLines)}, VimMode::visual(false)},
      // Counts are capped: a further digit is ignored and a product saturates.
      {"99999999999999999999x", {VimCommand::deleteChars(VimEngine::maxCount, false)}, VimMode::normal()},
      {"999999d999999w", {deleteMotion(M::wordForward, VimEngine::maxCount)}, VimMode::normal()},
  };
  for (const Case& c : cases) {
    // Names the key sequence in the failure output, since all rows share the same checks.
    SCOPED_TRACE(c.keys);
    const VimTransition t = parse(QString::fromUtf8(c.keys));
    EXPECT_EQ(t.commands, c.commands) << describe(t.commands).toStdString();
    EXPECT_EQ(t.state.mode, c.mode);
    // Compares the whole state, so a finished or cancelled sequence may leave no pending key,
    // count or operator count. A 3 left over from "3dw" would otherwise multiply the next command.
    EXPECT_EQ(t.state, (VimState{c.mode, {}, std::nullopt, std::nullopt}));
  }
}

// Looks at the state in the middle of a command, which the table above cannot show because its
// sequences all run to an end.
TEST(VimParser, KeepsCountsAndPendingKeysUntilTheCommand) {
  const VimTransition afterOperator = parse(QStringLiteral("3d"));
  EXPECT_EQ(afterOperator.state.pending.kind, VimPending::Kind::operatorPending);
  // The operator key moves the 3 out of count, which leaves count empty to collect a second
  // number, as in "2d3w".
  EXPECT_EQ(afterOperator.state.operatorCount, 3);
  EXPECT_EQ(afterOperator.state.count, std::nullopt);
  const VimTransition afterFind = parse(QStringLiteral("2t"));
  EXPECT_EQ(afterFind.state.pending.kind, VimPending::Kind::findChar);
  // Without an operator the number stays in count while the parser waits for the character to
  // find.
  EXPECT_EQ(afterFind.state.count, 2);
  EXPECT_TRUE(afterFind.commands.isEmpty());
  // A 0 after another digit extends the count, 2 * 10 + 0 = 20, while a lone "0" is the move to
  // the line start in the table above.
  EXPECT_EQ(parse(QStringLiteral("20")).state.count, 20);
}

// An editor core over a marked text, rows laid out one per line, with an engine on it.
struct VimEditor {
  // Members are destroyed in reverse order, so the typesetter outlives the core that is given its
  // address, and the core outlives the engine that points to it. Keep this order.
  vorel_test::RowTypesetter typesetter;
  std::unique_ptr<EditorCore> core;
  std::shared_ptr<OpenDocument> document;
  VimEngine engine;
  // Modes in the order the engine reported them; an entry without a value stands for the engine
  // being switched off.
  QList<std::optional<VimMode>> reportedModes;

  // Reads the marks out of the text, then builds document, core and engine around what is left.
  // "a‹bc›d" gives the text "abcd" with anchor 1 and head 3; a caret mark gives the same value for
  // both.
  explicit VimEditor(const QString& marked) {
    QString text = marked;
    qint64 anchor = text.indexOf(u'‹');
    qint64 head = anchor;
    if (anchor >= 0) {
      text.remove(anchor, 1);
      // Searched for after the opening mark is gone, so the index already fits the clean text and
      // needs no correction.
      head = text.indexOf(u'›');
      text.remove(head, 1);
    } else {
      // Text without a mark puts the caret at 0, because indexOf returns -1 then. Every "|" is
      // removed, so a test text cannot contain a bar of its own.
      anchor = head = std::max<qint64>(0, text.indexOf(u'|'));
      text.remove(u'|');
    }
    core = std::make_unique<EditorCore>(QString(), QStringLiteral("Mono@13.0"), 13);
    core->setTypesetter(&typesetter);
    core->setBoundsWidth(400);
    document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/a.rnl")), text, std::nullopt);
    core->presentDocument(document);
    // The selection is made before the engine is attached and enabled, so a test can start in
    // normal mode with text already selected.
    core->selectAndReveal(anchor, head);
    engine.textView = core.get();
    engine.onModeChange = [this](std::optional<VimMode> mode) { reportedModes.append(mode); };
    engine.setEnabled(true);
    // Forgets anything reported while the engine was being enabled, so the list holds only what a
    // test's own keys cause.
    reportedModes.clear();
  }
  // Runs before any member is destroyed, so the core lets go of the typesetter while both still
  // exist.
  ~VimEditor() { core->setTypesetter(nullptr); }

  // Sends keys to the engine alone and ignores its answer. A key the engine leaves to the view is
  // therefore lost: "ix" enters insert mode but puts no x in the text.
  void type(const QString& keys) {
    for (const VimKey& key : keysOf(keys))
      engine.handleKeyDown(VimEngine::KeyPress{key.kind == VimKey::Kind::escape, key});
  }
  // The reverse of the constructor's reading of marks, made on a copy of the document's text. It
  // shows the selected range but not which end is the head.
  QString marked() const {
    QString text = document->nativeText();
    const TextRange s = core->selection;
    if (s.length == 0) return text.insert(s.location, u'|');
    // The closing mark goes in first; inserting the opening one earlier would shift the end by
    // one.
    text.insert(s.location + s.length, u'›');
    return text.insert(s.location, u'‹');
  }
};

// Runs keys through parser, engine and editor core together, with a fresh editor for each row.
// Some results are easy to get wrong: "cw" takes the space after the word just as "dw" does, and
// "vll" on "abc" selects "ab", without the character after the caret, whereas "Vj" takes both
// lines whole.
TEST(VimExecution, EditsTheTextMovesTheCaretAndFillsTheRegister) {
  struct Case {
    const char* text;
    const char* keys;
    const char* result;
    // A row without a register proves that the keys filled none, since nearly all rows also start
    // with an empty one.
    std::optional<VimRegister> reg;  // the register afterwards; none: empty
    VimMode mode = VimMode::normal();
    // Lets a row paste without yanking first: "3p" with "ab" on "|xy" puts "ababab" after the x
    // and leaves the caret on the last pasted character, "xababa|by".
    std::optional<VimRegister> before = std::nullopt;  // the register to start with
  };
  // Text taken as characters, which pastes inside a line.
  auto chars = [](const char* t) { return std::optional(VimRegister{QString::fromUtf8(t), false}); };
  // Text taken as whole lines, which pastes as lines of its own. It ends in a newline even when
  // the document's last line has none, so "dd" on "abc" stores "abc\n".
  auto lines = [](const char* t) { return std::optional(VimRegister{QString::fromUtf8(t), true}); };
  const Case cases[] = {
      {"|abc def", "dw", "|def", chars("abc ")},
      {"|abc def", "de", "| def", chars("abc")},
      {"|abc def", "cw", "|def", chars("abc "), VimMode::insert()},
      {"abc |def", "db", "|def", chars("abc ")},
      {"abc |def", "yb", "|abc def", chars("abc ")},
      {"abc |def", "yw", "abc |def", chars("def")},
      {"|abc def ghi", "2dw", "|ghi", chars("abc def ")},
      {"|abc", "D", "|", chars("abc")},
      {"ab|c\nd", "x", "a|b\nd", chars("c")},
      {"a\n|\nb", "x", "a\n|\nb", std::nullopt},
      {"a|bc", "X", "|bc", chars("a")},
      {"ab|c", "s", "ab|", chars("c"), VimMode::insert()},
      {"a|😀b", "x", "a|b", chars("😀")},
      {"|e\u0301x", "x", "|x", chars("e\u0301")},
      {"a|😀b", "l", "a😀|b", std::nullopt},
      {"|😀 ab", "e", "😀 a|b", std::nullopt},
      {"a|b", "rx", "a|x", std::nullopt},
      {"a|\nb", "$rx", "a|\nb", std::nullopt},
      {"a\n|b", "dd", "|a", lines("b\n")},
      {"|abc", "dd", "|", lines("abc\n")},
      {"|a\n  b\nc", "dd", "  |b\nc", lines("a\n")},
      {"    f|oo\nx", "cc", "    |\nx", lines("    foo\n"), VimMode::insert()},
      {"|a\nb", "yyp", "a\n|a\nb", lines("a\n")},
      {"a\n|b", "yyp", "a\nb\n|b", lines("b\n")},
      {"a\n|b", "yyP", "a\n|b\nb", lines("b\n")},
      {"|xy", "3p", "xababa|by", chars("ab"), VimMode::normal(), chars("ab")},
      {"f|oo   bar", "diw", "|   bar", chars("foo")},
      {"f|oo   bar", "daw", "|bar", chars("foo   ")},
      {"foo  b|ar", "daw", "foo|", chars("  bar")},
      {"|ab\ncd", "Vyp", "ab\n|ab\ncd", lines("ab\n")},
      {"|abc d", "vlllp", "|X d", chars("abc"), VimMode::normal(), chars("X")},
      {"|abc d", "vlllp", "| d", chars("abc")},
      {"|foo", ">>", "  |foo", std::nullopt},
      {"  |foo", "<<", "|foo", std::nullopt},
      {"|a\nb\nc\nd", "3>>", "  |a\n  b\n  c\nd", std::nullopt},
      {"|a\n   b", "J", "a| b", std::nullopt},
      {"a\n|b", "J", "a\n|b", std::nullopt},
      {"|abc", "fx", "|abc", std::nullopt},
      {"|ax", "tx", "|ax", std::nullopt},
      {"|abxcx", "2fx", "abxc|x", std::nullopt},
      {"|abxcx", "dtx", "|xcx", chars("ab")},
      {"|a\nb\n", "G", "a\nb\n|", std::nullopt},
      {"a\nb\n|c", "gg", "|a\nb\nc", std::nullopt},
      {"|a\n b\nc", "2G", "a\n |b\nc", std::nullopt},
      {"|a\nb\nc", "dj", "|c", lines("a\nb\n")},
      {"a\n|b\nc", "dk", "|c", lines("a\nb\n")},
      {"a\nb\n|c", "yk", "a\n|b\nc", lines("b\nc\n")},
      {"|a\nb\nc", "Vj", "‹a\nb\n›c", std::nullopt, VimMode::visual(true)},
      {"|a\nb\nc", "Vjk", "‹a\n›b\nc", std::nullopt, VimMode::visual(true)},
      {"a\nb\n|c", "Vk", "a\n‹b\nc›", std::nullopt, VimMode::visual(true)},
      {"|abc", "vll", "‹ab›c", std::nullopt, VimMode::visual(false)},
      {"|abc", "vlld", "|c", chars("ab")},
      {"|a\nb\nc", "Vjd", "|c", lines("a\nb\n")},
      {"|ab", "o", "ab\n|", std::nullopt, VimMode::insert()},
      {"  |ab", "O", "  |\n  ab", std::nullopt, VimMode::insert()},
      {"a|b", "a", "ab|", std::nullopt, VimMode::insert()},
      {"  a|b", "I", "  |ab", std::nullopt, VimMode::insert()},
      {"|ab", "A<Esc>", "a|b", std::nullopt},
      // Counts that reach past the text stop where it ends.
      {"|a\nb\nc\nd\ne\nf\ng\nh\ni\nj", "999999dd", "|", lines("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n")},
      {"|ab cd", "999999w", "ab cd|", std::nullopt},
      {"|ab", "999999x", "|", chars("ab")},
  };
  for (const Case& c : cases) {
    const QString start = QString::fromUtf8(c.text);
    SCOPED_TRACE(QStringLiteral("%1 / %2").arg(start, QString::fromUtf8(c.keys)).toStdString());
    VimEditor e(start);
    // Has to come before the keys, and also clears nothing by accident: without a starting
    // register it sets the empty one.
    e.engine.register_ = c.before;
    e.type(QString::fromUtf8(c.keys));
    // Compared as UTF-8, the encoding of the table's strings, so a failure prints both texts
    // readably.
    EXPECT_EQ(e.marked().toStdString(), c.result);
    EXPECT_EQ(e.engine.register_, c.reg);
    EXPECT_EQ(e.engine.state.mode, c.mode);
    // One undo step takes back whatever the keys changed.
    e.type(QStringLiteral("<Esc>u"));
    // The Escape typed before the "u" is needed by rows that end in insert or visual mode, where
    // "u" would not be the undo command. The text must then equal the starting text without its
    // marks.
    QString original = start;
    EXPECT_EQ(e.document->nativeText(), original.remove(u'|').remove(u'‹').remove(u'›'));
  }
}

// Seven keys give six reports, because the "x" typed in insert mode changes no mode. Going from
// "v" to "V" counts as a change although both are visual.
TEST(VimExecution, ReportsEveryModeChangeIncludingBetweenTheVisualKinds) {
  VimEditor e(QStringLiteral("|ab\ncd"));
  e.type(QStringLiteral("vVv<Esc>ix<Esc>"));
  const QList<std::optional<VimMode>> expected{VimMode::visual(false), VimMode::visual(true), VimMode::visual(false),
                                               VimMode::normal(), VimMode::insert(), VimMode::normal()};
  EXPECT_EQ(e.reportedModes, expected);
  // Switching off reports an empty mode, and from then on keys are refused so that the view can
  // handle them as usual.
  e.engine.setEnabled(false);
  EXPECT_EQ(e.reportedModes.last(), std::nullopt);
  EXPECT_FALSE(e.engine.handleKeyDown(VimEngine::KeyPress{false, VimKey::char_(QStringLiteral("x"))}));
}

// With text selected but no "v" typed, an operator key acts on the selection at once instead of
// waiting for a motion. The selection is gone afterwards; "y" leaves the caret at its start.
TEST(VimExecution, ActsOnASelectionMadeOutsideVisualMode) {
  struct Case {
    const char* key;
    const char* result;
    VimMode mode;
  } cases[] = {
      {"d", "a|d", VimMode::normal()},
      {"y", "a|bcd", VimMode::normal()},
      {"c", "a|d", VimMode::insert()},
      {"s", "a|d", VimMode::insert()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    VimEditor e(QStringLiteral("a‹bc›d"));
    e.type(QString::fromUtf8(c.key));
    EXPECT_EQ(e.marked().toStdString(), c.result);
    // The same for all four keys: the selected text, stored as characters rather than lines.
    EXPECT_EQ(e.engine.register_, (VimRegister{QStringLiteral("bc"), false}));
    EXPECT_EQ(e.engine.state.mode, c.mode);
  }
}

// Each refused Escape must leave the engine in insert mode, since the next check starts from
// there. The keys are passed by hand because the answer of handleKeyDown is what matters here.
TEST(VimExecution, EscapeInInsertModeWaitsForMarkedTextAndThePopup) {
  VimEditor e(QStringLiteral("|ab"));
  e.type(QStringLiteral("i"));
  bool popup = true;
  // Captures the flag by reference, so changing popup below changes the engine's next answer.
  e.engine.isPopupShown = [&] { return popup; };
  const VimEngine::KeyPress escape{true, VimKey::escape()};
  EXPECT_FALSE(e.engine.handleKeyDown(escape));
  popup = false;
  e.core->markedTextRange = TextRange{0, 1};
  EXPECT_FALSE(e.engine.handleKeyDown(escape));
  // Location -1 with no length means no marked text; with the popup gone too, the engine takes the
  // Escape.
  e.core->markedTextRange = TextRange{-1, 0};
  EXPECT_TRUE(e.engine.handleKeyDown(escape));
  EXPECT_EQ(e.engine.state.mode, VimMode::normal());
  // Outside insert mode with the find bar shown, Escape is the view's unless an operator waits.
  e.engine.shouldDeferEscape = [] { return true; };
  // Refused in normal mode with nothing pending, so the key is left for the view.
  EXPECT_FALSE(e.engine.handleKeyDown(escape));
  e.type(QStringLiteral("d"));
  EXPECT_TRUE(e.engine.handleKeyDown(escape));
  // The waiting "d" is dropped along with everything else: the state is the one the engine starts
  // from.
  EXPECT_EQ(e.engine.state, VimState{});
}

// The matches of "ab" lie at 0, 4 and 8. Three are needed: with two, a search that wraps round
// would return to the first match in either direction, and an "N" going the wrong way would pass.
TEST(VimExecution, SearchKeysOpenTheFindBarAndFollowTheMatches) {
  VimEditor e(QStringLiteral("|ab xab yab"));
  int opened = 0;
  e.engine.onOpenFind = [&] { ++opened; };
  e.type(QStringLiteral("/"));
  EXPECT_EQ(opened, 1);
  // The query is set on the core directly, as "/" here does no more than call onOpenFind.
  e.core->setSearchQuery(QStringLiteral("ab"));
  e.type(QStringLiteral("n"));
  // Remembers wherever the first "n" lands, so the test does not depend on whether the match under
  // the caret is counted.
  const qint64 first = e.core->selection.location;
  e.type(QStringLiteral("n"));
  EXPECT_NE(e.core->selection.location, first);
  e.type(QStringLiteral("N"));
  EXPECT_EQ(e.core->selection.location, first);
}

// Random keys keep the editor's invariants and undo all the way back to the first text.
TEST(VimExecution, RandomKeysKeepTheSelectionInsideAndUndoRestoresTheText) {
  // Mixes the cases where a position can go wrong: a surrogate pair, a combining accent, both
  // kinds of line ending, an empty line and a final newline.
  const QString first = QStringLiteral("alpha beta\n  gamma 😀 e\u0301\r\n\ndelta x y\n");
  VimEditor e(QLatin1Char('|') + first);
  const QString alphabet = QStringLiteral("hjklwbe0^$GgfFtTdcyiaxXsSrpPJuvVo<>n 1234.");
  // A fixed seed gives the same keys on each run, so a failure can be repeated.
  QRandomGenerator random(197);
  QString history;
  for (int i = 0; i < 100000; ++i) {
    // The three numbers past the alphabet stand for Escape, redo and typing a character.
    const int pick = int(random.bounded(alphabet.size() + 3));
    if (pick == alphabet.size()) {
      e.type(QStringLiteral("<Esc>"));
      history += QStringLiteral("<Esc>");
    } else if (pick == alphabet.size() + 1) {
      e.type(QStringLiteral("<C-r>"));
      history += QStringLiteral("<C-r>");
    } else if (pick == alphabet.size() + 2) {
      // Recorded even when nothing is typed because the engine is not in insert mode.
      history += QStringLiteral("<q>");
      // Typing in insert mode goes to the editor, not the engine.
      if (e.engine.state.mode.kind == VimMode::Kind::insert) EditorActions::insertText(*e.core, QStringLiteral("q"));
    } else {
      // A single character is never read as a marker, so "<" arrives here as the plain key.
      e.type(QString(alphabet.at(pick)));
      history += alphabet.at(pick);
    }
    const QString& text = e.document->nativeText();
    const TextRange s = e.core->selection;
    ASSERT_GE(s.location, 0);
    // On failure, shows the last 60 characters of the key history and the text with its newlines
    // as "~", enough to see what led there.
    ASSERT_LE(s.location + s.length, text.size()) << history.right(60).toStdString() << " | " << QString(text).replace(QLatin1Char('\n'), QLatin1Char('~')).toStdString() << " a" << e.core->selectionAnchor << " h" << e.core->selectionHead << " mode " << int(e.engine.state.mode.kind);
    for (const qint64 end : {s.location, s.location + s.length})
      ASSERT_EQ(VimMotions::clusterStart(text, end), end) << i;
  }
  e.type(QStringLiteral("<Esc>"));
  // Ends the open run of typed characters, so that it too is a step the loop below can undo.
  e.core->closeTypingUndoGroup();
  UndoManager& undo = e.document->undoManager();
  while (undo.canUndo()) undo.undo();
  EXPECT_EQ(e.document->nativeText(), first);
}

}  // namespace vim_engine_test
