// What the sidebar's lists share when they paint: the named colours resolved for the current
// appearance, symbols drawn once per colour and size, the fonts in points (device-independent
// pixels), and the rounded selection background inset from a row's edges. GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QStringView>

#include "core/editor/services/named_colors.h"

class QPainter;

namespace SidebarStyle {

QColor color(NamedColor name);
QColor color(const EditorColor& colour);
QColor color(const Rgba& colour);
// The symbol tinted `colour`, `points` wide, for `ratio` device pixels per point; cached.
QImage symbol(QStringView name, const QColor& colour, double points, double ratio);
// Draws the symbol centred in `frame`, turned by `degrees` about its centre.
void drawSymbol(QPainter& painter, QStringView name, const QColor& colour, double points, const QRectF& frame,
                double degrees = 0);
QFont font(double points, QFont::Weight weight = QFont::Normal);
// The selected row's background, radius 7, inset 4 on the left and right: the accent while
// emphasized, the unemphasized selection colour otherwise.
void drawSelection(QPainter& painter, const QRectF& row, bool emphasized);

}  // namespace SidebarStyle
