// CompatNoticeBanner: the strip under the tab bar that shows the older-compiler notice, with its
// switch or download button (a busy bar while the download runs) and a dismiss button. Takes no
// space while the notice has nothing to say. Main thread.
#pragma once

#include <QWidget>

class CompatNotice;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

class CompatNoticeBanner : public QWidget {
  Q_OBJECT
public:
  explicit CompatNoticeBanner(CompatNotice& notice, QWidget* parent = nullptr);

  QLabel* icon() const { return icon_; }
  QLabel* message() const { return message_; }
  QPushButton* actionButton() const { return action_; }
  QProgressBar* spinner() const { return spinner_; }
  QToolButton* dismissButton() const { return dismiss_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();

  CompatNotice& notice_;
  QLabel* icon_;
  QLabel* message_;
  QPushButton* action_;
  QProgressBar* spinner_;
  QToolButton* dismiss_;
};
