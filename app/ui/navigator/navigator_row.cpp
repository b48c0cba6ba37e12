/*
 * Works out where the parts of one navigator row lie and paints them. The rectangles are chained
 * from the left: chevron, icon, then name, each one spacing after the last. The badge and the
 * rename box are also limited from the right edge. The badge is placed before the name's end is
 * known, so nameRect asks lockRect, never the reverse. Painting uses the same rectangles that the
 * view uses to test clicks and to place the rename field.
 */
#include "ui/navigator/navigator_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/navigator/navigator_row_look.h"
#include "core/sidebar/file_icons.h"
#include "core/workspace/file_node.h"
#include "ui/sidebar/file_icon_view.h"
#include "ui/sidebar/sidebar_style.h"

namespace {

constexpr double lockPoints = 9;

// Built at the first call, since a font made during static initialisation would come before the
// application object.
const QFont& rowFont() {
  static const QFont font = SidebarStyle::font(13);
  return font;
}

}  // namespace

// Rounded up to a whole number, so the int casts of the view lose nothing: a line of 15.6 gives 16
// + 10 = 26.
double NavigatorRow::height() {
  static const double line = std::ceil(QFontMetricsF(rowFont()).height());
  return line + 2 * verticalPadding;
}

QRectF NavigatorRow::chevronRect(const QRectF& row) const {
  const double x = row.left() + NavigatorRowLook::indent(level) + spacing;
  return {x, row.center().y() - chevronSide / 2, chevronSide, chevronSide};
}

QRectF NavigatorRow::iconRect(const QRectF& row) const {
  return {chevronRect(row).right() + spacing, row.top(), iconWidth, row.height()};
}

// Needs a node. The other rectangles can be asked of a row without one, as long as it is not
// locked.
double NavigatorRow::nameWidth() const { return QFontMetricsF(rowFont()).horizontalAdvance(node->url.fileName()); }

QRectF NavigatorRow::lockRect(const QRectF& row) const {
  if (!isLocked || isRenaming) return {};
  const double left = iconRect(row).right() + spacing;
  // The furthest left + name may reach with the badge still ending at the trailing space. In a row
  // 200 wide whose name starts at 39, the limit is 170: a name 50 wide puts the badge at 94, one
  // 300 wide puts it at 175, ending at 184.
  const double limit = row.right() - trailingSpace - spacing - 1 - lockPoints;
  const double x = std::min(left + nameWidth(), limit) + spacing + 1;
  return {x, row.center().y() - lockPoints / 2, lockPoints, lockPoints};
}

QRectF NavigatorRow::nameRect(const QRectF& row) const {
  const double left = iconRect(row).right() + spacing;
  double right = row.right() - trailingSpace - spacing;
  // Undoes the gap lockRect added, so a short name gets exactly its own width and a long one is
  // elided at the limit.
  if (const QRectF lock = lockRect(row); !lock.isEmpty()) right = lock.left() - 1 - spacing;
  return {left, row.top(), std::max(0.0, right - left), row.height()};
}

QRectF NavigatorRow::renameBox(const QRectF& row) const {
  // The field is padded 2 on each side, then pulled 2 back to the name's start, and ends 32 short
  // of the trailing space.
  const double left = iconRect(row).right() + spacing - 2;
  const double right = row.right() - trailingSpace - spacing - renameTrailingPadding;
  const double lineHeight = row.height() - 2 * verticalPadding;
  return {left, row.center().y() - lineHeight / 2 - 1, std::max(0.0, right - left), lineHeight + 2};
}

QRectF NavigatorRow::renameFieldRect(const QRectF& row) const { return renameBox(row).adjusted(2, 0, -2, 0); }

void NavigatorRow::paint(QPainter& painter, const QRectF& row) const {
  const QColor white = SidebarStyle::color(NamedColor::white);
  const QColor label = SidebarStyle::color(NamedColor::label);
  const QColor secondary = SidebarStyle::color(NamedColor::secondaryLabel);
  painter.save();
  if (node->isDirectory)
    SidebarStyle::drawSymbol(painter, u"chevron.right", whiteInk() ? white : secondary, 10, chevronRect(row),
                             isExpanded ? 90 : 0);
  const FileIcons::NodeIcon icon = node->isDirectory ? FileIcons::folderIcon() : FileIcons::icon(node->url);
  paintFileIcon(painter, iconRect(row), icon, whiteInk() ? std::optional<QColor>(white) : std::nullopt);

  if (isRenaming) {
    const QRectF box = renameBox(row);
    QPainterPath shape;
    // Inset by half the 1.5 pen, which keeps the whole stroke inside the box.
    shape.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, SidebarStyle::color(NamedColor::textBackground));
    QPen border(SidebarStyle::color(NamedColor::controlAccent), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.strokePath(shape, border);
    painter.restore();
    return;
  }
  const QRectF name = nameRect(row);
  painter.setFont(rowFont());
  painter.setPen(whiteInk() ? white : label);
  painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(rowFont()).elidedText(node->url.fileName(), Qt::ElideRight, name.width()));
  if (const QRectF lock = lockRect(row); !lock.isEmpty()) {
    QColor ink = secondary;
    if (whiteInk()) ink = QColor::fromRgbF(1, 1, 1, 0.9f);
    SidebarStyle::drawSymbol(painter, u"lock.fill", ink, lockPoints, lock);
  }
  painter.restore();
}
