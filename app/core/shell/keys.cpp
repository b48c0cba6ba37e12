/*
 * Maps key presses to commands for two places: the text editor and the file tree. editorSelector
 * searches a table and wants the exact set of modifiers, whereas navigatorKey is a chain of tests
 * that get stricter or looser by key, so the order of its tests matters. Both drop the keypad flag
 * before comparing modifiers and return none for a key they do not handle. Neither keeps state, so
 * the same press gives the same answer each time, and the same keys may mean different things in
 * the two: Ctrl+Shift+G finds the previous match in the editor but groups into a folder in the
 * tree.
 */
#include "core/shell/keys.h"

#include <array>

namespace Keys {

namespace {

// One row of the table. The modifiers are the full set that must be held, not a minimum: a command
// that should also work with Shift needs a second row, as Backspace has.
struct EditorBinding {
  Qt::KeyboardModifiers modifiers;
  Qt::Key key;
  EditorSelector selector;
};

// Short names for the table's rows, private to this namespace block. `none` means no modifier at
// all; it is not a wildcard.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
// In Qt this is the Windows or Super key on Linux, and by default the Control key on macOS, where
// ControlModifier stands for Command.
constexpr Qt::KeyboardModifiers meta = Qt::MetaModifier;

using S = EditorSelector;

// The one table the editor's keys go through.
const std::array editorBindings{
    EditorBinding{none, Qt::Key_Left, S::moveLeft},
    EditorBinding{none, Qt::Key_Right, S::moveRight},
    EditorBinding{none, Qt::Key_Up, S::moveUp},
    EditorBinding{none, Qt::Key_Down, S::moveDown},
    EditorBinding{shift, Qt::Key_Left, S::moveLeftAndModifySelection},
    EditorBinding{shift, Qt::Key_Right, S::moveRightAndModifySelection},
    EditorBinding{shift, Qt::Key_Up, S::moveUpAndModifySelection},
    EditorBinding{shift, Qt::Key_Down, S::moveDownAndModifySelection},
    EditorBinding{alt, Qt::Key_Left, S::moveWordLeft},
    EditorBinding{alt, Qt::Key_Right, S::moveWordRight},
    EditorBinding{alt | shift, Qt::Key_Left, S::moveWordLeftAndModifySelection},
    EditorBinding{alt | shift, Qt::Key_Right, S::moveWordRightAndModifySelection},
    EditorBinding{ctrl, Qt::Key_Left, S::moveToBeginningOfLine},
    EditorBinding{ctrl, Qt::Key_Right, S::moveToEndOfLine},
    EditorBinding{none, Qt::Key_Home, S::moveToBeginningOfLine},
    EditorBinding{none, Qt::Key_End, S::moveToEndOfLine},
    EditorBinding{ctrl | shift, Qt::Key_Left, S::moveToBeginningOfLineAndModifySelection},
    EditorBinding{ctrl | shift, Qt::Key_Right, S::moveToEndOfLineAndModifySelection},
    EditorBinding{shift, Qt::Key_Home, S::moveToBeginningOfLineAndModifySelection},
    EditorBinding{shift, Qt::Key_End, S::moveToEndOfLineAndModifySelection},
    EditorBinding{ctrl, Qt::Key_Up, S::moveToBeginningOfDocument},
    EditorBinding{ctrl, Qt::Key_Down, S::moveToEndOfDocument},
    EditorBinding{ctrl, Qt::Key_Home, S::moveToBeginningOfDocument},
    EditorBinding{ctrl, Qt::Key_End, S::moveToEndOfDocument},
    EditorBinding{ctrl | shift, Qt::Key_Up, S::moveToBeginningOfDocumentAndModifySelection},
    EditorBinding{ctrl | shift, Qt::Key_Down, S::moveToEndOfDocumentAndModifySelection},
    EditorBinding{ctrl | shift, Qt::Key_Home, S::moveToBeginningOfDocumentAndModifySelection},
    EditorBinding{ctrl | shift, Qt::Key_End, S::moveToEndOfDocumentAndModifySelection},
    EditorBinding{none, Qt::Key_PageUp, S::pageUp},
    EditorBinding{none, Qt::Key_PageDown, S::pageDown},
    EditorBinding{shift, Qt::Key_PageUp, S::pageUpAndModifySelection},
    EditorBinding{shift, Qt::Key_PageDown, S::pageDownAndModifySelection},
    EditorBinding{none, Qt::Key_Backspace, S::deleteBackward},
    EditorBinding{shift, Qt::Key_Backspace, S::deleteBackward},
    EditorBinding{none, Qt::Key_Delete, S::deleteForward},
    EditorBinding{alt, Qt::Key_Backspace, S::deleteWordBackward},
    EditorBinding{ctrl, Qt::Key_Backspace, S::deleteToBeginningOfLine},
    EditorBinding{none, Qt::Key_Return, S::insertNewline},
    EditorBinding{none, Qt::Key_Enter, S::insertNewline},
    EditorBinding{shift, Qt::Key_Return, S::insertNewline},
    EditorBinding{none, Qt::Key_Tab, S::insertTab},
    EditorBinding{shift, Qt::Key_Backtab, S::insertBacktab},
    EditorBinding{none, Qt::Key_Backtab, S::insertBacktab},
    EditorBinding{none, Qt::Key_Escape, S::cancelOperation},
    EditorBinding{ctrl, Qt::Key_Z, S::undo},
    EditorBinding{ctrl | shift, Qt::Key_Z, S::redo},
    EditorBinding{ctrl, Qt::Key_X, S::cut},
    EditorBinding{ctrl, Qt::Key_C, S::copy},
    EditorBinding{ctrl, Qt::Key_V, S::paste},
    EditorBinding{ctrl, Qt::Key_A, S::selectAll},
    EditorBinding{ctrl, Qt::Key_F, S::find},
    EditorBinding{ctrl, Qt::Key_G, S::findNext},
    EditorBinding{ctrl | shift, Qt::Key_G, S::findPrevious},
    EditorBinding{ctrl, Qt::Key_D, S::duplicateLines},
    EditorBinding{alt, Qt::Key_Up, S::moveLinesUp},
    EditorBinding{alt, Qt::Key_Down, S::moveLinesDown},
    EditorBinding{ctrl, Qt::Key_B, S::toggleBold},
    EditorBinding{ctrl, Qt::Key_I, S::toggleItalic},
    EditorBinding{ctrl, Qt::Key_U, S::underline},
    // The comment key is "/" or ":" wherever a layout puts them, and Shift+; where ":" is there.
    EditorBinding{ctrl, Qt::Key_Slash, S::toggleLineComment},
    EditorBinding{ctrl, Qt::Key_Colon, S::toggleLineComment},
    EditorBinding{ctrl | shift, Qt::Key_Colon, S::toggleLineComment},
    EditorBinding{ctrl | shift, Qt::Key_Semicolon, S::toggleLineComment},
    EditorBinding{ctrl, Qt::Key_Equal, S::increaseFontSize},
    EditorBinding{ctrl, Qt::Key_Plus, S::increaseFontSize},
    EditorBinding{ctrl | shift, Qt::Key_Plus, S::increaseFontSize},
    EditorBinding{ctrl, Qt::Key_Minus, S::decreaseFontSize},
    EditorBinding{ctrl, Qt::Key_0, S::resetFontSize},
    // The Mac's Control bindings of its text views.
    EditorBinding{meta, Qt::Key_K, S::deleteToEndOfParagraph},
    EditorBinding{meta, Qt::Key_Y, S::yank},
    EditorBinding{meta, Qt::Key_T, S::transpose},
    EditorBinding{meta, Qt::Key_O, S::insertNewlineIgnoringFieldEditor},
    EditorBinding{meta, Qt::Key_L, S::centerSelectionInVisibleArea},
};

}  // namespace

// Goes through the rows from the top and returns the first match, so a second row with the same
// key and modifiers would never be reached. Ctrl+Left gives moveToBeginningOfLine; Ctrl+Alt+Left
// matches no row and gives none.
std::optional<EditorSelector> editorSelector(QKeyCombination keys) {
  // Qt sets KeypadModifier on keys from the numeric pad, and the rows do not carry it. Left in, it
  // would make the equality below fail for a keypad arrow or the keypad's Enter.
  const Qt::KeyboardModifiers mods = keys.keyboardModifiers() & ~Qt::KeypadModifier;
  for (const EditorBinding& binding : editorBindings)
    if (binding.key == keys.key() && binding.modifiers == mods) return binding.selector;
  return std::nullopt;
}

// The tests run from keys that ignore modifiers, through those that need an exact set, to those
// that need only Ctrl. A new key belongs in the group whose rule it follows.
std::optional<NavigatorKey> navigatorKey(QKeyCombination keys) {
  // Modifiers have not been looked at yet, so Shift+Up is still `up` and Ctrl+Return is still
  // `return_`.
  switch (keys.key()) {
  case Qt::Key_Up: return NavigatorKey::up;
  case Qt::Key_Down: return NavigatorKey::down;
  case Qt::Key_Right: return NavigatorKey::right;
  case Qt::Key_Left: return NavigatorKey::left;
  case Qt::Key_Escape: return NavigatorKey::escape;
  case Qt::Key_Return:
  case Qt::Key_Enter: return NavigatorKey::return_;
  default: break;
  }
  const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers() & ~Qt::KeypadModifier;
  // An exact test: Shift+Delete or Ctrl+Backspace is not a delete, falls through the tests below
  // and ends as none.
  if ((keys.key() == Qt::Key_Delete || keys.key() == Qt::Key_Backspace) && modifiers == Qt::NoModifier)
    return NavigatorKey::delete_;
  // Undo and redo differ only by Shift, so both compare the whole set. Ctrl+Alt+Z equals neither
  // and ends as none.
  if (keys.key() == Qt::Key_Z && modifiers == Qt::ControlModifier) return NavigatorKey::undo;
  if (keys.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) return NavigatorKey::redo;
  // From here on Ctrl is known to be held and other modifiers are ignored, so Ctrl+Shift+D
  // duplicates just as Ctrl+D does. A plain G or D stops here.
  if (!(modifiers & Qt::ControlModifier)) return std::nullopt;
  if (keys.key() == Qt::Key_G) return NavigatorKey::groupIntoFolder;
  if (keys.key() == Qt::Key_D) return NavigatorKey::duplicate;
  return std::nullopt;
}

}  // namespace Keys
