// NavigatorRow: one row of the project navigator, painted (no widget per row): the indentation,
// a folder's chevron or a file's empty column, the icon, the name, and the lock badge of the file
// the preview is locked to. While the row renames, the name's place is the rename field's, which
// the view lays over it; the row draws the field's box and no badge. The row draws no background
// of its own: the view paints it behind from NavigatorRowLook. Value; GUI thread.
#pragma once

#include <QRectF>
#include <QString>
#include <memory>

class FileNode;
class QPainter;

struct NavigatorRow {
  std::shared_ptr<FileNode> node;
  qint64 level = 0;
  bool isSelected = false;  // highlighted: selected, or a folder under a drag
  bool isFocused = false;
  bool isExpanded = false;
  bool isRenaming = false;
  bool isLocked = false;

  static constexpr double spacing = 4;
  static constexpr double chevronSide = 12;
  static constexpr double iconWidth = 15;
  static constexpr double verticalPadding = 5;
  static constexpr double trailingSpace = 16;
  // The box around the rename field reaches this far short of the trailing space.
  static constexpr double renameTrailingPadding = 32;
  static inline const QString lockTip = QStringLiteral("Preview locked to this file");

  // Every row is this tall: the 13-point line and the padding above and below.
  static double height();

  QRectF chevronRect(const QRectF& row) const;
  QRectF iconRect(const QRectF& row) const;
  // Where the name is drawn, up to the badge or the trailing space.
  QRectF nameRect(const QRectF& row) const;
  // The rename field's box (its background and accent border), and the field inside it.
  QRectF renameBox(const QRectF& row) const;
  QRectF renameFieldRect(const QRectF& row) const;
  // The badge after the name; empty when none shows.
  QRectF lockRect(const QRectF& row) const;

  void paint(QPainter& painter, const QRectF& row) const;

private:
  bool whiteInk() const { return isSelected && isFocused; }
  double nameWidth() const;
};
