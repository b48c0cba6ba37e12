// The typing rules, the editing commands and the formatting actions on an EditorCore without a
// window. Texts are written with the caret as "|" and a selection as "‹…›"; the syntactic mode
// the rules ask the bridge for is faked.
#include <gtest/gtest.h>

#include <QTextBoundaryFinder>
#include <functional>
#include <memory>
#include <vector>

#include "core/compile/bridge_api.h"
#include "core/editor/editing_commands.h"
#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/editor/format_actions.h"
#include "core/editor/input_client.h"
#include "core/editor/typing_rules.h"
#include "core/shell/keys.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"

namespace editing_rules_test {

// These three characters are markup in the test texts. In a row without a selection, every bar is
// taken out of the text, so such a row cannot contain a literal one.
constexpr QChar caretMark = u'|';
constexpr QChar selectionStart = u'‹';
constexpr QChar selectionEnd = u'›';

// The code every cursor-mode question is answered with.
quint32 fakeMode = 0;
// Counts the calls of answerMode since the last FakeModes was built, so a test can tell which
// typed characters ask for the mode at all.
int modeQuestions = 0;
uint32_t answerMode(const char*, uint32_t) noexcept {
  ++modeQuestions;
  return fakeMode;
}

// Answers the cursor-mode question with a fixed code for as long as it lives and leaves the rest
// of the real bridge in place. The installed pointer refers to the member api, so the object must
// stay alive while the core is used. Mode and counter are globals, because the bridge function is
// a plain function pointer without state.
struct FakeModes {
  explicit FakeModes(quint32 code) {
    fakeMode = code;
    modeQuestions = 0;
    api = BridgeApi::real();
    api.cursorMode = &answerMode;
    previous = BridgeApi::install(&api);
  }
  // Puts back the bridge that was installed before, so one test's mode does not leak into the
  // next.
  ~FakeModes() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

// A core over `marked` with its caret or selection.
std::unique_ptr<EditorCore> makeCore(const QString& marked) {
  QString text = marked;
  // The opening mark is removed first, so the index found for the closing mark already counts in
  // the final text: "‹ab›" gives anchor 0 and head 2.
  qint64 anchor = text.indexOf(selectionStart);
  qint64 head = anchor;
  if (anchor >= 0) {
    text.remove(anchor, 1);
    head = text.indexOf(selectionEnd);
    text.remove(head, 1);
  } else {
    // With neither mark in the text, indexOf gives -1 and the caret falls back to 0. The test with
    // 100,000 lines relies on this.
    anchor = head = std::max<qint64>(0, text.indexOf(caretMark));
    text.remove(caretMark);
  }
  auto core = std::make_unique<EditorCore>(text, QStringLiteral("Mono@13.0"), 13);
  core->setBoundsWidth(400);
  // Anchor, head and range are set together because the core keeps them as separate fields. The
  // head is found behind the anchor in these texts, so the length is not negative.
  core->selectionAnchor = anchor;
  core->selectionHead = head;
  core->selection = TextRange{anchor, head - anchor};
  return core;
}

// The reverse of makeCore, for comparing text and selection as one string. It shows only the
// range, so a selection whose head comes before its anchor looks the same as a forward one.
QString marked(const EditorCore& core) {
  QString text = core.presentedDocument->nativeText();
  const TextRange s = core.selection;
  if (s.length == 0) return text.insert(s.location, caretMark);
  // The end mark goes in first. Inserting the start mark first would shift the end by one.
  text.insert(s.location + s.length, selectionEnd);
  return text.insert(s.location, selectionStart);
}

// One step of a row: typed text, or a key in angle brackets.
void run(EditorCore& core, const QString& step) {
  using S = EditorSelector;
  // A step has to match a key exactly. Anything else, a misspelt key such as "<rett>" included, is
  // typed as literal text, and the row then fails on its expected text.
  static const QHash<QString, S> keys = {
      {"<ret>", S::insertNewline}, {"<bs>", S::deleteBackward}, {"<del>", S::deleteForward},
      {"<wbs>", S::deleteWordBackward}, {"<lbs>", S::deleteToBeginningOfLine}, {"<kill>", S::deleteToEndOfParagraph},
      {"<yank>", S::yank}, {"<transpose>", S::transpose}, {"<dup>", S::duplicateLines},
      {"<up>", S::moveLinesUp}, {"<down>", S::moveLinesDown}, {"<comment>", S::toggleLineComment},
      {"<bold>", S::toggleBold}, {"<italic>", S::toggleItalic}, {"<underline>", S::underline},
      {"<feed>", S::insertNewlineIgnoringFieldEditor},
  };
  if (const auto key = keys.find(step); key != keys.end()) {
    EditorActions::perform(core, *key);
    return;
  }
  // The whole step goes in with a single call, so characters that should arrive one by one need a
  // step each.
  EditorActions::insertText(core, step);
}

// One row of the typing table. The last three fields have defaults, so most rows stop after the
// expected text. With immediate false the closer of a typed opener is owed and settled by what is
// typed next. The mode is the code given to the rules when they ask.
struct Case {
  const char* name;
  QString start;
  std::vector<QString> steps;
  QString expected;
  bool immediate = true;
  quint32 mode = 0;
  bool plainText = false;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, which resets the mode before the first step can ask for it.
    FakeModes modes(c.mode);
    auto core = makeCore(c.start);
    // Both settings have to be in place before the first step, as they decide what an opener or
    // Return does.
    core->bracketMatchingImmediate = c.immediate;
    core->setPlainText(c.plainText);
    for (const QString& step : c.steps) run(*core, step);
    EXPECT_EQ(marked(*core), c.expected);
  }
}

// True if half of a surrogate pair stands alone, either a high half without a low one behind it or
// a low half without a high one before it. Both text ends count as having no neighbour.
bool hasUnpairedSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())) return true;
    if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return true;
  }
  return false;
}


