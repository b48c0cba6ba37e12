// NavigatorTree: the project navigator's state and rules without a window. It draws nothing and
// owns no file: the tree is the workspace's root FileNode, shared, whose folders it loads when it
// opens or reveals them (never while flattening). It keeps the selection, the open folders, the
// click history and the inline rename, and answers the tree's keys; a view turns its answers into
// scrolling, focus and opening. Main thread only.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <Qt>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "core/workspace/file_node.h"

// One visible row. Rows are equal when their nodes' URLs are; the level is not compared.
struct FlatNode {
  std::shared_ptr<FileNode> node;
  qint64 level = 0;  // 0 for the entries directly in the project folder
  bool operator==(const FlatNode& other) const { return node->url == other.node->url; }
};

// The selected URLs in the order they were added, so "the first selected item" is stable and,
// with one item selected, always that item.
class UrlSelection {
public:
  bool contains(const QUrl& url) const { return m_members.contains(url); }
  qsizetype size() const { return m_order.size(); }
  bool isEmpty() const { return m_order.isEmpty(); }
  const QUrl& first() const { return m_order.first(); }
  const QList<QUrl>& items() const { return m_order; }
  void insert(const QUrl& url);
  void remove(const QUrl& url);
  void setOnly(const QUrl& url);
  void clear();
  // Replaces each item with `map` of it, keeping the order; items mapped to none stay.
  void remap(const std::function<std::optional<QUrl>(const QUrl&)>& map);
  bool operator==(const UrlSelection& other) const { return m_members == other.m_members; }

private:
  QList<QUrl> m_order;
  QSet<QUrl> m_members;
};

// How much of a name the rename field preselects: up to its last extension (main.rnl: main,
// archive.tar.gz: archive.tar), all of a name without one. A leading period starts no extension.
qsizetype renameStemLength(const QString& name);

class NavigatorTree {
public:
  static constexpr double doubleClickSeconds = 0.4;

  NavigatorTree(std::shared_ptr<FileNode> root, const QUrl& rootURL);

  // The workspace replaced its tree (another folder, or after a reload).
  void setRoot(std::shared_ptr<FileNode> root) { m_root = std::move(root); }
  const std::shared_ptr<FileNode>& root() const { return m_root; }

  // The visible rows below `nodes`: each node, then, for an open folder, its loaded children.
  QList<FlatNode> flatten(const QList<std::shared_ptr<FileNode>>& nodes, qint64 level) const;
  // The whole tree as shown; the project folder itself has no row.
  QList<FlatNode> rows() const;
  // Selected rows whose upper, or lower, neighbour row is selected too (both empty unless more
  // than one item is selected): rows merge adjacent selected backgrounds with them.
  struct Joins {
    QSet<QUrl> upper;
    QSet<QUrl> lower;
  };
  Joins selectionJoins(const QList<FlatNode>& rows, const UrlSelection& drawn) const;

  // Depth-first through the loaded tree, comparing cleaned paths; null when nothing matches.
  std::shared_ptr<FileNode> findNode(const QUrl& url) const;
  // findNode() for many URLs in one walk of the loaded tree: each result is null when not found.
  QList<std::shared_ptr<FileNode>> findNodes(const QList<QUrl>& urls) const;
  // Loads the folders between the project folder and `url`, outermost first.
  void loadPath(const QUrl& url);
  void expandAncestors(const QUrl& url);
  // Makes `url`'s row exist and selects it alone; nothing when it is already selected.
  void reveal(const std::optional<QUrl>& url);

  // Opens a closed folder (loading it first) or closes an open one.
  void toggleExpand(FileNode& folder);

  // A single click at `seconds` on the injectable clock, with the click's own modifiers (Ctrl
  // toggles, Shift extends). A second click on the same row within 0.4 s starts renaming instead.
  enum class Tap { Selected, RenameStarted };
  Tap handleRowTap(const QUrl& url, Qt::KeyboardModifiers modifiers, double seconds);
  void clickSelect(const QUrl& url, Qt::KeyboardModifiers modifiers);

  // Key handlers: whether the key was handled, and the row (index into rows()) to scroll to.
  struct KeyResult {
    bool handled = false;
    std::optional<qsizetype> scrollTo;
    bool refocus = false;  // a rename the key cancelled gives the focus back to the tree
  };
  KeyResult pressArrow(int delta);  // up (-1) or down (+1), on press and repeat
  void releaseArrow() { arrowNavigating = false; }
  KeyResult pressRight();
  KeyResult pressLeft();
  KeyResult pressEscape();
  KeyResult pressReturn();

  // Moves the selection by `delta` rows, clamped; with no selected row, up takes the last row and
  // down the first. The index of the new row, none when there are no rows.
  std::optional<qsizetype> moveSelection(int delta);

  // Inline rename. commitRename() gives the node and the text to hand to the workspace's rename,
  // none when no rename was running or its item is gone.
  void startRename(const QUrl& url);
  struct Commit {
    std::shared_ptr<FileNode> node;
    QString name;
  };
  std::optional<Commit> commitRename();
  void cancelRename() { renamingURL.reset(); }
  // An item moved from `from` to `to` (a rename): the selection, the open folders and the click
  // history follow it and what lies inside it, and open folders are loaded again at their new place.
  void remap(const QUrl& from, const QUrl& to);

  UrlSelection selection;
  QSet<QUrl> expandedFolders;
  std::optional<QUrl> renamingURL;
  QString renameText;
  double lastClickTime = -std::numeric_limits<double>::infinity();
  std::optional<QUrl> lastClickedURL;
  bool arrowNavigating = false;

private:
  static void load(FileNode& folder);
  bool isAboveRoot(const QUrl& url) const;

  std::shared_ptr<FileNode> m_root;
  QUrl m_rootURL;
  QString m_rootPath;
};
