// SymbolListModel: a list of symbols for the palette's grids. The display role is the glyph, the
// accessible text the name, which is also what `nameRole` gives. Main thread.
#pragma once

#include <QAbstractListModel>

#include "core/compile/runel_bridge.h"

class SymbolListModel : public QAbstractListModel {
  Q_OBJECT
public:
  static constexpr int nameRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  // Resets the model only when the list differs, so an unchanged search keeps scroll and hover.
  void setSymbols(const QList<RunelBridge::MathSymbol>& symbols);
  const QList<RunelBridge::MathSymbol>& symbols() const { return symbols_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  QList<RunelBridge::MathSymbol> symbols_;
};
