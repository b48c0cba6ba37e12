// FileIconView: draws a file icon: the application's image of that name when there is one, as a
// template tinted like a symbol (at `assetSize`, else its natural 16 points), otherwise the
// symbol (at `symbolSize`, else the 13-point text size), in `color` when given, else the icon's
// own colour. paintFileIcon serves list delegates. Main thread.
#pragma once

#include <QWidget>
#include <optional>

#include "core/sidebar/file_icons.h"

class QPainter;

void paintFileIcon(QPainter& painter, const QRectF& frame, const FileIcons::NodeIcon& icon,
                   std::optional<QColor> color = std::nullopt, std::optional<double> assetSize = std::nullopt,
                   std::optional<double> symbolSize = std::nullopt);
// The side the icon is drawn at.
double fileIconSide(const FileIcons::NodeIcon& icon, std::optional<double> assetSize, std::optional<double> symbolSize);

class FileIconView : public QWidget {
  Q_OBJECT
public:
  explicit FileIconView(FileIcons::NodeIcon icon, std::optional<double> assetSize = std::nullopt,
                        std::optional<double> symbolSize = std::nullopt, std::optional<QColor> color = std::nullopt,
                        QWidget* parent = nullptr);

  void setIcon(FileIcons::NodeIcon icon);
  void setColor(std::optional<QColor> color);
  const FileIcons::NodeIcon& icon() const { return icon_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  FileIcons::NodeIcon icon_;
  std::optional<double> assetSize_;
  std::optional<double> symbolSize_;
  std::optional<QColor> color_;
};
