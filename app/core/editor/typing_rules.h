// What typed text, Return and the deletion keys do to the presented text: auto-closing pairs,
// typing over a closer, wrapping a selection, spacing inside an empty formula, block expansion and
// list continuation on Return, and deletions that take a pair or an empty block as a unit. A
// character is a grapheme cluster, so nothing here leaves half a surrogate pair or a stray mark.
// Every operation ends with the selection-change reaction. Main thread.
#pragma once

#include <QString>
#include <optional>

#include "core/editor/text_range.h"

class EditorCore;

namespace TypingRules {

// The one insertion operation: typed keys, committed input-method text, Tab's spaces and paste.
// Without `replacement` it replaces the marked text, else the selection; the marked range is
// cleared either way. One character follows the typing rules, anything longer (and everything
// in plain text) is placed as it is.
void insertText(EditorCore& core, const QString& text, std::optional<TextRange> replacement = std::nullopt);

// Return: keeps the indentation, opens an indented block between a pair, continues a list item
// or ends the list on an empty one.
void handleNewline(EditorCore& core);

void deleteBackward(EditorCore& core);
void deleteForward(EditorCore& core);
void deleteToBeginningOfLine(EditorCore& core);
// Back over blanks, then over a run of letters and digits or a run of anything else, by clusters.
void deleteWordBackward(EditorCore& core);

// The lines between an opener line and its closer with only blanks and the caret on them:
// "(\n  |\n)" gives the range from the first line feed to the closer.
std::optional<TextRange> emptyBlockRange(const QString& text, qint64 caret);

}  // namespace TypingRules
