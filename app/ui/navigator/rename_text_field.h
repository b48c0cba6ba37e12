// RenameTextField: the one-line editor over a navigator row's name while it is renamed: frameless,
// drawn over the row's own box. It reports three events once each: Return commits with the tree
// refocused, Escape cancels with the tree refocused, and the end of editing otherwise (the focus
// moving elsewhere, a click outside, Tab, the field going away) commits without. It validates
// nothing; the workspace's rename does. On the next turn after it is shown it takes the focus and
// selects the name up to its last extension. Main thread.
#pragma once

#include <QLineEdit>
#include <functional>

class RenameTextField : public QLineEdit {
  Q_OBJECT
public:
  RenameTextField(const QString& text, std::function<void(bool refocus)> onCommit,
                  std::function<void(bool refocus)> onCancel, QWidget* parent = nullptr);

  // Ends without a report, for a field whose rename ended elsewhere (an arrow key, a reload).
  void dismiss();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void takeFocus();
  void end(bool commit, bool refocus);

  std::function<void(bool)> m_onCommit;
  std::function<void(bool)> m_onCancel;
  bool m_ended = false;
};
