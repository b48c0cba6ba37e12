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

Q_SIGNALS:
  void changed();
  void scrollRequested(const QUrl& url);  // bring this row into view, without animation
  void focusRequested();                  // give the tree the keyboard focus

private:
  void selectionMaybeChanged(const UrlSelection& before);
  void settleIfOpen();
  void selectedFileChanged();
  void frozenChanged(bool frozen);
  void scheduleArrowOpen();
  void requestFocusLater();

  Workspace& m_workspace;
  NavigatorTree m_tree;
  UrlSelection m_settledSelection;
  std::optional<QUrl> m_pendingOpenURL;
  std::unique_ptr<QObject> m_arrowOpenWork;
};
