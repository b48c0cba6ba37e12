/*
 * Builds the settings window from a list of sections: the constructor walks kShownSections, makes
 * the page for each entry and takes the tab's title and symbol from the two lookup functions. The
 * short constructor delegates to the long one with the program's shared objects, while the long
 * one accepts any others. A new tab therefore needs an enumerator, a case in each of the three
 * switches and an entry in the list.
 */
#include "ui/settings/settings_view.h"

#include <QTabWidget>

#include "core/compile/compiler_version_store.h"
#include "core/editor/services/named_colors.h"
#include "core/settings/app_settings.h"
#include "core/shell/updater_view_model.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/look_settings_view.h"
#include "ui/settings/packages_settings_view.h"
#include "ui/shell/panels.h"
#include "ui/symbols/symbol_catalog.h"

namespace {
// The order here is the order of the tabs.
constexpr SettingsSection kShownSections[] = {SettingsSection::general, SettingsSection::look, SettingsSection::packages};
}  // namespace

QString settingsSectionTitle(SettingsSection section) {
  switch (section) {
    case SettingsSection::general: return SettingsView::tr("General");
    case SettingsSection::look: return SettingsView::tr("Editor");
    case SettingsSection::packages: return SettingsView::tr("Packages");
    case SettingsSection::developer: return SettingsView::tr("Developer");
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new enumerator lacks its own.
  return {};
}

QString settingsSectionSymbol(SettingsSection section) {
  switch (section) {
    case SettingsSection::general: return QStringLiteral("gearshape");
    case SettingsSection::look: return QStringLiteral("textformat");
    case SettingsSection::packages: return QStringLiteral("shippingbox");
    case SettingsSection::developer: return QStringLiteral("hammer");
  }
  return {};
}

// The span points into a static array, so it stays valid after the return.
std::span<const SettingsSection> shownSettingsSections() { return kShownSections; }

SettingsView::SettingsView(QWidget* parent)
    : SettingsView(AppSettings::shared(), UpdaterViewModel::shared(), CompilerVersionStore::shared(), Panels::qt(), parent) {}

SettingsView::SettingsView(AppSettings& settings, UpdaterViewModel& updater, CompilerVersionStore& versions,
                           Panels& panels, QWidget* parent)
    : QMainWindow(parent) {
  setWindowTitle(tr("Settings"));
  setFixedSize(windowWidth, windowHeight);
  tabs_ = new QTabWidget;
  tabs_->setDocumentMode(true);
  // Read once for all the tab icons, with the appearance in force while the window is built.
  const QColor ink = toQColor(namedColor(NamedColor::label), Appearance::isDark());
  for (SettingsSection section : shownSettingsSections()) {
    QWidget* page = nullptr;
    switch (section) {
      case SettingsSection::general: page = new GeneralSettingsView(settings, updater, versions); break;
      case SettingsSection::look: page = new LookSettingsView(settings); break;
      case SettingsSection::packages: page = new PackagesSettingsView(settings.defaults(), panels); break;
      // This continues the for loop, not the switch, so addTab() is not reached with a null page.
      case SettingsSection::developer: continue;
    }
    tabs_->addTab(page, SymbolCatalog::icon(settingsSectionSymbol(section), ink, 16), settingsSectionTitle(section));
  }
  setCentralWidget(tabs_);
}