TEST(TypingRules, PairsWrapsReturnsAndDeletions) {
  // One character for the user but two UTF-16 units in the text, so a rule that steps by single
  // units would cut it in half.
  const QString emoji = QStringLiteral("😀");
  // Each row starts from a fresh core. With the closer owed, "(" and then "x" give "(x|)", while
  // "(" and then "." give "(.|" and the closer is forgotten. Return between braces indented by
  // four puts the caret line at six and the closing brace back at four. Codes 2 and 4 stop
  // emphasis from pairing or wrapping, and the unknown code 9 behaves like 0.
  check({
      {"an opener closes at once", "|", {"("}, "(|)"},
      {"its closer is typed over", "|", {"(", ")"}, "()|"},
      {"after typing, a letter brings the closer", "|", {"(", "x"}, "(x|)", false},
      {"after typing, punctuation drops it", "|", {"(", "."}, "(.|", false},
      {"after typing, the closer itself", "|", {"(", ")"}, "()|", false},
      {"a space inside empty maths, at once", "|", {"$", " "}, "$ | $"},
      {"a space inside empty maths, after typing", "|", {"$", " "}, "$ | $", false},
      {"emphasis after a letter does not close", "a|", {"*"}, "a*|"},
      {"emphasis in maths neither closes", "x|", {" ", "*"}, "x *|", true, 2},
      {"nor wraps in a string inside maths", "‹word›", {"*"}, "*|", true, 4},
      {"a selection is wrapped in markup", "‹word›", {"*"}, "*‹word›*"},
      {"codes past the known ones are markup", "‹w›", {"_"}, "_‹w›_", true, 9},
      {"an emoji is typed plainly", "a|b", {emoji}, "a" + emoji + "|b"},
      {"Return opens a block between braces", "    {|}", {"<ret>"}, "    {\n      |\n    }"},
      {"Return after an owed closer opens it too", "|", {"[", "<ret>"}, "[\n  |\n]", false},
      {"Return continues a list item", "  - item|", {"<ret>"}, "  - item\n  - |"},
      {"Return on an empty item ends the list", "a\n  - |", {"<ret>"}, "a\n|"},
      {"Return before the marker keeps the indent", "  |- item", {"<ret>"}, "  \n  |- item"},
      {"no space after the marker is no item", "-x|", {"<ret>"}, "-x\n|"},
      {"Backspace removes an empty pair", "(|)", {"<bs>"}, "|"},
      {"Backspace in spaced empty maths", "$ | $", {"<bs>"}, "$|$"},
      {"Backspace joins an empty block", "(\n  |\n)", {"<bs>"}, "(|)"},
      {"Forward delete in an empty pair", "[|]", {"<del>"}, "|"},
      {"word deletion takes a punctuation run", "a.,;|", {"<wbs>"}, "a|"},
      {"and blanks before a word", "x foo  |", {"<wbs>"}, "x |"},
      {"and an emoji", "x" + emoji + "|", {"<wbs>"}, "x|"},
      {"Backspace takes a letter with its mark", "ae\u0301|", {"<bs>"}, "a|"},
      {"Backspace takes an emoji whole", "a" + emoji + "|", {"<bs>"}, "a|"},
      {"Ctrl+Backspace to the line start", "a\nbc|d", {"<lbs>"}, "a\n|d"},
      {"Ctrl+Backspace at a line start does nothing", "a\n|b", {"<lbs>"}, "a\n|b"},
      {"plain text: no pair", "|", {"("}, "(|", true, 0, true},
      {"plain text: Return keeps only the indent", "  - a|", {"<ret>"}, "  - a\n  |", true, 0, true},
  });
}

