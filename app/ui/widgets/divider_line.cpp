#include "ui/widgets/divider_line.h"

#include <QColor>
#include <QFrame>
#include <QPalette>

QFrame* dividerLine(const QColor& ink, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setFixedHeight(1);
  // A plain line draws in the foreground colour; an ink with alpha blends over what is behind.
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, ink);
  line->setPalette(palette);
  return line;
}
