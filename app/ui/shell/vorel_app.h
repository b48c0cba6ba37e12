// VorelApp: the program's shell over the running QApplication. It owns the window registry (the
// welcome window once, one project window per canonical folder, nothing restored) and builds
// each window's menu bar from the command table, whose items follow that window's records.
// Main thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class AboutDialog;
class QMainWindow;
class Panels;
class ProjectWindow;
class UpdaterViewModel;
class WelcomeWindow;

class VorelApp : public QObject {
  Q_OBJECT
public:
  // Without an update control "Check for Updates…" stays disabled.
  explicit VorelApp(Panels& panels, UpdaterViewModel* updater = nullptr, QObject* parent = nullptr);
  ~VorelApp() override;

  // The window of one identifier ("welcome"), made once and raised after.
  QMainWindow* openWindow(const QString& id);
  // Closes the window of that identifier; nothing when it is not open.
  void closeWindow(const QString& id);
  // The folder's project window, made once per canonical path and raised after; null (with one
  // "Vorel: " line) when the path is not a readable folder.
  ProjectWindow* openProject(const QString& folder);
  // Open Folder: the folder panel, then the recent projects and the project window.
  void openFolder();
  // The folder from the command line: Open Folder without the panel.
  ProjectWindow* openFolderArgument(const QString& folder);

  // The About dialog, its credits built anew each time.
  AboutDialog* showAbout();

  ProjectWindow* projectWindow(const QString& folder) const;
  QList<QMainWindow*> windows() const;

private:
  void installMenuBar(QMainWindow* window);
  void refreshMenus();

  Panels& panels_;
  UpdaterViewModel* updater_;
  QPointer<AboutDialog> about_;
  QHash<QString, QPointer<QMainWindow>> byId_;
  QHash<QString, QPointer<ProjectWindow>> projects_;
};
