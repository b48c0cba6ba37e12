// The small objects through which a project window drives its editor without holding it: the
// jump and format controllers, whose closures the code view fills on every connection and the
// window calls. Plain values; main thread.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/editor/text_range.h"

// With `open` the editor takes the focus and the range is selected; with `preview` the focus
// stays, the caret goes to the range's start and a non-empty range is highlighted.
enum class EditorJumpKind { preview, open };

enum class EditorFormatAction { bold = 0, italic = 1, underline = 2, heading = 3, bulletList = 4, numberList = 5, math = 6 };
// The action of a raw value; none above 6 (and below 0).
inline std::optional<EditorFormatAction> editorFormatActionFromRaw(int raw) {
  if (raw < 0 || raw > 6) return std::nullopt;
  return EditorFormatAction(raw);
}

struct EditorJumpController {
  // The caret to a UTF-16 offset, taking the focus when `focus` is set.
  std::function<void(qint64 offset, bool focus)> perform;
  // A jump to a range in the shown document.
  std::function<void(TextRange range, EditorJumpKind kind)> performSelect;
  // A jump to a range in the document about to be shown; the next presentation applies it.
  std::function<void(TextRange range, EditorJumpKind kind)> performQueue;
  // Inserts text over the selection, the caret after it.
  std::function<void(const QString& text)> performInsert;
};

struct EditorFormatController {
  std::function<void(EditorFormatAction action)> perform;
};
