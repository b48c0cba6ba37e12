/*
 * Paints a filled rectangle with 6-point corners, asking fill_ for its colour each time.
 */
#include "ui/sidebar/rounded_panel.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/sidebar/sidebar_style.h"

void RoundedPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(background, fill_());
}

std::function<QColor()> faintLabelFill(float alpha) {
  // Captures only alpha; the label colour is looked up at each call.
  return [alpha] {
    QColor fill = SidebarStyle::color(NamedColor::label);
    fill.setAlphaF(alpha);
    return fill;
  };
}
