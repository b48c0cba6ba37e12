// The "What's New" window: Vorel's icon, "What's New in Vorel" and the version over this release's
// notes, and "Continue" (Return presses it), which closes it. Fixed at 540 × 600. Main thread.
#pragma once

#include <QMainWindow>
#include <QWidget>

class QPushButton;

// A markdown text line by line: headings, bullets, dividers and spacers, each line's inline
// markup formatted; a line whose markup is malformed shows exactly as written.
class MarkdownText : public QWidget {
  Q_OBJECT
public:
  explicit MarkdownText(const QString& markdown, QWidget* parent = nullptr);
};

class ReleaseNotesWindow : public QMainWindow {
  Q_OBJECT
public:
  static constexpr QSize size{540, 600};
  explicit ReleaseNotesWindow(QWidget* parent = nullptr);
  QPushButton* continueButton() const { return continue_; }

private:
  QPushButton* continue_;
};
