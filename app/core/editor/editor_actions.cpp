/*
 * Maps each editor selector to its effect on the core: perform is the single switch, which moves
 * the selection itself or passes the work to the typing rules, editing commands or format actions.
 * Moves compute a target offset, write anchor, head and range together, and only then call
 * afterSelectionChange. The same selection fields serve every action, and the snippet session
 * changes what Tab, Backtab and cancel do. Vertical moves also share a remembered x position,
 * which horizontal ones do not ask to keep.
 */
#include "core/editor/editor_actions.h"

#include <algorithm>

#include "core/editor/editing_commands.h"
#include "core/editor/editor_core.h"
#include "core/editor/format_actions.h"
#include "core/editor/movement.h"
#include "core/editor/text_scans.h"
#include "core/editor/typing_rules.h"
#include "core/workspace/open_document.h"

namespace EditorActions {

namespace {

const QString& textOf(const EditorCore& core) { return core.presentedDocument->nativeText(); }

// Writes the fields without telling the view, so the caller must follow with afterSelectionChange;
// the same holds for extend.
void collapse(EditorCore& core, qint64 target) {
  core.selectionAnchor = core.selectionHead = target;
  core.selection = TextRange{target, 0};
}

// The anchor stays and the range is rebuilt around it: anchor 5 and target 2 give head 2 and the
// range of length 3 at 2.
void extend(EditorCore& core, qint64 target) {
  core.selectionHead = target;
  core.selection = TextRange{std::min(core.selectionAnchor, target), std::abs(target - core.selectionAnchor)};
}

// Takes targets outside the text and clamps them. The second flag is false, so the preferred
// column is not kept and the next vertical move starts from a fresh one.
void moveTo(EditorCore& core, qint64 target, bool extending) {
  const qint64 length = textOf(core).size();
  target = std::clamp<qint64>(target, 0, length);
  if (extending)
    extend(core, target);
  else
    collapse(core, target);
  core.afterSelectionChange(true, false, true);
}

qint64 selectionEnd(const EditorCore& core) { return core.selection.location + core.selection.length; }

void moveToLineEdge(EditorCore& core, bool end, bool extending) {
  const std::optional<qsizetype> row = core.headRow();
  if (!row) return;
  const qint64 target = end ? core.rowEnd(*row) : core.lines[*row].range.location;
  // In a wrapped line, one offset can be both the end of a row and the start of the next, so the
  // row has to be fixed as well. This comes before the selection change, as in moveVertically.
  if (end && core.needsRowEndAffinity(*row, target)) core.keepCaretAtRowEnd();
  moveTo(core, target, extending);
}

void replaceAndPlace(EditorCore& core, TextRange range, const QString& text) {
  const TextRange put = core.replaceCharacters(range, text);
  collapse(core, put.location + put.length);
  core.afterSelectionChange(true, false, true);
}

void selectStop(EditorCore& core, TextRange stop) {
  const qint64 length = textOf(core).size();
  // Stops are stored offsets, so they are clamped to the current text before use. The anchor goes
  // to the stop's start and the head to its end.
  core.selectionAnchor = std::clamp<qint64>(stop.location, 0, length);
  core.selectionHead = std::clamp<qint64>(stop.location + stop.length, 0, length);
  core.selection = TextRange{std::min(core.selectionAnchor, core.selectionHead),
                             std::abs(core.selectionHead - core.selectionAnchor)};
  core.afterSelectionChange(true, false, true);
}

// The cases are tried in order: an open snippet, a selection, a list item, then two plain spaces.
// A snippet goes first because its current stop may itself be selected, and that selection must
// not be indented.
void insertTab(EditorCore& core) {
  if (core.snippetSession) {
    const int next = core.snippetSession->currentIndex + 1;
    if (next < core.snippetSession->stops.size()) {
      core.snippetSession->currentIndex = next;
      selectStop(core, core.snippetSession->stops[next]);
      return;
    }
    // Tab on the last stop ends the session and inserts two spaces at once.
    core.snippetSession.reset();
    insertText(core, QStringLiteral("  "));
    return;
  }
  if (core.selection.length > 0) {
    shiftSelectedLines(core, true);
    return;
  }
  if (const std::optional<ListMarker> item = listMarkerAtCaret(textOf(core), core.selection.location)) {
    const qint64 caret = core.selection.location;
    core.replaceCharacters(TextRange{item->lineStart, 0}, QStringLiteral("  "));
    // The spaces go in at the line's start, before the caret, so the caret moves on by 2 and keeps
    // its place in the text.
    collapse(core, caret + 2);
    core.afterSelectionChange(true, false, true);
    return;
  }
  insertText(core, QStringLiteral("  "));
}

void insertBacktab(EditorCore& core) {
  if (core.snippetSession) {
    const int previous = core.snippetSession->currentIndex - 1;
    if (previous >= 0) {
      core.snippetSession->currentIndex = previous;
      selectStop(core, core.snippetSession->stops[previous]);
    }
    // On the first stop nothing happens and the session stays open.
    return;
  }
  if (core.selection.length > 0) {
    shiftSelectedLines(core, false);
    return;
  }
  // Without a list marker on the line, Backtab leaves the text alone.
  if (listMarkerAtCaret(textOf(core), core.selection.location)) outdentCurrentLine(core);
}

}  // namespace

void insertText(EditorCore& core, const QString& text) { TypingRules::insertText(core, text); }

void paste(EditorCore& core, const QString& text) {
  if (!core.presentedDocument || text.isEmpty()) return;
  // Closing the typing run on both sides keeps the paste from merging with the typing before or
  // after it.
  core.closeTypingUndoGroup();
  insertText(core, text);
  core.closeTypingUndoGroup();
}

// The result tells the caller whether there was a selection to delete.
bool deleteSelection(EditorCore& core) {
  if (!core.presentedDocument || core.selection.length == 0) return false;
  replaceAndPlace(core, core.selection, QString());
  return true;
}

QString selectedText(const EditorCore& core) {
  if (!core.presentedDocument) return {};
  return textOf(core).mid(core.selection.location, core.selection.length);
}

void moveVertically(EditorCore& core, int delta, bool extending) {
  if (core.lines.isEmpty()) return;
  // Without extending, a selection is left from the edge that faces the move: its start going up,
  // its end going down. Extending goes on from the head.
  const qint64 reference =
      extending ? core.selectionHead : (delta < 0 ? core.selection.location : selectionEnd(core));
  const qsizetype count = core.lines.size();
  // The head's own row is used where it applies, since an offset at a wrapped row's edge doesn't
  // say which of two rows the caret is on.
  const qsizetype from =
      reference == core.selectionHead ? *core.headRow() : core.lineIndex(reference).value_or(count - 1);
  const qsizetype to = std::clamp<qsizetype>(from + delta, 0, count - 1);
  // On the first or last row, a plain move goes to the start or end of the text, while an
  // extending one changes nothing. A longer step is clamped first, so it stops on the edge row
  // before a further press reaches the text's end.
  if (to == from) {
    if (extending) return;
    moveTo(core, delta < 0 ? 0 : textOf(core).size(), false);
    return;
  }
  // Set by the first vertical move of a run and reused by the next ones, so the caret returns to
  // its column after crossing a short row. The true second flag below asks to keep it.
  if (!core.preferredVerticalX)
    core.preferredVerticalX = core.lineCaretX(from, reference - core.lines[from].range.location);
  // The row's end caps the target, so a far x position can't carry the caret past the row it is
  // moving to.
  const qint64 target =
      std::min(core.lines[to].range.location + core.lineIndexAtX(to, *core.preferredVerticalX), core.rowEnd(to));
  if (core.needsRowEndAffinity(to, target)) core.keepCaretAtRowEnd();
  if (extending)
    extend(core, target);
  else
    collapse(core, target);
  core.afterSelectionChange(true, true, true);
}

void movePage(EditorCore& core, int direction, bool extending) {
  if (core.lines.isEmpty()) return;
  // Both rectangles are read before the move, as moveVertically reports a selection change that
  // may scroll the view.
  const QRectF visible = core.visibleRect();
  const std::optional<QRectF> before = core.headCaretRect();
  const double row = core.cachedLineHeight > 0 ? core.cachedLineHeight : core.lines.front().height;
  // A page keeps one row of the last one in view.
  const int rows = std::max(1, int((visible.height() - row) / std::max(row, 1.0)));
  moveVertically(core, direction * rows, extending);
  // The view follows by as much as the caret moved, so the caret keeps its place on screen.
  const std::optional<QRectF> after = core.headCaretRect();
  // Only a caret that was in view keeps its place; otherwise the scrolling done by the move itself
  // stands. With the view's top at 100 and the caret's going from 150 to 530, the new top is 480.
  if (before && after && before->bottom() > visible.top() && before->top() < visible.bottom()) {
    const double y = std::max(0.0, visible.top() + after->top() - before->top());
    if (std::abs(y - visible.top()) > 0.5) core.scrollToY(y);
  }
}

void shiftSelectedLines(EditorCore& core, bool indent) {
  const QString& text = textOf(core);
  const qint64 length = text.size();
  if (length == 0 || core.selection.length == 0) return;
  const qint64 start = TextScans::lineBounds(text, std::min(core.selection.location, length)).location;
  // One unit before the selection's end, so a selection that stops at the start of a line leaves
  // that line out.
  const TextRange lastLine = TextScans::lineBounds(text, std::min(length - 1, selectionEnd(core) - 1));
  // The added unit takes in the last line's feed; the limit covers a last line that has none.
  const qint64 end = std::min(length, lastLine.location + lastLine.length + 1);
  QString rebuilt;
  bool changed = false;
  for (qint64 at = start; at < end;) {
    qint64 feed = text.indexOf(QLatin1Char('\n'), at);
    // The next start is past the feed or at the block's end, so the loop moves forward each time
    // and stops.
    const qint64 next = feed < 0 || feed >= end ? end : feed + 1;
    const QString line = text.mid(at, next - at);
    const bool empty = line.isEmpty() || line == QLatin1String("\n");
    if (indent) {
      // Empty lines are copied unchanged, so indenting leaves no trailing spaces on them.
      if (!empty) {
        rebuilt += QStringLiteral("  ");
        changed = true;
      }
      rebuilt += line;
    } else if (line.startsWith(QLatin1Char('\t'))) {
      rebuilt += line.mid(1);
      changed = true;
    } else {
      // Takes off up to two spaces, the width one indent adds; a leading tab counts as one whole
      // step instead.
      qsizetype spaces = 0;
      while (spaces < 2 && spaces < line.size() && line.at(spaces) == QLatin1Char(' ')) ++spaces;
      rebuilt += line.mid(spaces);
      changed = changed || spaces > 0;
    }
    at = next;
  }
  // With nothing to remove, no edit is made, so no empty undo step arises and the selection stays.
  if (!changed) return;
  core.pendingForceIncremental = true;
  const TextRange put = core.replaceCharacters(TextRange{start, end - start}, rebuilt);
  core.pendingForceIncremental = false;
  qint64 head = put.location + put.length;
  // The last line feed is left out of the new selection: "a\n" indented at 0 selects the 3 units
  // of "  a". Pressing the key again then shifts the same lines.
  if (rebuilt.endsWith(QLatin1Char('\n'))) --head;
  core.selectionAnchor = start;
  core.selectionHead = head;
  core.selection = TextRange{start, head - start};
  core.afterSelectionChange(true, false, true);
}

void outdentCurrentLine(EditorCore& core) {
  const QString& text = textOf(core);
  const qint64 caret = core.selection.location;
  const TextRange line = TextScans::lineBounds(text, caret);
  if (line.length == 0) return;
  qint64 removed = 0;
  if (text.at(line.location) == QLatin1Char('\t')) {
    removed = 1;
  } else {
    while (removed < std::min<qint64>(2, line.length) && text.at(line.location + removed) == QLatin1Char(' ')) ++removed;
  }
  if (removed == 0) return;
  core.replaceCharacters(TextRange{line.location, removed}, QString());
  // A caret within the removed indentation stops at the line's start: with the line at 10, the
  // caret at 11 and 2 units removed, it goes to 10, not 9.
  collapse(core, std::max(line.location, caret - removed));
  core.afterSelectionChange(true, false, true);
}

// The whole line is examined, so the caret may stand anywhere on it, even before the marker. For "
// - x" the line starts at 0, the marker is at 2, the content at 4 and the indentation is two
// spaces.
std::optional<ListMarker> listMarkerAtCaret(const QString& text, qint64 caret) {
  const qint64 length = text.size();
  qint64 lineStart = std::clamp<qint64>(caret, 0, length);
  while (lineStart > 0 && text.at(lineStart - 1) != QLatin1Char('\n')) --lineStart;
  qint64 marker = lineStart;
  while (marker < length && (text.at(marker) == QLatin1Char(' ') || text.at(marker) == QLatin1Char('\t'))) ++marker;
  if (marker >= length || (text.at(marker) != QLatin1Char('-') && text.at(marker) != QLatin1Char('+'))) return std::nullopt;
  qint64 contentStart = marker + 1;
  // A marker must be followed by a space, a line feed or the text's end, so "-x" is no list item
  // while a bare "-" is one with empty content.
  if (marker + 1 < length) {
    const QChar after = text.at(marker + 1);
    if (after == QLatin1Char(' '))
      contentStart = marker + 2;
    else if (after != QLatin1Char('\n'))
      return std::nullopt;
  }
  return ListMarker{lineStart, marker, contentStart, text.mid(lineStart, marker - lineStart)};
}

// True means the selector was handled here, even if nothing changed, such as moving left at offset
// 0. False means there is no document or the selector is left to the caller.
bool perform(EditorCore& core, EditorSelector selector) {
  if (!core.presentedDocument) return false;
  const QString& text = textOf(core);
  const qint64 caret = core.selection.location;
  const qint64 head = core.selectionHead;
  using S = EditorSelector;
  switch (selector) {
    case S::moveLeft:
      // With a selection, the arrow only collapses it to its left edge; the character step applies
      // to a bare caret.
      if (core.selection.length > 0)
        moveTo(core, caret, false);
      else if (caret > 0)
        moveTo(core, Movement::previousCharacter(text, caret), false);
      return true;
    case S::moveRight:
      if (core.selection.length > 0)
        moveTo(core, selectionEnd(core), false);
      else if (caret < text.size())
        moveTo(core, Movement::nextCharacter(text, caret), false);
      return true;
    case S::moveUp:
      moveVertically(core, -1, false);
      return true;
    case S::moveDown:
      moveVertically(core, 1, false);
      return true;
    case S::moveUpAndModifySelection:
      moveVertically(core, -1, true);
      return true;
    case S::moveDownAndModifySelection:
      moveVertically(core, 1, true);
      return true;
    case S::pageUp:
    case S::pageUpAndModifySelection:
      movePage(core, -1, selector == S::pageUpAndModifySelection);
      return true;
    case S::pageDown:
    case S::pageDownAndModifySelection:
      movePage(core, 1, selector == S::pageDownAndModifySelection);
      return true;
    case S::moveWordLeft:
    case S::moveWordLeftAndModifySelection:
      // Word moves start from the head even without extending, so with a selection they go on from
      // its moving end, not from its left edge.
      moveTo(core, Movement::previousWordBoundary(text, head), selector == S::moveWordLeftAndModifySelection);
      return true;
    case S::moveWordRight:
    case S::moveWordRightAndModifySelection:
      moveTo(core, Movement::nextWordBoundary(text, head), selector == S::moveWordRightAndModifySelection);
      return true;
    case S::moveLeftAndModifySelection:
      moveTo(core, Movement::previousCharacter(text, head), true);
      return true;
    case S::moveRightAndModifySelection:
      moveTo(core, Movement::nextCharacter(text, head), true);
      return true;
    case S::moveToBeginningOfLine:
    case S::moveToBeginningOfLineAndModifySelection:
      moveToLineEdge(core, false, selector == S::moveToBeginningOfLineAndModifySelection);
      return true;
    case S::moveToEndOfLine:
    case S::moveToEndOfLineAndModifySelection:
      moveToLineEdge(core, true, selector == S::moveToEndOfLineAndModifySelection);
      return true;
    case S::moveToBeginningOfDocument:
    case S::moveToBeginningOfDocumentAndModifySelection:
      moveTo(core, 0, selector == S::moveToBeginningOfDocumentAndModifySelection);
      return true;
    case S::moveToEndOfDocument:
    case S::moveToEndOfDocumentAndModifySelection:
      moveTo(core, text.size(), selector == S::moveToEndOfDocumentAndModifySelection);
      return true;
    case S::deleteBackward:
      TypingRules::deleteBackward(core);
      return true;
    case S::deleteForward:
      TypingRules::deleteForward(core);
      return true;
    case S::deleteWordBackward:
      TypingRules::deleteWordBackward(core);
      return true;
    case S::deleteToBeginningOfLine:
      TypingRules::deleteToBeginningOfLine(core);
      return true;
    case S::insertNewline:
      // A line break ends the snippet before the newline rules run, so the next Tab indents again.
      core.snippetSession.reset();
      TypingRules::handleNewline(core);
      return true;
    case S::insertTab:
      insertTab(core);
      return true;
    case S::insertBacktab:
      insertBacktab(core);
      return true;
    case S::cancelOperation:
      // An open snippet takes the first cancel for itself; the host's callback runs only when
      // there is none.
      if (core.snippetSession)
        core.snippetSession.reset();
      else if (core.onCancelOperation)
        core.onCancelOperation();
      return true;
    case S::undo:
      core.undo();
      return true;
    case S::redo:
      core.redo();
      return true;
    case S::selectAll:
      core.selectionAnchor = 0;
      core.selectionHead = text.size();
      core.selection = TextRange{0, text.size()};
      // The first flag is false so that the view stays where it is instead of scrolling to the
      // head at the text's end.
      core.afterSelectionChange(false, false, true);
      return true;
    case S::findNext:
      core.findNext();
      return true;
    case S::findPrevious:
      core.findPrevious();
      return true;
    case S::deleteToEndOfParagraph:
      EditingCommands::deleteToEndOfParagraph(core);
      return true;
    case S::yank:
      EditingCommands::yank(core);
      return true;
    case S::transpose:
      EditingCommands::transpose(core);
      return true;
    case S::insertNewlineIgnoringFieldEditor:
      EditingCommands::insertNewlineIgnoringFieldEditor(core);
      return true;
    case S::centerSelectionInVisibleArea:
      EditingCommands::centerSelectionInVisibleArea(core);
      return true;
    case S::duplicateLines:
      EditingCommands::duplicateLines(core);
      return true;
    case S::moveLinesUp:
    case S::moveLinesDown:
      // The stops are plain offsets, and moving lines reorders the text under them, so the session
      // ends first.
      core.snippetSession.reset();
      EditingCommands::moveLines(core, selector == S::moveLinesUp);
      return true;
    case S::toggleLineComment:
      EditingCommands::toggleLineComment(core);
      return true;
    case S::toggleBold:
      FormatActions::toggleWrap(core, QLatin1Char('*'));
      return true;
    case S::toggleItalic:
      FormatActions::toggleWrap(core, QLatin1Char('_'));
      return true;
    case S::underline:
      FormatActions::wrapSelection(core, QStringLiteral("#underline["), QStringLiteral("]"));
      core.takeFocus();
      return true;
    case S::cut:
    case S::copy:
    case S::paste:
    case S::find:
    case S::increaseFontSize:
    case S::decreaseFontSize:
    case S::resetFontSize:
      // These selectors are declined rather than swallowed, so the caller can act on them.
      return false;
  }
  return false;
}

}  // namespace EditorActions
