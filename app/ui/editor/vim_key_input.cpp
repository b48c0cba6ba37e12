/*
 * Translates Qt key events into the keys the Vim engine understands. Modifiers and named keys are
 * sorted out first, and what remains is judged by the text it types.
 */
#include "ui/editor/vim_key_input.h"

#include <QKeyEvent>

namespace VimKeyInput {

namespace {

// Shift rules a key out, so Ctrl+Shift+R is not taken for Ctrl+R.
std::optional<VimKey> controlKey(const QKeyEvent& event, bool controlKeys) {
  if (!controlKeys || (event.modifiers() & Qt::ShiftModifier)) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_R: return VimKey::ctrl(QLatin1Char('r'));
    case Qt::Key_D: return VimKey::ctrl(QLatin1Char('d'));
    case Qt::Key_U: return VimKey::ctrl(QLatin1Char('u'));
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<VimKey> key(const QKeyEvent& event, bool controlKeys) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (modifiers & Qt::ControlModifier) return controlKey(event, controlKeys);
  // Named keys come before the text test, which would reject Escape and Backspace as control
  // characters.
  switch (event.key()) {
    case Qt::Key_Left: return VimKey::char_(QStringLiteral("h"));
    case Qt::Key_Right: return VimKey::char_(QStringLiteral("l"));
    case Qt::Key_Down: return VimKey::char_(QStringLiteral("j"));
    case Qt::Key_Up: return VimKey::char_(QStringLiteral("k"));
    case Qt::Key_Escape: return VimKey::escape();
    case Qt::Key_Backspace: return VimKey::char_(QString(QChar(0x7F)));
    default: break;
  }
  if (modifiers & Qt::MetaModifier) return controlKey(event, controlKeys);
  // One scalar below the private-use range the Mac gives function keys; no control character.
  const QString text = event.text();
  // A character that takes two UTF-16 units is refused here, as is a key that types nothing.
  if (text.size() != 1) return std::nullopt;
  const char16_t unit = text.at(0).unicode();
  if (unit < 0x20 || unit > 0xF6FF || unit == 0x7F || QChar::isSurrogate(unit)) return std::nullopt;
  return VimKey::char_(text);
}

VimEngine::KeyPress press(const QKeyEvent& event, const VimEngine& engine) {
  // Ctrl+Escape is not an Escape for the engine; Escape with other modifiers still is.
  const bool escape = event.key() == Qt::Key_Escape && !(event.modifiers() & Qt::ControlModifier);
  return VimEngine::KeyPress{escape, key(event, engine.takesControlKeys())};
}

}  // namespace VimKeyInput
