// Bytes as key presses (a key and its modifiers) through the editor's key table into an editor
// core without a window: moves, deletions, Return, Tab, undo, redo, cut and paste, the line, kill
// and formatting commands, typed text with pairs, emoji and combining marks under the typing rules
// (in markup or maths, at once or after typing), and input-method compositions with replacement
// ranges anywhere. After every key the selection lies within the text, its ends on grapheme
// boundaries, anchor and head agree with it, the storage equals the text the editor pushes and
// holds no unpaired surrogate; at the end, undoing everything gives back the first text.
#include <QCoreApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>
#include <cstdlib>

#include "core/compile/bridge_api.h"
#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/editor/format_actions.h"
#include "core/editor/input_client.h"
#include "core/editor/typing_rules.h"
#include "core/shell/keys.h"
#include "core/workspace/open_document.h"

namespace {

// The syntactic mode the typing rules see: set from the bytes, so maths comes and goes.
uint32_t mode = 0;
uint32_t fakeMode(const char*, uint32_t) noexcept { return mode; }

bool onBoundary(const QString& text, qint64 offset) {
  if (offset <= 0 || offset >= text.size()) return true;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(int(offset));
  return finder.isAtBoundary();
}

bool hasUnpairedSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())) return true;
    if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return true;
  }
  return false;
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
  if (hasUnpairedSurrogate(text)) std::abort();
  const TextRange marked = core.markedTextRange;
  if (marked.location >= 0 && (marked.length < 0 || marked.location + marked.length > length)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  static BridgeApi api = BridgeApi::real();
  api.cursorMode = &fakeMode;
  BridgeApi::install(&api);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Qt::Key keys[] = {
      Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,    Qt::Key_Down,  Qt::Key_Home,      Qt::Key_End,   Qt::Key_Backspace,
      Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Escape,  Qt::Key_Z,     Qt::Key_X,
      Qt::Key_V,      Qt::Key_A,     Qt::Key_D,     Qt::Key_F,     Qt::Key_Minus,     Qt::Key_unknown, Qt::Key_K,
      Qt::Key_Y,      Qt::Key_T,     Qt::Key_O,     Qt::Key_L,     Qt::Key_B,         Qt::Key_I,     Qt::Key_U,
      Qt::Key_Slash,  Qt::Key_Colon, Qt::Key_Equal, Qt::Key_0};
  constexpr int keyCount = sizeof(keys) / sizeof(keys[0]);
  static const QString typed[] = {QStringLiteral("a"),  QStringLiteral(" "),  QStringLiteral("😀"),
                                  QStringLiteral("e\u0301"), QStringLiteral("- "), QStringLiteral("3.14"),
                                  QStringLiteral("(x)"), QStringLiteral("\n"), QStringLiteral("("),
                                  QStringLiteral(")"),  QStringLiteral("$"),  QStringLiteral("*"),
                                  QStringLiteral("_"),  QStringLiteral("{"),  QStringLiteral("\""),
                                  QStringLiteral("//")};
  static const QString firsts[] = {QString(), QStringLiteral("(x)\n  - a\n$ $\n"),
                                   QStringLiteral("a😀e\u0301\n{\n  \n}\n// c")};
  static const QString composed[] = {QStringLiteral("n"), QStringLiteral("你好"), QStringLiteral("e\u0301"),
                                     QStringLiteral("😀x"), QString()};
  if (size < 1) return 0;
  const QString first = firsts[data[0] % 3];
  EditorCore core(first, QStringLiteral("mono@13.0"), 13);
  core.bracketMatchingImmediate = (data[0] & 4) == 0;
  mode = (data[0] >> 3) % 6;
  QString clipboard = QStringLiteral("p😀\r\n");
  check(core);
  for (size_t at = 1; at + 1 < size; at += 2) {
    const uint8_t code = data[at];
    const uint8_t bits = data[at + 1];
    if (code >= 200) {
      // A click: the caret to the boundary at or after an offset from the bytes.
      const QString& text = core.presentedDocument->nativeText();
      qint64 offset = text.isEmpty() ? 0 : bits % (text.size() + 1);
      while (!onBoundary(text, offset)) ++offset;
      core.closeTypingUndoGroup();
      core.selectionAnchor = core.selectionHead = offset;
      core.selection = TextRange{offset, 0};
      core.afterSelectionChange(true, false, true);
    } else if (code >= 180) {
      // An input-method event: a composition (the caret somewhere in it), a commit, or a cancel,
      // with a replacement range that may lie outside the text.
      std::optional<TextRange> replacement;
      if (bits & 1) replacement = InputClient::clampedRange(core, TextRange{qint64(bits >> 1) - 40, (bits >> 5) - 2});
      if (code % 3 == 0)
        TypingRules::insertText(core, composed[bits % 4], replacement);
      else
        InputClient::setMarkedText(core, composed[bits % 5], qint64(bits % 7) - 1, replacement);
    } else if (code >= 170) {
      FormatActions::applyFormat(core, EditorFormatAction(code % 7));
    } else if (code >= 100) {
      EditorActions::insertText(core, typed[code % 16]);
    } else if (code >= 95) {
      mode = bits % 6;
    } else {
      Qt::KeyboardModifiers modifiers;
      if (bits & 1) modifiers |= Qt::ShiftModifier;
      if (bits & 2) modifiers |= Qt::ControlModifier;
      if (bits & 4) modifiers |= Qt::AltModifier;
      if (bits & 8) modifiers |= Qt::MetaModifier;
      const Qt::Key key = keys[code % keyCount];
      if (const std::optional<EditorSelector> selector = Keys::editorSelector(QKeyCombination(modifiers, key))) {
        if (modifiers != Qt::NoModifier || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
            key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End)
          core.closeTypingUndoGroup();
        switch (*selector) {
          case EditorSelector::copy:
            if (core.selection.length > 0) clipboard = EditorActions::selectedText(core);
            break;
          case EditorSelector::cut:
            if (core.selection.length > 0) clipboard = EditorActions::selectedText(core);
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
  for (int steps = 0; steps < 100000 && core.presentedDocument->undoManager().canUndo(); ++steps) core.undo();
  if (core.presentedDocument->nativeText() != first) std::abort();
  return 0;
}
