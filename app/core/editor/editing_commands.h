// The editor's commands that are not typing: kill and yank, transpose, a bare line feed, centring
// the caret line, and the line commands (duplicate, move up or down, toggle a line comment) with
// the font-size steps. Each closes the open typing run first and is one undo step; each ends with
// the selection-change reaction. Main thread.
#pragma once

#include <QString>

#include "core/editor/text_range.h"

class EditorCore;

namespace EditingCommands {

// Kills the selection, else the rest of the caret's line, else the line feed ending it, into the
// kill buffer (which holds the newest kill only); nothing at the very end of the text.
void deleteToEndOfParagraph(EditorCore& core);
// Inserts the kill buffer over the selection; nothing when it is empty.
void yank(EditorCore& core);
// Swaps the characters around the caret (the two before it at a line's end), never across a line
// feed; clusters move whole.
void transpose(EditorCore& core);
// A line feed over the selection, without indentation or list continuation.
void insertNewlineIgnoringFieldEditor(EditorCore& core);
void centerSelectionInVisibleArea(EditorCore& core);
// Copies the lines the selection touches below them and selects the same text in the copy.
void duplicateLines(EditorCore& core);
// Moves the touched lines one line up (`up`) or down past their neighbour; the text keeps its
// number of line feeds.
void moveLines(EditorCore& core, bool up);
// Comments the touched lines out with "// " in their first column, or uncomments them when every
// non-blank one starts with "//".
void toggleLineComment(EditorCore& core);

// The range of every line `range` touches, each with its line feed.
TextRange lineRange(const QString& text, TextRange range);

// The font sizes of the size keys: one point up or down, or the default, kept within 8 to 48.
double increasedFontSize(double size);
double decreasedFontSize(double size);
double resetFontSize(double defaultSize);

}  // namespace EditingCommands
