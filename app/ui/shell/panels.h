// Panels: the file panels the shell and the workspace run, behind an interface so tests answer
// them. The real ones are Qt's own (non-native) modal dialogs. Each returns none when cancelled.
// Main thread.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "core/workspace/conflict_alert.h"

class QWidget;

class Panels {
public:
  virtual ~Panels() = default;
  // A folder to open as the project.
  virtual std::optional<QString> chooseProjectFolder(QWidget* parent) = 0;
  // Where to create a new project: the chosen location plus the typed name; the caller creates it.
  virtual std::optional<QString> chooseNewProjectLocation(QWidget* parent) = 0;
  // A source file whose folder opens as the project.
  virtual std::optional<QString> chooseProjectFile(QWidget* parent) = 0;
  // The window-modal warning about a file changed on disk under unsaved edits.
  virtual ConflictChoice askAboutDiskConflict(QWidget* parent, const QUrl& url) = 0;
  // Where to export a PDF: the save panel "Export PDF", opening in `folder` with `fileName`.
  virtual std::optional<QString> chooseExportDestination(QWidget* parent, const QString& folder,
                                                         const QString& fileName) = 0;
  // The warning "Export Failed" with `message`, window-modal over `parent` when there is one.
  virtual void showExportError(QWidget* parent, const QString& message) = 0;
  // The window-modal question before the navigator moves items to the Trash: "Move to Trash"
  // (destructive) or "Cancel", under the message "This operation cannot be undone.". Whether to go on.
  virtual bool confirmMoveToTrash(QWidget* parent, const QString& title) = 0;

  // The window-modal alert "Couldn’t Create Project" with the system's `message` and "OK". None by
  // default, for panels that never create projects.
  virtual void showCreationError(QWidget* parent, const QString& message) {
    (void)parent;
    (void)message;
  }

  // The window-modal question before the bibliography pane deletes records: `title`, `message`
  // and the destructive `button`, or Cancel. Whether to go on; never by default.
  virtual bool confirmDeleteRecords(QWidget* parent, const QString& title, const QString& button,
                                    const QString& message) {
    (void)parent, (void)title, (void)button, (void)message;
    return false;
  }

  // A folder of the user's packages to register as a namespace: the folder panel "Register".
  // None by default, so panels that never ask need not answer.
  virtual std::optional<QString> chooseNamespaceFolder(QWidget* parent) {
    (void)parent;
    return std::nullopt;
  }

  static Panels& qt();
};
