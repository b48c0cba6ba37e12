/*
 * Holds its own copy of the symbols and serves them to views as a flat list, replaced as a whole.
 */
#include "core/palette/symbol_list_model.h"

void SymbolListModel::setSymbols(const QList<RunelBridge::MathSymbol>& symbols) {
  if (symbols == symbols_) return;
  beginResetModel();
  symbols_ = symbols;
  endResetModel();
}

// A valid parent is a symbol, which has no children; only the invisible root has rows.
int SymbolListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(symbols_.size()); }

QVariant SymbolListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= symbols_.size()) return {};
  const RunelBridge::MathSymbol& symbol = symbols_[index.row()];
  switch (role) {
    case Qt::DisplayRole: return symbol.value;
    case Qt::AccessibleTextRole:
    case nameRole: return symbol.name;
    default: return {};
  }
}
