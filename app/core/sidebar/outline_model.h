// The document outline's rules: the tree of headings, its visible rows, the heading that holds the
// caret, and the keys and clicks that move the selection. OutlineModel is the flat list model of
// the visible rows the outline panel's list shows; it keeps the entries, the collapsed ids and the
// selected id, which name positions, not headings, so a reload neither clears nor remaps them.
// Main thread.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

#include "core/compile/runel_bridge.h"

// The forest of a flat list of headings, by position in the list: a heading is a child of the
// nearest preceding open heading of a strictly smaller level. Built in one pass.
struct OutlineTree {
  struct Node {
    int parent = -1;
    int firstChild = -1;
    int nextSibling = -1;
  };
  std::vector<Node> nodes;  // one per entry, same positions
  std::vector<int> roots;

  std::vector<int> children(int node) const;
  bool hasChildren(int node) const { return nodes[size_t(node)].firstChild >= 0; }
};

OutlineTree buildOutlineTree(const QList<RunelBridge::OutlineEntry>& entries);

struct OutlineRow {
  int node = 0;  // position in the entries
  int depth = 0;
  bool operator==(const OutlineRow&) const = default;
};

// The rows on screen: every root, and the children of every node whose id is not collapsed.
std::vector<OutlineRow> visibleOutlineRows(const QList<RunelBridge::OutlineEntry>& entries, const OutlineTree& tree,
                                           const QSet<qint64>& collapsed);

// The heading of the active file with the greatest location at or before the caret (the later of
// equal ones); a heading parsed from the text counts as the active file's, a compiled one without
// a path never does.
std::optional<qint64> currentOutlineEntry(const QList<RunelBridge::OutlineEntry>& entries, const QString& activePath,
                                          qint64 caret);

// What the panel shows instead of the list, or nothing when it shows the list.
std::optional<QString> outlinePlaceholder(bool isRunelFile, bool hasEntries);

class OutlineModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { depthRole = Qt::UserRole + 1, hasChildrenRole, expandedRole, selectedRole, idRole };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const QList<RunelBridge::OutlineEntry>& entries() const { return entries_; }
  void setEntries(QList<RunelBridge::OutlineEntry> entries);
  const QSet<qint64>& collapsed() const { return collapsed_; }
  std::optional<qint64> selected() const { return selected_; }
  const std::vector<OutlineRow>& rows() const { return rows_; }
  // The visible row of an id, or -1.
  int rowOf(qint64 id) const;

  // The caret rule; never calls onSelect. Returns whether the selection changed.
  bool syncSelectionToCaret(const QString& activePath, qint64 caret);
  // A click on a row: selects it and takes the user there.
  void pick(qint64 id);
  // A click on a chevron: only toggles.
  void toggleCollapsed(qint64 id);
  // The keys; each is handled, also when it does nothing.
  void moveSelection(int step);
  void collapseOrSelectParent();
  void expandOrSelectFirstChild();
  void activateSelection();

  // The window's handler of a chosen heading; focusEditor only for Return.
  std::function<void(const RunelBridge::OutlineEntry&, bool focusEditor)> onSelect;

Q_SIGNALS:
  // Scroll so the row shows; centred for keys, the smallest scroll for the caret rule.
  void scrollRequested(int row, bool centred);
  // The list takes the keyboard.
  void focusRequested();
  void selectedChanged();

private:
  void rebuild();
  void select(std::optional<qint64> id);
  // Selects a row, scrolls it to the centre, takes the user there and focuses the list.
  void choose(int row);
  qint64 idAt(int node) const { return entries_[node].id; }
  int nodeOf(qint64 id) const;

  QList<RunelBridge::OutlineEntry> entries_;
  QSet<qint64> collapsed_;
  std::optional<qint64> selected_;
  OutlineTree tree_;
  std::vector<OutlineRow> rows_;
};
