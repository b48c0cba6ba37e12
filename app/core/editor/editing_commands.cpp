/*
 * Carries out the editor's line and kill commands as plain text replacements on the presented
 * document. Each command reads the text and selection, works out one range and its new text, hands
 * both to the core's replaceCharacters, and then places the caret or selection from offsets it
 * computed itself. The line commands go through replaceIncrementally, and the kill buffer in the
 * core is what deleteToEndOfParagraph shares with yank. Offsets and copies are taken before the
 * replacement, because afterwards they would refer to changed text.
 */
#include "core/editor/editing_commands.h"

#include <QStringList>
#include <algorithm>

#include "core/editor/editor_core.h"
#include "core/editor/movement.h"
#include "core/editor/text_scans.h"
#include "core/workspace/open_document.h"

namespace EditingCommands {

namespace {

// Dereferences the document unchecked, so each command tests for one first.
const QString& textOf(const EditorCore& core) { return core.presentedDocument->nativeText(); }

// One replacement that keeps the relayout incremental, however large it is.
TextRange replaceIncrementally(EditorCore& core, TextRange range, const QString& text) {
  // Raised for this one replacement only; left on, it would also affect the edits that follow.
  core.pendingForceIncremental = true;
  const TextRange put = core.replaceCharacters(range, text);
  core.pendingForceIncremental = false;
  return put;
}

bool isBlankLine(QStringView line) {
  return std::all_of(line.begin(), line.end(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

constexpr double smallestFont = 8;
constexpr double largestFont = 48;

}  // namespace

TextRange lineRange(const QString& text, TextRange range) {
  const qint64 length = text.size();
  const qint64 location = std::clamp<qint64>(range.location, 0, length);
  // The last touched unit is the one before the range's end, so a selection ending just after a
  // line feed doesn't take in the next line. In "ab\ncd\n" the range 0 to 3 gives only "ab\n".
  const qint64 last = std::clamp<qint64>(range.length > 0 ? location + range.length - 1 : location, location, length);
  const qint64 start = TextScans::lineBounds(text, location).location;
  const qint64 feed = text.indexOf(QLatin1Char('\n'), last);
  const qint64 end = feed < 0 ? length : feed + 1;
  return TextRange{start, end - start};
}

void deleteToEndOfParagraph(EditorCore& core) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  const QString& text = textOf(core);
  TextRange range = core.selection;
  // Without a selection, a caret inside the line takes the rest of it, and a caret at its end
  // takes the line feed alone, which joins the next line on. At the end of the text the kill
  // buffer keeps its old content.
  if (range.length == 0) {
    const qint64 p = std::min(range.location, qint64(text.size()));
    const TextRange line = TextScans::lineBounds(text, p);
    const qint64 end = line.location + line.length;
    if (p < end)
      range = TextRange{p, end - p};
    else if (end == text.size())
      return;
    else
      range = TextRange{p, 1};
  }
  core.killBuffer = text.mid(range.location, range.length);
  const TextRange put = core.replaceCharacters(range, QString());
  core.placeCaretAndReveal(put.location);
}

// The buffer isn't emptied, so the same kill can be inserted again.
void yank(EditorCore& core) {
  if (!core.presentedDocument || core.killBuffer.isEmpty()) return;
  core.closeTypingUndoGroup();
  const TextRange put = core.replaceCharacters(core.selection, core.killBuffer);
  core.placeCaretAndReveal(put.location + put.length);
}

// The split point i lies between the two characters to swap. In "abc" a caret at 1 gives "bac"
// with the caret at 2; a caret at 3 steps i back to 2 and gives "acb" with the caret still at 3.
void transpose(EditorCore& core) {
  if (!core.presentedDocument || core.selection.length > 0) return;
  core.closeTypingUndoGroup();
  const QString& text = textOf(core);
  const qint64 p = std::min(core.selection.location, qint64(text.size()));
  const TextRange line = TextScans::lineBounds(text, p);
  const qint64 s = line.location;
  const qint64 e = line.location + line.length;
  qint64 i = 0;
  if (p < e) {
    if (p <= s) return;
    i = p;
  } else {
    // At the line's end the pair is the two characters before the caret.
    i = Movement::previousCharacter(text, p);
    if (i < s) return;
  }
  const qint64 bEnd = Movement::nextCharacter(text, i);
  const qint64 aStart = Movement::previousCharacter(text, i);
  // Stops when either character would lie outside the line, as on a line of one character.
  if (i - 1 < s || aStart < s || bEnd > e) return;
  const QString swapped = text.mid(i, bEnd - i) + text.mid(aStart, i - aStart);
  const TextRange put = core.replaceCharacters(TextRange{aStart, bEnd - aStart}, swapped);
  core.placeCaretAndReveal(put.location + put.length);
}

void insertNewlineIgnoringFieldEditor(EditorCore& core) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  // Ends the snippet, so a later Tab no longer jumps to its stops.
  core.snippetSession.reset();
  const TextRange put = core.replaceCharacters(core.selection, QStringLiteral("\n"));
  core.placeCaretAndReveal(put.location + put.length);
}

void centerSelectionInVisibleArea(EditorCore& core) {
  if (core.presentedDocument) core.centerHeadInView();
}

void duplicateLines(EditorCore& core) {
  if (!core.presentedDocument) return;
  const QString& text = textOf(core);
  const TextRange r = lineRange(text, core.selection);
  QString copy = text.mid(r.location, r.length);
  core.closeTypingUndoGroup();
  // A last line without a line feed needs one in front of its copy: "ab" becomes "ab\nab". The
  // feed counts in the copy's size, so shifting the selection by 3 still lands on the copy.
  if (!copy.endsWith(QLatin1Char('\n'))) copy.prepend(QLatin1Char('\n'));
  const TextRange selection = core.selection;
  replaceIncrementally(core, TextRange{r.location + r.length, 0}, copy);
  const qint64 n = copy.size();
  core.selectAndReveal(selection.location + n, selection.location + n + selection.length);
}

void moveLines(EditorCore& core, bool up) {
  if (!core.presentedDocument) return;
  const QString& text = textOf(core);
  if (text.isEmpty()) return;
  const TextRange r = lineRange(text, core.selection);
  const QString block = text.mid(r.location, r.length);
  const bool blockEndsWithFeed = block.endsWith(QLatin1Char('\n'));
  core.closeTypingUndoGroup();
  const TextRange selection = core.selection;
  if (up) {
    if (r.location == 0) return;
    const TextRange p = lineRange(text, TextRange{r.location - 1, 0});
    const QString above = text.mid(p.location, p.length);
    // When the block is the last line and has no line feed, the feed moves over from the line
    // above: "a\nb" becomes "b\na", not "ba\n".
    const QString moved = blockEndsWithFeed ? block + above : block + QLatin1Char('\n') + above.chopped(1);
    replaceIncrementally(core, TextRange{p.location, p.length + r.length}, moved);
    core.selectAndReveal(selection.location - p.length, selection.location - p.length + selection.length);
  } else {
    // Only a block that ends the text without a line feed has nothing below it. After a final feed
    // there is still an empty line to pass, so "a\n" becomes "\na".
    if (r.location + r.length >= text.size() && !blockEndsWithFeed) return;
    const TextRange n = lineRange(text, TextRange{r.location + r.length, 0});
    const QString below = text.mid(n.location, n.length);
    QString moved;
    qint64 k = 0;
    if (below.endsWith(QLatin1Char('\n'))) {
      moved = below + block;
      k = block.size();
    } else {
      const QString shortened = block.chopped(1);
      moved = below + QLatin1Char('\n') + shortened;
      k = shortened.size();
    }
    replaceIncrementally(core, TextRange{r.location, r.length + n.length}, moved);
    // k is the block's length at the tail of the moved text, so the difference is the distance it
    // travelled. For "a\nb" the result is "b\na", k is 1 and the shift is 2.
    const qint64 shift = moved.size() - k;
    core.selectAndReveal(selection.location + shift, selection.location + shift + selection.length);
  }
}

void toggleLineComment(EditorCore& core) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  const QString& text = textOf(core);
  const qint64 length = text.size();
  const TextRange selection = core.selection;
  const qint64 s = TextScans::lineBounds(text, std::min(selection.location, length)).location;
  const qint64 selectionEnd = selection.location + selection.length;
  // The block ends with the line of the last line start below the selection's end.
  qint64 lastStart = s;
  for (;;) {
    const qint64 feed = text.indexOf(QLatin1Char('\n'), lastStart);
    const qint64 next = feed < 0 ? length : feed + 1;
    if (next >= length || next >= selectionEnd) break;
    lastStart = next;
  }
  const qint64 lastFeed = text.indexOf(QLatin1Char('\n'), lastStart);
  // The final line feed stays out of the block; otherwise the split would yield one more, empty
  // line.
  const qint64 blockEnd = lastFeed < 0 ? length : lastFeed;
  const QStringList lines = text.mid(s, blockEnd - s).split(QLatin1Char('\n'));

