// The preview chrome's named colours, from the widget's palette: the accent, the primary label
// colour and the secondary one (the label colour at half strength).
#pragma once

#include <QColor>
#include <QPalette>

inline QColor accentColor(const QPalette& palette) { return palette.color(QPalette::Highlight); }
inline QColor primaryLabelColor(const QPalette& palette) { return palette.color(QPalette::WindowText); }
inline QColor secondaryLabelColor(const QPalette& palette) {
  QColor colour = palette.color(QPalette::WindowText);
  colour.setAlphaF(0.5f);
  return colour;
}
