// Panels that answer every question with nothing, keeping the user's edits: for tests and
// benchmarks that open no panel, or override the one they answer.
#pragma once

#include "ui/shell/panels.h"

class NoPanels : public Panels {
public:
  std::optional<QString> chooseProjectFolder(QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseNewProjectLocation(QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseProjectFile(QWidget*) override { return std::nullopt; }
  ConflictChoice askAboutDiskConflict(QWidget*, const QUrl&) override { return ConflictChoice::keepMyEdits; }
  std::optional<QString> chooseExportDestination(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }
  void showExportError(QWidget*, const QString&) override {}
  bool confirmMoveToTrash(QWidget*, const QString&) override { return false; }
};
