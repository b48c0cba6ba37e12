// RunelCompilerListView: the compiler versions for the settings window, one row each from the
// built-in compiler down to the oldest library, then the store's last download error. A row
// shows the version's title with its "Built-in" and "Selected" badges, its description, and one
// control: "Use", "Download", a progress bar while it downloads, or "Use" and a delete button once
// it is installed. Nothing is ever disabled.
//
// The view keeps no state: it redraws from the settings and the store on every change they
// publish. Downloads belong to the store, so closing the list never stops one. Main thread.
#pragma once

#include <QWidget>
#include <array>

#include "core/settings/runel_version.h"

class AppSettings;
class CompilerVersionStore;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

class RunelCompilerListView : public QWidget {
  Q_OBJECT
public:
  RunelCompilerListView(AppSettings& settings, CompilerVersionStore& store, QWidget* parent = nullptr);

  // One row's parts, named for tests: "builtIn" and "selected" are the badges.
  struct Row {
    QWidget* row = nullptr;
    QLabel* title = nullptr;
    QLabel* builtIn = nullptr;
    QLabel* selected = nullptr;
    QLabel* detail = nullptr;
    QPushButton* use = nullptr;
    QPushButton* download = nullptr;
    QToolButton* remove = nullptr;
    QProgressBar* progress = nullptr;
  };
  const Row& row(RunelVersion version) const { return rows_[std::size_t(version)]; }
  // The error line and its text; hidden without an error.
  QWidget* errorLine() const { return errorLine_; }
  QLabel* errorText() const { return errorText_; }

private:
  void refresh();
  void use(RunelVersion version);
  void download(RunelVersion version);
  void remove(RunelVersion version);

  AppSettings& settings_;
  CompilerVersionStore& store_;
  std::array<Row, 5> rows_;
  QWidget* errorLine_ = nullptr;
  QLabel* errorText_ = nullptr;
};
