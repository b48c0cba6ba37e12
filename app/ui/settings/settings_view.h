// SettingsView: the settings window, a fixed 580 × 520 window of tabs, one per shown section:
// General, Editor and Packages.
// Its pages edit the shared settings directly: there is nothing to apply or cancel. Main thread.
#pragma once

#include <QMainWindow>
#include <QString>
#include <span>

class AppSettings;
class CompilerVersionStore;
class Panels;
class QTabWidget;
class UpdaterViewModel;

enum class SettingsSection { general, look, packages, developer };

QString settingsSectionTitle(SettingsSection section);
// The section's symbol in the symbol catalogue.
QString settingsSectionSymbol(SettingsSection section);
// The sections the window shows as tabs, in order; `developer` stays a valid section but is not
// among them.
std::span<const SettingsSection> shownSettingsSections();

class SettingsView : public QMainWindow {
  Q_OBJECT
public:
  static constexpr int windowWidth = 580;
  static constexpr int windowHeight = 520;

  // Over the program's shared settings, update control, compiler versions and panels. The
  // Packages page's library is made with the window and reads the settings' store.
  explicit SettingsView(QWidget* parent = nullptr);
  SettingsView(AppSettings& settings, UpdaterViewModel& updater, CompilerVersionStore& versions, Panels& panels,
               QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }

private:
  QTabWidget* tabs_ = nullptr;
};
