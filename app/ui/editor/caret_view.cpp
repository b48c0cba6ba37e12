/*
 * Fills the widget with a rounded bar whose opacity an endless animation feeds through setOpacity,
 * which repaints only on a change, so the steady parts of the blink cost no painting.
 */
#include "ui/editor/caret_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

CaretView::CaretView(QWidget* parent) : QWidget(parent), blink_(new QVariantAnimation(this)) {
  // Clicks on the bar reach the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  blink_->setDuration(1100);
  blink_->setLoopCount(-1);
  // Linear between the key values: an easing curve over the whole cycle would move the key times.
  blink_->setKeyValueAt(0, 1.0);
  blink_->setKeyValueAt(0.5, 1.0);
  blink_->setKeyValueAt(0.7, 0.25);
  blink_->setKeyValueAt(0.9, 1.0);
  blink_->setKeyValueAt(1, 1.0);
  connect(blink_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOpacity(value.toDouble()); });
}

void CaretView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void CaretView::setOpacity(double opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  update();
}

void CaretView::setBlock(bool block) {
  if (block == block_) return;
  block_ = block;
  update();
}

void CaretView::startBlink() {
  // Starting a running animation does nothing, so it has to be stopped first.
  blink_->stop();
  blink_->start();
}

void CaretView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The factors multiply: a block at the blink's low point paints at 0.25 * 0.45 = 0.1125.
  painter.setOpacity(opacity_ * (block_ ? 0.45 : 1.0));
  QPainterPath bar;
  bar.addRoundedRect(QRectF(rect()), 1.25, 1.25);
  painter.fillPath(bar, color_);
}
