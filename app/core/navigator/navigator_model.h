// NavigatorModel: the navigator's visible rows as a flat list model for a list view with uniform
// rows. It owns no state beyond the rows of the last pass: each change of the controller flattens
// the tree again (only open folders are walked), and a pass that keeps the same rows reports a
// data change instead of a reset, so the view keeps its scroll position. Main thread.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include "core/navigator/navigator_row_look.h"
#include "core/navigator/navigator_tree.h"

class NavigatorController;

class NavigatorModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { urlRole = Qt::UserRole + 1, levelRole, isDirectoryRole };

  explicit NavigatorModel(NavigatorController& controller, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const QList<FlatNode>& rows() const { return m_rows; }
  // The row of `url`, -1 when it is not shown.
  int rowOf(const QUrl& url) const;
  // The row's background and ink inputs, with `focused` the tree's keyboard focus and `targeted`
  // the folder a drag hovers over.
  NavigatorRowState state(int row, bool focused, const QUrl& targeted = {}) const;

  // Flattens again; the controller's changes call it.
  void refresh();

private:
  NavigatorController& m_controller;
  QList<FlatNode> m_rows;
  QHash<QUrl, int> m_rowOf;
  NavigatorTree::Joins m_joins;
};
