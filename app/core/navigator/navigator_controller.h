// NavigatorController: the file tree's state tied to a window's Workspace. It opens the file the
// user selects alone (on the next turn, or 0.15 s after an arrow key is released), keeps the drawn
// selection where it was while a file switch is pending or frozen, and follows the workspace's
// active file by revealing it. Views call its actions with the event's own modifiers and clock
// and redraw on changed(); it never touches a widget. Main thread only.
#pragma once

#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/navigator/navigator_tree.h"

class UndoManager;
class Workspace;

class NavigatorController : public QObject {
  Q_OBJECT

public:
  static constexpr int arrowOpenDelayMs = 150;

  explicit NavigatorController(Workspace& workspace, QObject* parent = nullptr);
  ~NavigatorController() override;

  const NavigatorTree& tree() const { return m_tree; }

  // The selection as drawn: the settled one while a switch is pending or the gate is frozen.
  const UrlSelection& displayedSelection() const;
  // The row drawn faintly as the file being opened, if any.
  std::optional<QUrl> pendingHighlightURL() const;
  const std::optional<QUrl>& pendingOpenURL() const { return m_pendingOpenURL; }

  // User actions; each runs the selection-change rules when the selection moved.
  NavigatorTree::Tap tapRow(const QUrl& url, Qt::KeyboardModifiers modifiers, double seconds);
  void tapEmptyArea();
  NavigatorTree::KeyResult pressArrow(int delta);
  void releaseArrow();
  NavigatorTree::KeyResult pressRight();
  NavigatorTree::KeyResult pressLeft();
  NavigatorTree::KeyResult pressEscape();
  NavigatorTree::KeyResult pressReturn();
  void toggleExpand(FileNode& folder);
  void setRenameText(const QString& text);
  // From the rename field: Return commits with refocus, Escape cancels with refocus, the end of
  // editing commits without. The workspace checks and logs the name.
  void commitRename(bool refocus);
  void cancelRename(bool refocus);

  // Asks the workspace, on the next turn, to make a file active; folders and unknown URLs do nothing.
  void openFile(const std::optional<QUrl>& url);

  // File commands of the menus and keys. New items end selected and in rename, one turn later.
  // `content` is the clipboard's text for New File from Clipboard, else empty.
  void createFile(const QUrl& folder, const QString& content);
  void createFolder(const QUrl& folder);
  // The selection into a new folder beside its first item (Ctrl+G).
  void groupSelection();
  // A row's item, or the whole selection when the row is part of it; no row: the selection (Ctrl+D).
  void duplicate(const std::optional<QUrl>& row);
  void selectAndRename(const QUrl& url);
  // The menu's Rename: the row alone, selected, in rename.
  void startRename(const QUrl& url);
  // The Trash asks first: these fill pendingDeletion() and signal; the view confirms or cancels.
  void requestTrash(const QUrl& row);
  bool requestDelete();  // the delete key: the selection, not while renaming
  void confirmDelete();
  void cancelDelete();
  const QList<QUrl>& pendingDeletion() const { return m_pendingDeletion; }
  // What "Show in File Manager" shows for a row: the selection when the row is one of several.
  QList<QUrl> fileManagerItems(const QUrl& row) const;
  // Drops: what a drop of `dropped` moves, whether it can go into `folder`, and the move itself,
  // on the next turn, after which the moved items are selected where they went.
  QList<QUrl> dropPayload(const QList<QUrl>& dropped) const;
  bool canDrop(const QList<QUrl>& payload, const QUrl& folder) const;
  void dropLater(const QList<QUrl>& payload, const QUrl& folder);
  void selectMoved(const QList<QUrl>& moved);
  // The tree's undo and redo reach the window's file operations.
  void undo();
  void redo();
  // The window's undo manager for file operations; none: trashing cannot be undone.
  UndoManager* undoManager = nullptr;

Q_SIGNALS:
  void changed();
  void scrollRequested(const QUrl& url);  // bring this row into view, without animation
  void focusRequested();                  // give the tree the keyboard focus
  void deleteConfirmationRequested();     // ask about pendingDeletion()

private:
  void selectionMaybeChanged(const UrlSelection& before);
  void settleIfOpen();
  void selectedFileChanged();
  void frozenChanged(bool frozen);
  void scheduleArrowOpen();
  void requestFocusLater();
  void openFolder(const QUrl& url);

  Workspace& m_workspace;
  NavigatorTree m_tree;
  UrlSelection m_settledSelection;
  std::optional<QUrl> m_pendingOpenURL;
  std::unique_ptr<QObject> m_arrowOpenWork;
  QList<QUrl> m_pendingDeletion;
};
