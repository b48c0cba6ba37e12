/*
 * Decides from the environment variable first and the palette otherwise, reading afresh on each
 * call, with nothing cached.
 */
#include "render/editor/appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace Appearance {

bool isDark() {
  const QByteArray forced = qgetenv("VOREL_APPEARANCE");
  if (forced == "dark") return true;
  if (forced == "light") return false;
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace Appearance
