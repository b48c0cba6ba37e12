/*
 * Picks the size and tint of a file icon and draws it centred in a frame through SidebarStyle. The
 * widget and the free paint function share one path, so a delegate's icon and a FileIconView given
 * the same values come out alike.
 */
#include "ui/sidebar/file_icon_view.h"

#include <QPainter>
#include <cmath>

#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

constexpr double naturalAssetSide = 16;
constexpr double inheritedSymbolSide = 13;

}  // namespace

// Only the size matching the icon's kind counts: an asset ignores symbolSize and a symbol ignores
// assetSize.
double fileIconSide(const FileIcons::NodeIcon& icon, std::optional<double> assetSize, std::optional<double> symbolSize) {
  if (SymbolCatalog::isAsset(icon.symbol)) return assetSize.value_or(naturalAssetSide);
  return symbolSize.value_or(inheritedSymbolSide);
}

void paintFileIcon(QPainter& painter, const QRectF& frame, const FileIcons::NodeIcon& icon, std::optional<QColor> color,
                   std::optional<double> assetSize, std::optional<double> symbolSize) {
  // Without an override the icon's own colour is resolved again at each paint.
  const QColor tint = color.value_or(SidebarStyle::color(icon.color));
  SidebarStyle::drawSymbol(painter, icon.symbol, tint, fileIconSide(icon, assetSize, symbolSize), frame);
}

FileIconView::FileIconView(FileIcons::NodeIcon icon, std::optional<double> assetSize, std::optional<double> symbolSize,
                           std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), assetSize_(assetSize), symbolSize_(symbolSize), color_(color) {}

void FileIconView::setIcon(FileIcons::NodeIcon icon) {
  icon_ = std::move(icon);
  update();
}

void FileIconView::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

QSize FileIconView::sizeHint() const {
  // Rounded up so a fractional side is not cut: 13.5 asks for 14.
  const int side = int(std::ceil(fileIconSide(icon_, assetSize_, symbolSize_)));
  return {side, side};
}

void FileIconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFileIcon(painter, rect(), icon_, color_, assetSize_, symbolSize_);
}
