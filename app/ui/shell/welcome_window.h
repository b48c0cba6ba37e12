// The welcome window: Vorel's icon, name and version, the three ways to open a project ("Open
// Folder…", "New Project from Template…", "Open File…") and, on the right, the recent projects.
// Opening a project from here closes the window. Frameless at Linux's fixed 760 × 460; it moves
// when its empty background is dragged. Each showing prunes the recent list and runs the
// release-notes rule. Main thread.
#pragma once

#include <QMainWindow>
#include <QUrl>

class DefaultsStore;
class Panels;
class QMenu;
class QPushButton;
class QLabel;
class QVBoxLayout;
class RecentProjects;

// One recent folder: its name over its display path, shortened in the middle to fit.
class WelcomeRecentRow : public QWidget {
  Q_OBJECT
public:
  WelcomeRecentRow(const QUrl& url, QWidget* parent);
  const QUrl& url() const { return url_; }
  QString name() const;
  // The display path as drawn at the row's current width.
  QString shownPath() const;
  // The row's context menu, "Remove from Recents"; made anew each time.
  QMenu* makeContextMenu();
  QSize sizeHint() const override;

Q_SIGNALS:
  void clicked(const QUrl& url);
  void removeRequested(const QUrl& url);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  QUrl url_;
  QString path_;
};

class WelcomeWindow : public QMainWindow {
  Q_OBJECT
public:
  // Linux takes the earlier systems' fixed welcome size.
  static constexpr QSize size{760, 460};
  // And the earlier systems' template picker size.
  static constexpr QSize pickerSize{980, 640};
  static constexpr int recentColumnWidth = 280;

  WelcomeWindow(Panels& panels, RecentProjects& recents, DefaultsStore& defaults, QWidget* parent = nullptr);

  QPushButton* openFolderButton() const { return openFolder_; }
  QPushButton* newProjectButton() const { return newProject_; }
  QPushButton* openFileButton() const { return openFile_; }
  QPushButton* closeButton() const { return close_; }
  QList<WelcomeRecentRow*> rows() const;
  // "No recent projects", shown while the list is empty.
  QLabel* emptyLabel() const { return empty_; }

  // The recent list's background: (44, 43, 48) dark, (247, 249, 249) light.
  static QColor recentListColor(bool dark);

  void openFolder();
  void openFile();
  void openRecent(const QUrl& folder);

Q_SIGNALS:
  // The shell opens (or raises) the folder's project window.
  void openProjectRequested(const QString& folder);
  void templatePickerRequested();
  void releaseNotesRequested();

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void rebuildList();
  void applyAppearance();

  Panels& panels_;
  RecentProjects& recents_;
  DefaultsStore& defaults_;
  QPushButton* openFolder_;
  QPushButton* newProject_;
  QPushButton* openFile_;
  QPushButton* close_;
  QLabel* version_;
  QLabel* note_;
  QLabel* heading_;
  QLabel* empty_;
  QWidget* listHost_;
  QVBoxLayout* listLayout_;
};
