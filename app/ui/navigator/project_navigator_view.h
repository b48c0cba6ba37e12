// ProjectNavigatorView: the explorer tab's file tree: a list view with uniform rows over the
// navigator's flat model, painted by a delegate with NavigatorRow. It forwards clicks (with the
// event's own modifiers and the injectable clock) and keys to the NavigatorController, lays the
// rename field over the renaming row, and scrolls and takes the focus when the controller asks.
// It draws the selection emphasized only while it holds the keyboard itself. While it has the
// focus it claims Ctrl+G, Ctrl+D, Ctrl+Z and Ctrl+Shift+Z from the window's shortcuts. Its context
// menus run the file commands; moving to the Trash asks through Panels first. Every row is a drag
// source of its URL; a drop on a folder row moves into that folder, anywhere else into the project
// folder, for rows and for files from the file manager alike. Main thread.
#pragma once

#include <QListView>
#include <QPointer>
#include <QPixmap>
#include <functional>
#include <memory>

#include "core/navigator/navigator_controller.h"
#include "core/navigator/navigator_model.h"
#include "ui/navigator/rename_text_field.h"

class Panels;
class QMenu;
class UndoManager;
class Workspace;

class ProjectNavigatorView : public QListView {
  Q_OBJECT
public:
  // Room below the last row that takes clicks as the empty area.
  static constexpr int fillerHeight = 60;

  explicit ProjectNavigatorView(Workspace& workspace, QWidget* parent = nullptr);
  ~ProjectNavigatorView() override;

  // Whether the explorer tab is the selected one; only then can the tree hold the keyboard, and
  // it takes it when it becomes active.
  void setActive(bool active);
  bool isActive() const { return m_active; }

  NavigatorController& controller() { return *m_controller; }
  const NavigatorModel& navigatorModel() const { return *m_model; }
  // The row of `url` in viewport coordinates; empty when it is not shown.
  QRect rowRect(const QUrl& url) const;
  RenameTextField* renameField() const { return m_renameField; }
  // How many rows the last paint drew.
  int paintedRows() const { return m_paintedRows; }

  // The Trash confirmation's panels and the window's undo manager for file operations.
  void setFileOperations(Panels* panels, UndoManager* undoManager);

  // The context menu of a row (its index) or of the empty area (an invalid index).
  std::unique_ptr<QMenu> contextMenu(const QModelIndex& row);
  // The folder a drag hovers over, drawn as a drop target.
  const QUrl& dropTarget() const { return m_dropTarget; }
  // A drag over `point` (viewport coordinates) marks the folder row there; leaving clears it.
  void hoverDrag(const QPoint& point);
  void endHover();
  // A drop of `urls` at `point`: whether it is taken. The move follows on the next turn.
  bool dropURLs(const QList<QUrl>& urls, const QPoint& point);
  // What a row's drag shows: the row at level 0 in normal colours, padded.
  QPixmap dragPreview(const QUrl& url) const;

  // Seconds of a monotonic clock, for the double click; tests replace it.
  std::function<double()> clock;
  // Shows items in the file manager; by default over D-Bus, else by opening their folder.
  std::function<void(const QList<QUrl>&)> showItems;
  // The clipboard's plain text, empty without one (an image only, say).
  std::function<QString()> clipboardText;

protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void updateGeometries() override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  friend class NavigatorRowDelegate;

  // Whether the key is one the tree answers now, for the shortcut claim.
  bool claims(const QKeyEvent& event) const;
  void followController();
  void syncRenameField();
  void placeRenameField();
  void scrollToURL(const QUrl& url);
  void takeFocus();
  void confirmDeletion();
  void startDrag(const QUrl& url);
  // The folder a drop at `point` goes into: a folder row's, else the project folder.
  QUrl dropFolderAt(const QPoint& point, bool* onFolderRow) const;
  // The dropped file URLs; anything else is skipped with a line in the log.
  static QList<QUrl> fileURLs(const QList<QUrl>& urls);
  void setDropTarget(const QUrl& url);

  Workspace& m_workspace;
  std::unique_ptr<NavigatorController> m_controller;
  std::unique_ptr<NavigatorModel> m_model;
  QPointer<RenameTextField> m_renameField;
  QUrl m_renameFieldURL;
  QUrl m_dropTarget;
  Panels* m_panels = nullptr;
  QPoint m_pressPoint;
  QUrl m_pressedURL;
  bool m_active = false;
  bool m_shownOnce = false;
  int m_paintedRows = 0;
};
