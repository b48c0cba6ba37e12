/*
 * Builds a forest from the flat list of headings, flattens its uncollapsed part into rows, and
 * serves those rows as a list model. New entries or a changed collapsed set go through rebuild(),
 * which derives the tree and then the rows; nodes are positions in the entries, so the three must
 * stay in step. Selection is held by id, apart from the rows, and may therefore name a heading
 * that is hidden or gone. Clicks and keys report to onSelect, while the caret rule only moves the
 * selection.
 */
#include "core/sidebar/outline_model.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

#include "core/editor/editor_log.h"

using RunelBridge::OutlineEntry;

std::vector<int> OutlineTree::children(int node) const {
  std::vector<int> out;
  for (int child = nodes[size_t(node)].firstChild; child >= 0; child = nodes[size_t(child)].nextSibling)
    out.push_back(child);
  return out;
}

OutlineTree buildOutlineTree(const QList<OutlineEntry>& entries) {
  QElapsedTimer clock;
  clock.start();
  OutlineTree tree;
  tree.nodes.resize(size_t(entries.size()));
  // The last child of each node and the last root, so appending keeps document order in O(1).
  std::vector<int> lastChild(size_t(entries.size()), -1);
  int lastRoot = -1;
  // The headings still open, outermost first. Their levels rise strictly, because the loop below
  // closes every level that is not smaller before it pushes a new one.
  std::vector<int> open;
  // Links a node under the heading now on top of the stack, or as a root when the stack is empty.
  // The node must be popped first, or it would become its own parent.
  const auto append = [&](int node) {
    if (open.empty()) {
      if (lastRoot >= 0) tree.nodes[size_t(lastRoot)].nextSibling = node;
      tree.roots.push_back(node);
      lastRoot = node;
      return;
    }
    const int parent = open.back();
    tree.nodes[size_t(node)].parent = parent;
    int& last = lastChild[size_t(parent)];
    if (last >= 0)
      tree.nodes[size_t(last)].nextSibling = node;
    else
      tree.nodes[size_t(parent)].firstChild = node;
    last = node;
  };
  // A node joins its parent when it is closed, as the stack pops; children therefore join in
  // the order they close, which is document order among siblings.
  for (int i = 0; i < int(entries.size()); ++i) {
    // Equal levels close as well, which makes them siblings. For levels 1, 2, 3, 2 the last entry
    // closes node 2 into node 1, then node 1 into node 0; the final loop puts node 3 under node 0
    // and makes node 0 a root.
    while (!open.empty() && entries[open.back()].level >= entries[i].level) {
      const int top = open.back();
      open.pop_back();
      append(top);
    }
    open.push_back(i);
  }
  while (!open.empty()) {
    const int top = open.back();
    open.pop_back();
    append(top);
  }
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (ms > 1.0 && editorLogsOn())
    editorTimingLog(QStringLiteral("outline.buildTree n=%1").arg(entries.size()), ms);
  return tree;
}

std::vector<OutlineRow> visibleOutlineRows(const QList<OutlineEntry>& entries, const OutlineTree& tree,
                                           const QSet<qint64>& collapsed) {
  std::vector<OutlineRow> rows;
  rows.reserve(size_t(entries.size()));
  // Iterative depth-first walk: a heading level of 2^32 - 1 under a level 1 nests no deeper than
  // the list is long, and the stack never holds more than the list.
  std::vector<std::pair<int, int>> stack;
  // Pushed last to first, so that the first root is popped first.
  for (auto it = tree.roots.rbegin(); it != tree.roots.rend(); ++it) stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    rows.push_back(OutlineRow{node, depth});
    // A collapsed heading keeps its own row and hides its whole subtree. Collapsed ids inside it
    // stay in the set, so they are still collapsed when it opens again.
    if (!tree.hasChildren(node) || collapsed.contains(entries[node].id)) continue;
    const size_t mark = stack.size();
    for (int child = tree.nodes[size_t(node)].firstChild; child >= 0; child = tree.nodes[size_t(child)].nextSibling)
      stack.emplace_back(child, depth + 1);
    // Turns round only the children just pushed, so the first one is popped next. The mark is an
    // index because pushing may reallocate the stack and invalidate iterators.
    std::reverse(stack.begin() + qsizetype(mark), stack.end());
  }
  return rows;
}

std::optional<qint64> currentOutlineEntry(const QList<OutlineEntry>& entries, const QString& activePath,
                                          qint64 caret) {
  const OutlineEntry* best = nullptr;
  for (const OutlineEntry& entry : entries) {
    const bool ownFile = entry.path ? *entry.path == activePath : entry.page < 0;
    if (!ownFile || entry.location > caret) continue;
    // The whole list is scanned, so the entries need not be sorted by location. With locations 0,
    // 40 and 90 in the active file and the caret at 60, 40 wins.
    if (!best || entry.location >= best->location) best = &entry;
  }
  return best ? std::optional<qint64>(best->id) : std::nullopt;
}

std::optional<QString> outlinePlaceholder(bool isRunelFile, bool hasEntries) {
  if (!isRunelFile) return QStringLiteral("Outline is available for .rnl files.");
  if (!hasEntries) return QStringLiteral("No headings in this document.");
  return std::nullopt;
}

// --- model ---

int OutlineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const OutlineRow& row = rows_[size_t(index.row())];
  const OutlineEntry& entry = entries_[row.node];
  switch (role) {
    case Qt::DisplayRole:
      return entry.title;
    case depthRole:
      return row.depth;
    case hasChildrenRole:
      return tree_.hasChildren(row.node);
    case expandedRole:
      return !collapsed_.contains(entry.id);
    case selectedRole:
      return selected_ == entry.id;
    case idRole:
      return entry.id;
    default:
      return {};
  }
}

void OutlineModel::setEntries(QList<OutlineEntry> entries) {
  entries_ = std::move(entries);
  rebuild();
}

// Must run after every change to entries_ or collapsed_. The tree comes first because the rows are
// read off it.
void OutlineModel::rebuild() {
  beginResetModel();
  tree_ = buildOutlineTree(entries_);
  rows_ = visibleOutlineRows(entries_, tree_, collapsed_);
  endResetModel();
}

int OutlineModel::nodeOf(qint64 id) const {
  // Ids are positions; a list from elsewhere is searched.
  if (id >= 0 && id < entries_.size() && entries_[id].id == id) return int(id);
  for (int i = 0; i < int(entries_.size()); ++i)
    if (entries_[i].id == id) return i;
  return -1;
}

// Also -1 for a heading that exists but sits under a collapsed one; nodeOf finds those.
int OutlineModel::rowOf(qint64 id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (idAt(rows_[i].node) == id) return int(i);
  return -1;
}

void OutlineModel::select(std::optional<qint64> id) {
  if (id == selected_) return;
  // The new id is in place before the signals, so a view that reads the rows again sees the old
  // one unselected and the new one selected. Hidden headings have no row to signal.
  const std::optional<qint64> before = std::exchange(selected_, id);
  for (std::optional<qint64> changed : {before, id}) {
    if (!changed) continue;
    if (const int row = rowOf(*changed); row >= 0) Q_EMIT dataChanged(index(row), index(row), {selectedRole});
  }
  Q_EMIT selectedChanged();
}

bool OutlineModel::syncSelectionToCaret(const QString& activePath, qint64 caret) {
  const std::optional<qint64> best = currentOutlineEntry(entries_, activePath, caret);
  // No heading before the caret gives an empty best, which clears the selection.
  if (best == selected_) return false;
  select(best);
  if (best)
    if (const int row = rowOf(*best); row >= 0) Q_EMIT scrollRequested(row, false);
  return true;
}

void OutlineModel::pick(qint64 id) {
  const int node = nodeOf(id);
  if (node < 0) return;
  // Does nothing when the heading is already selected, but onSelect still runs, so a second click
  // goes there again.
  select(id);
  if (onSelect) onSelect(entries_[node], false);
  Q_EMIT focusRequested();
}

void OutlineModel::toggleCollapsed(qint64 id) {
  // remove() is false when the id was absent, so one call flips the state either way.
  if (!collapsed_.remove(id)) collapsed_.insert(id);
  rebuild();
}

// The row must lie within rows_; it is used as an index unchecked.
void OutlineModel::choose(int row) {
  const OutlineEntry& entry = entries_[rows_[size_t(row)].node];
  select(entry.id);
  Q_EMIT scrollRequested(row, true);
  if (onSelect) onSelect(entry, false);
  Q_EMIT focusRequested();
}

void OutlineModel::moveSelection(int step) {
  if (rows_.empty()) return;
  const int at = selected_ ? rowOf(*selected_) : -1;
  const int last = int(rows_.size()) - 1;
  // Without a visible selection, a step down starts at the first row and a step up at the last. At
  // either end the clamp keeps the row, and choose() still reports it again.
  const int target = at < 0 ? (step > 0 ? 0 : last) : std::clamp(at + step, 0, last);
  choose(target);
}

void OutlineModel::collapseOrSelectParent() {
  const int at = selected_ ? rowOf(*selected_) : -1;
  if (at < 0) return;
  const OutlineRow row = rows_[size_t(at)];
  if (tree_.hasChildren(row.node) && !collapsed_.contains(*selected_)) {
    collapsed_.insert(*selected_);
    rebuild();
    return;
  }
  // Rows are in depth-first order, so the nearest earlier row of smaller depth is the parent: with
  // depths 0, 1, 2, 2, row 3 passes row 2 and chooses row 1. A root finds none and stays.
  for (int before = at - 1; before >= 0; --before) {
    if (rows_[size_t(before)].depth < row.depth) {
      choose(before);
      return;
    }
  }
}

void OutlineModel::expandOrSelectFirstChild() {
  if (!selected_) return;
  const int node = nodeOf(*selected_);
  if (node < 0 || !tree_.hasChildren(node)) return;
  // The first press only opens a collapsed heading; the next one moves to its first child.
  if (collapsed_.remove(*selected_)) {
    rebuild();
    return;
  }
  const int row = rowOf(idAt(tree_.nodes[size_t(node)].firstChild));
  if (row >= 0) choose(row);
}

void OutlineModel::activateSelection() {
  if (!selected_) return;
  const int node = nodeOf(*selected_);
  // Looks the heading up among the entries, not the rows, so a selection hidden by a collapsed
  // parent still activates.
  if (node >= 0 && onSelect) onSelect(entries_[node], true);
}
