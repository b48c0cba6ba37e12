// The marked-text model of input methods on an EditorCore: a composition lives in the text like
// typed text (it takes part in undo and relayout) and its range is markedTextRange; committing
// goes through the typing rules, and an empty composition deletes what was marked. Main thread.
#pragma once

#include <QString>
#include <optional>

#include "core/editor/text_range.h"

class EditorCore;

namespace InputClient {

// Sets, replaces or (with an empty `text`) removes the composing text. Without `replacement` the
// marked text is replaced, else the selection. The caret goes `caretInside` units into the new
// marked text (its end when none or past it).
void setMarkedText(EditorCore& core, const QString& text, std::optional<qint64> caretInside,
                   std::optional<TextRange> replacement = std::nullopt);
// Forgets the marked range; the text stays as typed.
void unmarkText(EditorCore& core);
bool hasMarkedText(const EditorCore& core);

// A requested range clamped to the text (its location within it, its length what is left there,
// never negative), then widened to whole grapheme clusters.
TextRange clampedRange(const EditorCore& core, TextRange requested);

}  // namespace InputClient
