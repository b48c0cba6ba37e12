// SymbolHoverModel: which symbol cell the pointer is over, and where (palette coordinates), for the
// palette's tooltip. Cells report their own hover; the end of one cell's hover only clears the
// symbol if it is still that cell's, so a late end cannot hide the next cell's tooltip. Main thread.
#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "core/compile/runel_bridge.h"

class SymbolHoverModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  const std::optional<RunelBridge::MathSymbol>& symbol() const { return symbol_; }
  QPointF point() const { return point_; }

  // The pointer moved over the cell of `cell`, at `at`.
  void hoverMoved(const RunelBridge::MathSymbol& cell, QPointF at);
  // The pointer left the cell of `cell`; `point` stays.
  void hoverEnded(const RunelBridge::MathSymbol& cell);

Q_SIGNALS:
  void changed();

private:
  std::optional<RunelBridge::MathSymbol> symbol_;
  QPointF point_;
};

// Where the tooltip of size `tooltip` goes for the pointer at `pointer` in a palette `width` wide:
// right of the pointer and below it, flipped to its left near the right edge, and kept 4 points
// from the edges while there is room. A width of 0 (not measured yet) puts it at x 4.
QPointF symbolTooltipOrigin(QPointF pointer, double width, QSizeF tooltip);
