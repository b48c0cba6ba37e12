// What the symbol palette asks of a recogniser: a drawing in, ranked symbol names out. A drawing is
// the canvas's committed strokes in its own points (origin top left, y down). Implementations are
// called on the main thread.
#pragma once

#include <QList>
#include <QPointF>
#include <QStringList>

using Stroke = QList<QPointF>;
using Drawing = QList<Stroke>;

class SymbolRecognizer {
public:
  virtual ~SymbolRecognizer() = default;
  // Whether recognize can give names at all; the palette shows a notice when it cannot.
  virtual bool isAvailable() = 0;
  // At most `limit` symbol names, best first; empty when the drawing holds nothing to recognise.
  virtual QStringList recognize(const Drawing& strokes, qsizetype limit) = 0;
};
