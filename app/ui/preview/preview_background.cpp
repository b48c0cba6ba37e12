/*
 * Chooses the preview's backdrop afresh on each call; a VOREL_APPEARANCE value other than exactly
 * dark or light falls through to the palette.
 */
#include "ui/preview/preview_background.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
bool isDarkAppearance() {
  const QByteArray forced = qgetenv("VOREL_APPEARANCE");
  if (forced == "dark") return true;
  if (forced == "light") return false;
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
}  // namespace

QColor previewBackgroundColor() { return isDarkAppearance() ? QColor(33, 34, 46) : QColor(Qt::white); }
