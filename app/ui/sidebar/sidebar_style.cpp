/*
 * Resolves the sidebar's colours and fonts and paints its symbols and selection. Named and editor
 * colours follow the appearance at the time of the call, so callers should fetch them while
 * painting rather than keep them. drawSymbol() gets its image from symbol(), which caches
 * renderings across all callers.
 */
#include "ui/sidebar/sidebar_style.h"

#include <QHash>
#include <QPainter>

#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "render/sidebar/custom_rounded_rectangle.h"
#include "ui/symbols/symbol_catalog.h"

namespace SidebarStyle {

QColor color(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }
QColor color(const EditorColor& colour) { return toQColor(colour, Appearance::isDark()); }
QColor color(const Rgba& colour) { return toQColor(colour); }

QImage symbol(QStringView name, const QColor& colour, double points, double ratio) {
  // A list paints the same few symbols on every row; rendering an SVG per row would dominate.
  static QHash<QString, QImage> drawn;
  // Everything that affects the pixels is in the key, alpha and screen ratio included. Light and
  // dark need no entry, as the colour is already resolved.
  const QString key = name.toString() + u'|' + colour.name(QColor::HexArgb) + u'|' + QString::number(points) + u'|' +
                      QString::number(ratio);
  if (const auto found = drawn.constFind(key); found != drawn.cend()) return *found;
  // Emptied whole once it passes 512 entries, which bounds the memory; symbols in use are rendered
  // again.
  if (drawn.size() > 512) drawn.clear();
  return drawn[key] = SymbolCatalog::image(name, colour, points, ratio);
}

void drawSymbol(QPainter& painter, QStringView name, const QColor& colour, double points, const QRectF& frame,
                double degrees) {
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage image = symbol(name, colour, points, ratio);
  if (image.isNull()) return;
  const QPointF centre = frame.center();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the frame's centre so a rotation turns the symbol in place.
  painter.translate(centre);
  if (degrees != 0) painter.rotate(degrees);
  painter.drawImage(QRectF(-points / 2, -points / 2, points, points), image);
  painter.restore();
}

QFont font(double points, QFont::Weight weight) {
  QFont out;
  // Sizes are in pixels and must be above zero; 12.5 rounds to 13.
  out.setPixelSize(qMax(1, qRound(points)));
  out.setWeight(weight);
  return out;
}

void drawSelection(QPainter& painter, const QRectF& row, bool emphasized) {
  // A row 200 wide gets a selection 192 wide.
  const QRectF inset = row.adjusted(4, 0, -4, 0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(CustomRoundedRectangle{7, 7}.path(inset),
                   color(emphasized ? NamedColor::controlAccent : NamedColor::unemphasizedSelectedContentBackground));
  painter.restore();
}

}  // namespace SidebarStyle
