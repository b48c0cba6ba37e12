// The app's key table: one place for the shortcuts of the menus, the editor (and later the
// preview). Command keys of the Mac become Ctrl, Option becomes Alt.
#pragma once

#include <QKeyCombination>
#include <optional>

#include "core/editor/editor_selector.h"

namespace Keys {

inline constexpr QKeyCombination newWelcomeWindow{Qt::ControlModifier, Qt::Key_N};
inline constexpr QKeyCombination openFolder{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O};
inline constexpr QKeyCombination save{Qt::ControlModifier, Qt::Key_S};
inline constexpr QKeyCombination saveAll{Qt::ControlModifier | Qt::AltModifier, Qt::Key_S};
inline constexpr QKeyCombination close{Qt::ControlModifier, Qt::Key_W};
inline constexpr QKeyCombination nextTab{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_BracketRight};
inline constexpr QKeyCombination previousTab{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_BracketLeft};
inline constexpr QKeyCombination exportPdf{Qt::ControlModifier, Qt::Key_E};
inline constexpr QKeyCombination findInProject{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F};
inline constexpr QKeyCombination lockPreview{Qt::ControlModifier, Qt::Key_L};
inline constexpr QKeyCombination settings{Qt::ControlModifier, Qt::Key_Comma};

// The editor's command for a key with its modifiers (keypad and keypad-Enter folded in); none:
// the key types its text, or does nothing.
std::optional<EditorSelector> editorSelector(QKeyCombination keys);

// The file tree's keys while it has the focus. Ctrl+G and Ctrl+D need Ctrl, whatever else is held;
// the arrows, Escape and Return act with any modifiers. Delete and Backspace alone are the delete
// command; Ctrl+Z undoes and Ctrl+Shift+Z redoes the window's file operations.
enum class NavigatorKey { up, down, right, left, escape, return_, groupIntoFolder, duplicate, delete_, undo, redo };
std::optional<NavigatorKey> navigatorKey(QKeyCombination keys);

}  // namespace Keys
