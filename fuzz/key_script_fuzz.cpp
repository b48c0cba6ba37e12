// Bytes as key presses (a key and its modifiers) through the editor's key table into an editor
// core without a window: moves, deletions, Return, Tab, undo, redo, cut and paste, and typed
// text with emoji and combining marks. After every key the selection lies within the text, its
// ends on grapheme boundaries, anchor and head agree with it, and the storage equals the text
// the editor pushes.
#include <QCoreApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>
#include <cstdlib>

#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/shell/keys.h"
#include "core/workspace/open_document.h"

namespace {

bool onBoundary(const QString& text, qint64 offset) {
  if (offset <= 0 || offset >= text.size()) return true;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(int(offset));
  return finder.isAtBoundary();
}

void check(const EditorCore& core) {
  const QString& text = core.presentedDocument->nativeText();
  const qint64 length = text.size();
  const TextRange selection = core.selection;
  if (selection.location < 0 || selection.length < 0 || selection.location + selection.length > length) std::abort();
  if (core.selectionAnchor < 0 || core.selectionAnchor > length || core.selectionHead < 0 || core.selectionHead > length)
    std::abort();
  if (selection.location != std::min(core.selectionAnchor, core.selectionHead) ||
      selection.length != std::abs(core.selectionHead - core.selectionAnchor))
    std::abort();
  if (!onBoundary(text, selection.location) || !onBoundary(text, selection.location + selection.length)) std::abort();
  if (core.presentedDocument->storage().string() != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Qt::Key keys[] = {Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down, Qt::Key_Home,
                                 Qt::Key_End,       Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab,
                                 Qt::Key_Backtab,   Qt::Key_Escape, Qt::Key_Z,      Qt::Key_X,    Qt::Key_V,
                                 Qt::Key_A,         Qt::Key_D,      Qt::Key_F,      Qt::Key_Minus, Qt::Key_unknown};
  static const QString typed[] = {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("😀"),
                                  QStringLiteral("e\u0301"), QStringLiteral("- "), QStringLiteral("3.14"),
                                  QStringLiteral("(x)"), QStringLiteral("\n")};
  EditorCore core(QString(), QStringLiteral("mono@13.0"), 13);
  QString clipboard = QStringLiteral("p😀");
  check(core);
  for (size_t at = 0; at + 1 < size; at += 2) {
    const uint8_t code = data[at];
    const uint8_t bits = data[at + 1];
    if (code >= 200) {
      // A click: the caret to the boundary at or after an offset from the bytes.
      const QString& text = core.presentedDocument->nativeText();
      qint64 offset = text.isEmpty() ? 0 : bits % (text.size() + 1);
      while (!onBoundary(text, offset)) ++offset;
      core.selectionAnchor = core.selectionHead = offset;
      core.selection = TextRange{offset, 0};
      core.afterSelectionChange(true, false, true);
    } else if (code >= 100) {
      EditorActions::insertText(core, typed[code % 8]);
    } else {
      Qt::KeyboardModifiers modifiers;
      if (bits & 1) modifiers |= Qt::ShiftModifier;
      if (bits & 2) modifiers |= Qt::ControlModifier;
      if (bits & 4) modifiers |= Qt::AltModifier;
      if (bits & 8) modifiers |= Qt::MetaModifier;
      const Qt::Key key = keys[code % 20];
      if (const std::optional<EditorSelector> selector = Keys::editorSelector(QKeyCombination(modifiers, key))) {
        if (!(modifiers & Qt::ControlModifier) || key == Qt::Key_Backspace || key == Qt::Key_Left ||
            key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End)
          core.closeTypingUndoGroup();
        switch (*selector) {
          case EditorSelector::copy:
            clipboard = EditorActions::selectedText(core);
            break;
          case EditorSelector::cut:
            clipboard = EditorActions::selectedText(core);
            EditorActions::deleteSelection(core);
            break;
          case EditorSelector::paste:
            EditorActions::paste(core, clipboard);
            break;
          default:
            EditorActions::perform(core, *selector);
        }
      }
    }
    check(core);
  }
  return 0;
}