// Asking goes through the bridge, so only characters that need the answer should cost a call.
TEST(TypingRules, OnlyEmphasisAsksForTheMode) {
  FakeModes modes(0);
  auto core = makeCore("|");
  for (const char* typed : {"a", "(", "$", "\"", "*", "b", "_"}) EditorActions::insertText(*core, typed);
  // Of the seven typed characters only "*" and "_" ask, once each.
  EXPECT_EQ(modeQuestions, 2);
}

// A cluster may span several units. The text holds seven after the x: two for each emoji and two
// for the letter with its combining accent. Three deletions therefore have to remove seven units.
TEST(TypingRules, ClusterDeletionsLeaveNoHalfPairAndJoinOneUndoStep) {
  FakeModes modes(0);
  vorel_test::FakeTimers time;
  auto core = makeCore(QStringLiteral("x😀e\u0301😀|"));
  for (int i = 0; i < 3; ++i) {
    EditorActions::perform(*core, EditorSelector::deleteBackward);
    // Checked after each deletion, since a half pair left by one step could be removed by the next
    // and go unseen at the end.
    EXPECT_FALSE(hasUnpairedSurrogate(core->presentedDocument->nativeText()));
  }
  EXPECT_EQ(marked(*core), "x|");
  // One undo brings back all three clusters. Fake time stands still here, so no pause can split
  // the run.
  core->undo();
  EXPECT_EQ(core->presentedDocument->nativeText(), QStringLiteral("x😀e\u0301😀"));
}

