/*
 * Stores the hovered cell with its pointer position, and computes tooltip positions separately
 * from plain coordinates.
 */
#include "core/palette/symbol_hover.h"

#include <algorithm>

void SymbolHoverModel::hoverMoved(const RunelBridge::MathSymbol& cell, QPointF at) {
  symbol_ = cell;
  point_ = at;
  Q_EMIT changed();
}

void SymbolHoverModel::hoverEnded(const RunelBridge::MathSymbol& cell) {
  if (!symbol_ || *symbol_ != cell) return;
  symbol_.reset();
  Q_EMIT changed();
}

QPointF symbolTooltipOrigin(QPointF pointer, double width, QSizeF tooltip) {
  double x = pointer.x() + 12;
  // With width 200 and a tooltip 80 wide, a pointer at 150 would end at 242, past 196, so x
  // becomes 58.
  if (width > 0 && x + tooltip.width() > width - 4) x = pointer.x() - 12 - tooltip.width();
  x = std::min(std::max(x, 4.0), std::max(width - tooltip.width() - 4, 4.0));
  return {x, pointer.y() + 14};
}
