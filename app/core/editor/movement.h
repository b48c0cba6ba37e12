// Where the caret goes by character and by word: plain functions of the text, in UTF-16 offsets
// clamped to it. A character step is one grapheme cluster, so the caret never stops inside a
// surrogate pair or between a letter and its combining marks. Any thread.
#pragma once

#include <QString>

namespace Movement {

// The grapheme boundary after `offset` (the length at the end) and before it (0 at the start).
qint64 nextCharacter(const QString& text, qint64 offset);
qint64 previousCharacter(const QString& text, qint64 offset);

// Word moves: over blanks, then over a word (letters, digits, "_", a "." between digits); a
// closing bracket is stepped past on the way right and an opening one stopped before on the way
// left; a line feed stops them, and from a line's end they go to the next line's first non-blank
// (right) or the previous line's last non-blank (left).
qint64 nextWordBoundary(const QString& text, qint64 offset);
qint64 previousWordBoundary(const QString& text, qint64 offset);

}  // namespace Movement
