/*
 * Looks up every colour at the moment of the call, so code that asks while painting follows a
 * change of appearance by itself, while a stored colour has to be fetched again.
 */
#include "ui/palette/palette_style.h"

#include <QFontDatabase>

#include "core/editor/services/named_colors.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"

namespace PaletteStyle {

QColor text() { return toQColor(namedColor(NamedColor::label), Appearance::isDark()); }
QColor secondary() { return toQColor(namedColor(NamedColor::secondaryLabel), Appearance::isDark()); }
QColor tertiary() { return toQColor(namedColor(NamedColor::tertiaryLabel), Appearance::isDark()); }
QColor quaternary() {
  // The fourth level of label ink: a faint tint of the text colour that reads on either appearance.
  return toQColor(EditorColor::adaptive(Rgba::grey(0, 0.1), Rgba::grey(1, 0.1)), Appearance::isDark());
}
QColor separator() { return toQColor(namedColor(NamedColor::separator), Appearance::isDark()); }
QColor controlBackground() { return toQColor(namedColor(NamedColor::controlBackground), Appearance::isDark()); }

QFont font(double points, bool monospaced) {
  QFont out = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  // Rounded to whole pixels, so 12.6 gives 13; the lower bound is there because QFont takes only
  // sizes above zero.
  out.setPixelSize(qMax(1, qRound(points)));
  return out;
}

}  // namespace PaletteStyle