TEST(EditingCommands, TextSelectionKillBufferAndOneUndoStepEach) {
  struct Command {
    const char* name;
    QString start;
    QString step;
    QString expected;
    QString killBefore = {};
    // Left null, this means the kill buffer must still hold killBefore. Rows for commands that do
    // not kill thus also check that the buffer is untouched.
    QString killAfter = {};
  };
  const QString emoji = QStringLiteral("😀");
  // The expected text carries the selection, so each row also fixes where the caret lands. For
  // "o|ne" moved down onto a last line without a line feed, the line feed changes places with the
  // line and the text does not grow. Toggling a comment off takes "// " as three characters but
  // "//" alone as two.
  const std::vector<Command> cases = {
      {"a kill takes the rest of the line", "a|bc\nd", "<kill>", "a|\nd", {}, "bc"},
      {"a kill at a line's end joins the lines", "ab|\ncd", "<kill>", "ab|cd", "old", "\n"},
      {"a kill at the text's end keeps the old kill", "ab|", "<kill>", "ab|", "old", "old"},
      {"yank inserts the kill", "x|y", "<yank>", "xkk|y", "kk", "kk"},
      {"transpose inside a line", "ab|c", "<transpose>", "acb|"},
      {"transpose at a line's end", "abc|", "<transpose>", "acb|"},
      {"transpose moves an emoji whole", "a" + emoji + "|", "<transpose>", emoji + "a|"},
      {"transpose never crosses a line feed", "a\n|b", "<transpose>", "a\n|b"},
      {"a bare line feed keeps no indent", "  - a|", "<feed>", "  - a\n|"},
      {"Ctrl+D on a last line adds a line feed", "a\n‹last›", "<dup>", "a\nlast\n‹last›"},
      {"Ctrl+D copies the lines below", "‹a\nb›\nc", "<dup>", "a\nb\n‹a\nb›\nc"},
      {"the last line moves up without a new line feed", "one\ntw|o", "<up>", "tw|o\none"},
      {"the first line moves down", "o|ne\ntwo\n", "<down>", "two\no|ne\n"},
      {"down onto the last line", "o|ne\ntwo", "<down>", "two\no|ne"},
      {"the first line does not move up", "o|ne\ntwo", "<up>", "o|ne\ntwo"},
      {"the last line does not move down", "one\ntw|o", "<down>", "one\ntw|o"},
      {"an indented comment is no comment", "  //x|", "<comment>", "//   //x|"},
      {"comments lose three or two characters", "‹// a\n//b›", "<comment>", "‹a\nb›"},
      {"blank lines stay beside content", "‹a\n\nb›", "<comment>", "‹// a\n\n// b›"},
      {"only blank lines are all commented", "‹ \n›", "<comment>", "‹//  ›\n"},
      {"the caret inside the marker goes to the line start", "/|/ a", "<comment>", "|a"},
      {"a selection ending at a line start leaves that line", "‹a\n›b", "<comment>", "‹// a›\nb"},
      {"a CR LF stays whole in the block's selection", "‹a\r\nb›\r\nc", "<comment>", "‹// a\r\n// b›\r\nc"},
  };
  FakeModes modes(0);
  for (const Command& c : cases) {
    SCOPED_TRACE(c.name);
    auto core = makeCore(c.start);
    const QString first = core->presentedDocument->nativeText();
    core->killBuffer = c.killBefore;
    run(*core, c.step);
    EXPECT_EQ(marked(*core), c.expected);
    EXPECT_EQ(core->killBuffer, c.killAfter.isNull() ? c.killBefore : c.killAfter);
    // A row that changes nothing adds no undo step of its own, so there is nothing to take back.
    if (core->presentedDocument->nativeText() == first) continue;
    core->undo();
    // A single undo has to restore the whole text, even for commands that touch several places,
    // such as a comment over two lines.
    EXPECT_EQ(core->presentedDocument->nativeText(), first);
  }
}

// The first kill takes "ab". The second stands at the line's end, takes the line feed and replaces
// the buffer instead of adding to it, so two yanks insert two line feeds before "cd".
TEST(EditingCommands, TwoKillsLeaveTheSecondForYank) {
  auto core = makeCore("|ab\ncd");
  run(*core, "<kill>");
  run(*core, "<kill>");
  EXPECT_EQ(core->killBuffer, QStringLiteral("\n"));
  run(*core, "<yank>");
  run(*core, "<yank>");
  EXPECT_EQ(marked(*core), "\n\n|cd");
}

TEST(EditingCommands, ACommentOverManyLinesAndAHugePasteAreOneUndoStepEach) {
  QString text;
  for (int i = 0; i < 100000; ++i) text += QStringLiteral("line\n");
  auto core = makeCore(text);
  EditorActions::perform(*core, EditorSelector::selectAll);
  // Taken after selecting everything, so that only the steps of the comment command are counted.
  const qsizetype steps = core->presentedDocument->undoManager().undoCount();
  run(*core, "<comment>");
  // The text ends in a line feed, so the selection ends at the start of an empty last line. That
  // line gets no marker and the count is exactly 100,000.
  EXPECT_EQ(core->presentedDocument->nativeText().count(QStringLiteral("// line")), 100000);
  EXPECT_EQ(core->presentedDocument->undoManager().undoCount(), steps + 1);
  core->undo();
  EXPECT_EQ(core->presentedDocument->nativeText(), text);

  const QString paste(10 * 1024 * 1024, QLatin1Char('p'));
  // The undo above brought the full selection back, so the paste replaces the entire text. This is
  // why the size below is that of the paste alone, plus two for the CR LF, which is kept as typed.
  EditorActions::paste(*core, paste + QStringLiteral("\r\n"));
  EXPECT_EQ(core->presentedDocument->nativeText().size(), paste.size() + 2);
  EXPECT_TRUE(core->presentedDocument->nativeText().endsWith(QStringLiteral("\r\n")));
  core->undo();
  EXPECT_EQ(core->presentedDocument->nativeText(), text);
}

