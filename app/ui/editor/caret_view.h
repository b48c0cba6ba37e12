// CaretView: a bar the editor places over its text, for the caret and for the drop marker. It
// paints its colour at its opacity; the caret's blink animates that opacity.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class CaretView : public QWidget {
public:
  explicit CaretView(QWidget* parent);

  void setColor(const QColor& color);
  QColor color() const { return color_; }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);

  // A block (Vim outside insert mode) shows the character under it through 0.45 alpha.
  void setBlock(bool block);
  bool isBlock() const { return block_; }

  // 1, 1, 0.25, 1, 1 at 0, 0.5, 0.7, 0.9 and 1 of 1.1 s, forever; starting again restarts it.
  void startBlink();
  QVariantAnimation* blink() const { return blink_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
  double opacity_ = 1;
  bool block_ = false;
  QVariantAnimation* blink_;
};
