// The formatting commands: strong and emphasised text toggled around the selection, underline
// and inline maths wrapped around it, headings and list markers put at the start of the selected
// lines; and the table of the seven formatting buttons. Each closes the open typing run, is one
// undo step and ends with the selection-change reaction. Main thread.
#pragma once

#include <QString>
#include <span>

#include "core/editor/services/editor_controllers.h"

class EditorCore;

namespace FormatActions {

// Runs the action's command with its markup. The widget gives the view the focus afterwards.
void applyFormat(EditorCore& core, EditorFormatAction action);

// Removes a one-character `marker` from both sides of the selection (outside it, or its own first
// and last character), else wraps the selection in it; with nothing selected, two markers with
// the caret between.
void toggleWrap(EditorCore& core, QChar marker);
// Always adds `prefix` and `suffix` around the selection, which keeps covering the same text.
void wrapSelection(EditorCore& core, const QString& prefix, const QString& suffix);
// One heading level more on every selected line: "= " before a line, "=" before one that starts
// with "=".
void addHeadingLevel(EditorCore& core);
void insertLinePrefix(EditorCore& core, const QString& prefix);

// A formatting button: its identifier, symbol name, action and label.
struct FormatButton {
  const char* identifier;
  const char* symbol;
  EditorFormatAction action;
  const char* label;
};
// The seven buttons in their order; a button's tag is its action's raw value.
std::span<const FormatButton> formatButtons();
// The buttons a view offers: none in plain text.
std::span<const FormatButton> formatButtons(bool plainText);
// A tapped button's tag: the action of 0 to 6 is applied; any other tag does nothing. True when
// an action ran.
bool formatButtonTapped(EditorCore& core, int tag);

}  // namespace FormatActions