  bool anyContent = false;
  bool commented = true;
  for (const QString& line : lines) {
    if (isBlankLine(line)) continue;
    anyContent = true;
    if (!line.startsWith(QLatin1String("//"))) commented = false;
  }
  // Blank lines have no say in the choice, and a block of nothing but blank lines counts as
  // uncommented, so a marker can be put on an empty line.
  commented = commented && anyContent;
  QString result;
  result.reserve(blockEnd - s + 3 * lines.size());
  qint64 firstDelta = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    qint64 delta = 0;
    if (i > 0) result += QLatin1Char('\n');
    if (commented) {
      if (line.startsWith(QLatin1String("// ")))
        delta = -3;
      else if (line.startsWith(QLatin1String("//")))
        delta = -2;
      // Lines without a marker have a delta of 0 and are copied whole.
      result += QStringView(line).mid(-delta);
    } else {
      const bool blank = isBlankLine(line);
      // In a mixed block, lines that already start with "//" stay as they are, and blank ones are
      // passed over unless the whole block is blank.
      if ((blank && !anyContent) || (!blank && !line.startsWith(QLatin1String("//")))) {
        result += QLatin1String("// ");
        delta = 3;
      }
      result += line;
    }
    if (i == 0) firstDelta = delta;
  }
  UndoManager& undo = core.presentedDocument->undoManager();
  undo.beginUndoGrouping();
  replaceIncrementally(core, TextRange{s, blockEnd - s}, result);
  undo.endUndoGrouping();
  qint64 end = s + result.size();
  // A CR before the line feed stays out of the block's selection, which never splits a CR LF.
  if (result.endsWith(QLatin1Char('\r')) && textOf(core).mid(end, 1) == QLatin1String("\n")) --end;
  if (selection.length > 0) {
    core.selectAndReveal(s, end);
    return;
  }
  const qint64 p = selection.location;
  qint64 caret = p + firstDelta;
  // A caret inside the removed marker goes to the line's start. With the line at 0 and "// "
  // removed, a caret at 2 goes to 0 and one at 5 to 2.
  if (firstDelta < 0 && p < s - firstDelta) caret = s;
  core.placeCaretAndReveal(std::clamp<qint64>(caret, s, end));
}

// The limits hold at both ends: 48 stays 48 on a step up, and 8 stays 8 on a step down.
double increasedFontSize(double size) { return std::clamp(size + 1, smallestFont, largestFont); }
double decreasedFontSize(double size) { return std::clamp(size - 1, smallestFont, largestFont); }
double resetFontSize(double defaultSize) { return std::clamp(defaultSize, smallestFont, largestFont); }

}  // namespace EditingCommands
