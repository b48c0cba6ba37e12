// The paste sheet of the bibliography pane: raw entry text to append to the file as pasted. "Add"
// stays disabled while the text is blank and passes it trimmed; a message from the model shows in
// red under the editor and keeps the sheet open with the text. Escape cancels. Main thread.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class BibPasteSheet : public QDialog {
  Q_OBJECT

public:
  static constexpr int sheetWidth = 520;

  // `add` gets the trimmed text and answers none on success, else the message to show.
  BibPasteSheet(std::function<std::optional<QString>(const QString&)> add, QWidget* parent = nullptr);

  QPlainTextEdit* editor() const { return editor_; }
  QPushButton* addButton() const { return addButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QLabel* errorLabel() const { return error_; }
  // Empties the text and the message.
  void reset();
  void submit();

private:
  std::function<std::optional<QString>(const QString&)> add_;
  QPlainTextEdit* editor_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};
