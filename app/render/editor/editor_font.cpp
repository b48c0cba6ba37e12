/*
 * Resolves a font name and size to a QFont, with the system's fixed-pitch font as the fallback.
 */
#include "render/editor/editor_font.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "core/editor/editor_core.h"
#include "core/settings/app_settings.h"

QFont editorFont(const QString& name, double pointSize) {
  QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // QFont takes no point size of zero or less, so such a size leaves the font's default in place.
  if (pointSize > 0) system.setPointSizeF(pointSize);
  if (name == QLatin1String("System Monospaced") || name.isEmpty()) return system;
  if (!QFontDatabase::hasFamily(name)) return system;
  QFont font(name);
  if (pointSize > 0) font.setPointSizeF(pointSize);
  return font;
}

QFont editorFont(const AppSettings& settings) { return editorFont(settings.editorFontName(), settings.editorFontSize()); }

QString editorFontKey(const QFont& font) { return editorFontKey(font.family(), font.pointSizeF()); }
