/*
 * Serves the controller's tree to a list view from a cached flat list of rows. Each changed() from
 * the controller runs refresh(), which fetches rows and selection joins again and tells the view
 * whether rows were replaced or just need repainting. Selection and pending state are not cached:
 * state() asks the controller for them at the time of drawing.
 */
#include "core/navigator/navigator_model.h"

#include "core/navigator/navigator_controller.h"

NavigatorModel::NavigatorModel(NavigatorController& controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(controller) {
  connect(&controller, &NavigatorController::changed, this, &NavigatorModel::refresh);
  // Fills the rows once now, since changed() may not fire before the view first asks.
  refresh();
}

int NavigatorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant NavigatorModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const FlatNode& row = m_rows[index.row()];
  switch (role) {
    case Qt::DisplayRole: return row.node->url.fileName();
    case urlRole: return row.node->url;
    case levelRole: return row.level;
    case isDirectoryRole: return row.node->isDirectory;
    default: return {};
  }
}

Qt::ItemFlags NavigatorModel::flags(const QModelIndex& index) const {
  // The view draws the selection itself; items are only enabled.
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Looks up the exact URL, without the path cleaning that the tree's findNode does.
int NavigatorModel::rowOf(const QUrl& url) const { return m_rowOf.value(url, -1); }

NavigatorRowState NavigatorModel::state(int row, bool focused, const QUrl& targeted) const {
  NavigatorRowState state;
  if (row < 0 || row >= m_rows.size()) return state;
  const QUrl& url = m_rows[row].node->url;
  state.isDirectory = m_rows[row].node->isDirectory;
  state.isSelected = m_controller.displayedSelection().contains(url);
  state.isFocused = focused;
  const std::optional<QUrl> pending = m_controller.pendingHighlightURL();
  // Selection wins over pending, so a row is not reported as both.
  state.isPending = pending && *pending == url && !state.isSelected;
  state.isTargeted = !targeted.isEmpty() && targeted == url;
  state.joinsAbove = m_joins.upper.contains(url);
  state.joinsBelow = m_joins.lower.contains(url);
  return state;
}

void NavigatorModel::refresh() {
  QList<FlatNode> rows = m_controller.tree().rows();
  // Taken before the comparison below, because the selection can change while the rows stay the
  // same.
  m_joins = m_controller.tree().selectionJoins(rows, m_controller.displayedSelection());
  bool same = rows.size() == m_rows.size();
  // Compares node identity and level. The old rows share ownership of their nodes, so a new node
  // cannot reuse an old one's address and pass for it.
  for (qsizetype i = 0; same && i < rows.size(); ++i) same = rows[i].node == m_rows[i].node && rows[i].level == m_rows[i].level;
  if (same) {
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    return;
  }
  beginResetModel();
  m_rows = std::move(rows);
  m_rowOf.clear();
  m_rowOf.reserve(m_rows.size());
  for (qsizetype i = 0; i < m_rows.size(); ++i) m_rowOf.insert(m_rows[i].node->url, int(i));
  endResetModel();
}
