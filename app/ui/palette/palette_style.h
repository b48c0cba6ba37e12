// The colours and fonts the symbol palette paints with, resolved for the current appearance.
// GUI thread.
#pragma once

#include <QColor>
#include <QFont>

namespace PaletteStyle {

QColor text();        // strokes and glyphs
QColor secondary();   // messages, the magnifier
QColor tertiary();    // the clear-query button
QColor quaternary();  // the fill of cells, the search row and the canvas
QColor separator();
QColor controlBackground();
// The system font at `points` (device-independent pixels); monospaced when asked.
QFont font(double points, bool monospaced = false);

}  // namespace PaletteStyle
