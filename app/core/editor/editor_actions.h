// What the editor's keys do, on an EditorCore: the moves and their extending forms, Tab and
// Shift+Tab, select all, undo and redo, and the dispatch of the deletions, Return and typed text
// to the typing rules and of the line, kill and formatting keys to their commands. Every action
// ends with the selection-change reaction. Main thread.
#pragma once

#include <QString>
#include <optional>

#include "core/editor/editor_selector.h"
#include "core/editor/text_range.h"

class EditorCore;

namespace EditorActions {

// Performs `selector`; false for the ones the widget handles (clipboard, find, font size).
bool perform(EditorCore& core, EditorSelector selector);

// Typed text through the typing rules (see TypingRules::insertText).
void insertText(EditorCore& core, const QString& text);
// Pasted text, unchanged, through the insertion operation: an undo step of its own, never joined
// to a typing run.
void paste(EditorCore& core, const QString& text);
// Removes the selection (the caret at its start); false when it is empty.
bool deleteSelection(EditorCore& core);
QString selectedText(const EditorCore& core);

// A vertical move by `delta` visual lines, keeping the x of the first move of a run.
void moveVertically(EditorCore& core, int delta, bool extend);
// Page Up (-1) and Page Down (1): the caret moves by the rows of the visible height less one, and
// the view scrolls with it, so the caret keeps its place on screen.
void movePage(EditorCore& core, int direction, bool extend);
// Indents (two spaces before every non-empty line) or outdents (one tab, else up to two
// spaces) the lines a non-empty selection touches, as one incremental edit.
void shiftSelectedLines(EditorCore& core, bool indent);
void outdentCurrentLine(EditorCore& core);

// The list item of the caret's line: "-" or "+" after optional blanks, then a blank, a line feed
// or the end. Offsets into the text.
struct ListMarker {
  qint64 lineStart = 0;
  qint64 marker = 0;
  qint64 contentStart = 0;
  QString indent;
};
std::optional<ListMarker> listMarkerAtCaret(const QString& text, qint64 caret);

}  // namespace EditorActions
