// SymbolCatalog: the symbols the user interface names, as SVGs drawn for this program on a 24-unit
// grid in one colour. A symbol comes out tinted in the asked colour at the asked size in points,
// for the screen's device pixel ratio; icons are drawn once and kept. Unknown names give a null
// image. Main thread.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QStringView>

namespace SymbolCatalog {

bool contains(QStringView name);
// An image of the application (drawn as a template, like a symbol) rather than a system symbol.
bool isAsset(QStringView name);
// `points` is the symbol's side; `ratio` the device pixels per point.
QImage image(QStringView name, const QColor& color, double points, double ratio = 1);
QIcon icon(QStringView name, const QColor& color, double points);

}  // namespace SymbolCatalog
