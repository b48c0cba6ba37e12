/*
 * Lets several ways of ending a row's name editing race for one callback. Return, Escape and the
 * loss of focus all go through the same function, which a flag opens only once. Dismissal sets
 * that flag without calling back, so any ending after it stays silent.
 */
#include "ui/navigator/rename_text_field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include "core/navigator/navigator_tree.h"
#include "ui/sidebar/sidebar_style.h"

RenameTextField::RenameTextField(const QString& text, std::function<void(bool)> onCommit,
                                 std::function<void(bool)> onCancel, QWidget* parent)
    : QLineEdit(text, parent), m_onCommit(std::move(onCommit)), m_onCancel(std::move(onCancel)) {
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setFont(SidebarStyle::font(13));
  // The row paints the box behind; the field only draws its text.
  setAutoFillBackground(false);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Text, SidebarStyle::color(NamedColor::label));
  setPalette(colours);
  setTextMargins(0, 0, 0, 0);
  // Queued, so the creator can place and show the field before it asks for the focus; the weak
  // pointer covers a field deleted by then.
  QPointer<RenameTextField> self(this);
  QMetaObject::invokeMethod(
      this, [self] { if (self) self->takeFocus(); }, Qt::QueuedConnection);
}

void RenameTextField::takeFocus() {
  if (m_ended || hasFocus()) return;
  setFocus(Qt::OtherFocusReason);
  const QString name = text();
  setSelection(0, int(renameStemLength(name)));
}

void RenameTextField::dismiss() { m_ended = true; }

void RenameTextField::end(bool commit, bool refocus) {
  if (m_ended) return;
  // Set before the callback: if that moves the focus, focusOutEvent comes back here and would
  // otherwise commit after an Escape.
  m_ended = true;
  const auto& report = commit ? m_onCommit : m_onCancel;
  if (report) report(refocus);
}

void RenameTextField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return end(true, true);
    case Qt::Key_Escape:
      event->accept();
      return end(false, true);
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void RenameTextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A menu or another window taking the keyboard for a moment does not end the editing.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  // Does nothing once a key or dismiss() has ended the editing.
  end(true, false);
}
