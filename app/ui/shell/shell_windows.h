// The shell's top-level windows besides the welcome window (welcome_window.h): a project window
// shows its folder's name and owns its compile service until the project view arrives, and
// publishes its action records for the menus. Main thread.
#pragma once

#include <QMainWindow>
#include <functional>

#include "core/shell/focused_records.h"

class Panels;
class ProjectWindowView;

// What every welcome and project window runs each time it is shown: the shell lends its project
// opener to the open requests through it, so requests wait until the first window shows.
std::function<void()>& captureFinderOpen();

// A window the shell opens once by identifier ("template-picker"): a fixed size, a stand-in label
// until its content is set; without a title bar it moves by its background, which is any press
// its content leaves alone.
class StandInWindow : public QMainWindow {
  Q_OBJECT
public:
  StandInWindow(const QString& title, QSize size, bool hiddenTitleBar, QWidget* parent = nullptr);

protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The project window: its folder's ProjectWindowView, the kept frame and the menu records the
// view publishes. Closing it saves everything first.
class ProjectWindow : public QMainWindow {
  Q_OBJECT
public:
  ProjectWindow(QString canonicalFolder, Panels& panels, QWidget* parent = nullptr);

  const QString& folder() const { return folder_; }
  ProjectWindowView& view() const { return *view_; }
  const FocusedRecords& records() const { return records_; }
  void setRecords(FocusedRecords records);

Q_SIGNALS:
  void recordsChanged();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QString folder_;
  ProjectWindowView* view_;
  FocusedRecords records_;
};
