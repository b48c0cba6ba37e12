// Panels: the file panels the shell and the workspace run, behind an interface so tests answer
// them. The real ones are Qt's own (non-native) dialogs. Main thread.
#pragma once

#include <QString>
#include <optional>

class QWidget;

class Panels {
public:
  virtual ~Panels() = default;
  // The project-folder panel; none when cancelled.
  virtual std::optional<QString> chooseProjectFolder(QWidget* parent) = 0;

  static Panels& qt();
};
