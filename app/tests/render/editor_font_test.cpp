/*
 * Checks how a family name and size become the editor's font, and how colours resolve for light
 * and dark. Both system font cases compare against Qt's fixed font, so the expectations hold on
 * whatever machine runs them.
 */
#include "render/editor/editor_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"

namespace editor_font_test {

TEST(EditorFont, SystemMonospacedAndUnknownFamiliesGiveTheFixedFont) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFont system = editorFont(QStringLiteral("System Monospaced"), 15);
  EXPECT_EQ(system.family(), fixed.family());
  EXPECT_EQ(system.pointSizeF(), 15);
  // The fallback replaces the family but must keep the requested size, fractions included.
  const QFont missing = editorFont(QStringLiteral("No Such Family 4711"), 12.5);
  EXPECT_EQ(missing.family(), fixed.family());
  EXPECT_EQ(missing.pointSizeF(), 12.5);
  // An installed family is taken as named.
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_EQ(editorFont(families.front(), 11).family(), families.front());

  DefaultsStore store;
  AppSettings settings(store);
  EXPECT_EQ(editorFont(settings).pointSizeF(), 13);  // the default size
  // The key writes the size with one decimal, so 13 becomes "@13.0".
  EXPECT_EQ(editorFontKey(editorFont(settings)), fixed.family() + QStringLiteral("@13.0"));
}

TEST(EditorFont, ColoursConvertForTheForcedAppearance) {
  // The variable is changed twice within one process, so isDark() must not keep its first answer.
  // It is unset afterwards because later tests share the environment.
  qputenv("VOREL_APPEARANCE", "dark");
  EXPECT_TRUE(Appearance::isDark());
  qputenv("VOREL_APPEARANCE", "light");
  EXPECT_FALSE(Appearance::isDark());
  qunsetenv("VOREL_APPEARANCE");
  const EditorColor colour = EditorColor::adaptive(Rgba::hex(0xECEFF4), Rgba::hex(0x2E3440).withAlpha(0.5));
  EXPECT_EQ(toQColor(colour, false).rgb(), QColor(0xEC, 0xEF, 0xF4).rgb());
  // name() leaves out the alpha, which is why the next line checks it separately.
  EXPECT_EQ(toQColor(colour, true).name(), QStringLiteral("#2e3440"));
  EXPECT_NEAR(toQColor(colour, true).alphaF(), 0.5, 0.01);
}

}  // namespace editor_font_test