// Maps key combinations to commands without a core. An empty optional means the combination is not
// an editor command: Ctrl with semicolon needs Shift to toggle a comment, and Meta with Up is left
// alone.
TEST(EditingCommands, TheirKeys) {
  using S = EditorSelector;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers meta = Qt::MetaModifier;
  const struct {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    std::optional<S> selector;
  } cases[] = {
      {ctrl, Qt::Key_D, S::duplicateLines},
      {Qt::AltModifier, Qt::Key_Up, S::moveLinesUp},
      {Qt::AltModifier, Qt::Key_Down, S::moveLinesDown},
      {ctrl, Qt::Key_B, S::toggleBold},
      {ctrl, Qt::Key_I, S::toggleItalic},
      {ctrl, Qt::Key_U, S::underline},
      {ctrl, Qt::Key_Slash, S::toggleLineComment},
      {ctrl, Qt::Key_Colon, S::toggleLineComment},
      {ctrl | shift, Qt::Key_Colon, S::toggleLineComment},
      {ctrl | shift, Qt::Key_Semicolon, S::toggleLineComment},
      {ctrl, Qt::Key_Equal, S::increaseFontSize},
      {ctrl | shift, Qt::Key_Plus, S::increaseFontSize},
      {ctrl | Qt::KeypadModifier, Qt::Key_Plus, S::increaseFontSize},
      {ctrl, Qt::Key_Minus, S::decreaseFontSize},
      {ctrl, Qt::Key_0, S::resetFontSize},
      {meta, Qt::Key_K, S::deleteToEndOfParagraph},
      {meta, Qt::Key_Y, S::yank},
      {meta, Qt::Key_T, S::transpose},
      {meta, Qt::Key_O, S::insertNewlineIgnoringFieldEditor},
      {meta, Qt::Key_L, S::centerSelectionInVisibleArea},
      {meta, Qt::Key_Up, std::nullopt},
      {ctrl, Qt::Key_Semicolon, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Keys::editorSelector(QKeyCombination(c.modifiers, c.key)), c.selector) << c.key << " " << int(c.modifiers);
}

// Steps are one point and stop at the ends instead of passing them. The size handed to the reset
// is held to the same limits, so 100 becomes 48.
TEST(EditingCommands, FontSizesStayWithinEightToFortyEight) {
  EXPECT_EQ(EditingCommands::increasedFontSize(48), 48);
  EXPECT_EQ(EditingCommands::increasedFontSize(13), 14);
  EXPECT_EQ(EditingCommands::decreasedFontSize(8), 8);
  EXPECT_EQ(EditingCommands::resetFontSize(100), 48);
}

// The expected selection matters as much as the text: after wrapping it still covers the same
// characters, so the same action can unwrap them again.
TEST(FormatActions, MarkupAroundTheSelectionAndAtLineStarts) {
  using A = EditorFormatAction;
  struct Format {
    const char* name;
    QString start;
    A action;
    QString expected;
  };
  // In the bullet row the selection ends at the start of "d", so that line gets no marker. The
  // other three lines gain two characters each, and the selection, 0 to 6 before, runs from 2 to
  // 12.
  const std::vector<Format> cases = {
      {"bold inside markers unwraps", "*‹x›*", A::bold, "‹x›"},
      {"bold over markers unwraps", "‹*x*›", A::bold, "‹x›"},
      {"bold over plain text wraps", "a ‹x› b", A::bold, "a *‹x›* b"},
      {"bold with nothing selected", "a|", A::bold, "a*|*"},
      {"and between two markers too", "*|*", A::bold, "**|**"},
      {"italic on a lone marker wraps it", "‹_›", A::italic, "_‹_›_"},
      {"underline with nothing selected", "|", A::underline, "#underline[|]"},
      {"maths around a selection", "‹a+b›", A::math, "$‹a+b›$"},
      {"a heading before a title", "Ti|tle", A::heading, "= Ti|tle"},
      {"one level deeper", "==x|", A::heading, "===x|"},
      {"an indented equals sign is no heading", "  =x|", A::heading, "=   =x|"},
      {"a heading on the empty text", "|", A::heading, "= |"},
      {"a bullet list over three lines", "‹a\nb\nc\n›d", A::bulletList, "- ‹a\n- b\n- c\n›d"},
      {"a numbered item", "x|", A::numberList, "+ x|"},
  };
  FakeModes modes(0);
  for (const Format& c : cases) {
    SCOPED_TRACE(c.name);
    auto core = makeCore(c.start);
    const QString first = core->presentedDocument->nativeText();
    FormatActions::applyFormat(*core, c.action);
    EXPECT_EQ(marked(*core), c.expected);
    // Wrapping inserts text at two places and a list at every line, yet one undo must remove it
    // all.
    core->undo();
    EXPECT_EQ(core->presentedDocument->nativeText(), first);
  }
}

TEST(FormatActions, TheButtonTableAndItsTags) {
  const auto buttons = FormatActions::formatButtons();
  // Stops the test here on a wrong size, as the lines below index into the table.
  ASSERT_EQ(buttons.size(), 7u);
  // A button's position equals the numeric value of its action, which lets the position serve as
  // the tag given to formatButtonTapped.
  for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(int(buttons[i].action), int(i));
  EXPECT_STREQ(buttons[3].symbol, "increase.quotelevel");
  EXPECT_TRUE(FormatActions::formatButtons(true).empty());
  auto core = makeCore("‹x›");
  // Tags run from 0 to 6. One outside that range is refused with false and leaves text and
  // selection alone.
  EXPECT_FALSE(FormatActions::formatButtonTapped(*core, 7));
  EXPECT_FALSE(FormatActions::formatButtonTapped(*core, -1));
  EXPECT_EQ(marked(*core), "‹x›");
  EXPECT_TRUE(FormatActions::formatButtonTapped(*core, 6));
  EXPECT_EQ(marked(*core), "$‹x›$");
}

// Marked text is the provisional text of an input method. Its range has to follow the document, or
// the next input would replace the wrong characters.
TEST(InputClient, MarkedTextFollowsEditsBeforeItAndGoesWithOnesInsideIt) {
  FakeModes modes(0);
  auto core = makeCore("x|");
  InputClient::setMarkedText(*core, QStringLiteral("ab"), std::nullopt);
  EXPECT_EQ(core->markedTextRange, (TextRange{1, 2}));
  // The heading puts two characters at the line start, before the marked text, so its range moves
  // from 1 to 3 and keeps its length.
  FormatActions::applyFormat(*core, EditorFormatAction::heading);
  EXPECT_EQ(core->markedTextRange, (TextRange{3, 2}));
  // Committed text replaces the marked "ab" instead of joining it, which leaves "= xZ".
  TypingRules::insertText(*core, QStringLiteral("Z"));
  EXPECT_EQ(marked(*core), "= xZ|");
  InputClient::setMarkedText(*core, QStringLiteral("cd"), std::nullopt);
  // The marked "cd" lies at 4 and 5, so this deletes its second character, and the mark is dropped
  // instead of shrinking.
  core->replaceCharacters(TextRange{5, 1}, QString());
  EXPECT_FALSE(InputClient::hasMarkedText(*core));
  // A range asked for inside a cluster takes the whole cluster.
  auto emoji = makeCore(QStringLiteral("a😀b|"));
  // The emoji covers units 1 and 2, so an empty range at 2 widens to both. In the next check, a
  // start past the end and a negative length become an empty range at the end, 4.
  EXPECT_EQ(InputClient::clampedRange(*emoji, TextRange{2, 0}), (TextRange{1, 2}));
  EXPECT_EQ(InputClient::clampedRange(*emoji, TextRange{9, -3}), (TextRange{4, 0}));
}

}  // namespace editing_rules_test
