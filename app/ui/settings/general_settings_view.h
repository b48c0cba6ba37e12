// GeneralSettingsView: the settings that concern the whole program: the interface language, with
// a restart once it changed while the page exists, the preview's click ripple, library warnings,
// the compiler version and software updates. Every control writes its setting at once and follows
// it; the page keeps no copy, only whether the language changed since it was made. Main thread.
#pragma once

#include <functional>

#include "ui/settings/settings_form.h"

class AppSettings;
class CompilerVersionStore;
class ProcessLauncher;
class QCheckBox;
class QComboBox;
class QPushButton;
class RunelCompilerListView;
class UpdaterViewModel;

class GeneralSettingsView : public SettingsForm {
  Q_OBJECT
public:
  // Where the translation note sends feedback.
  static constexpr const char* feedbackAddress = "support@runel.dev";

  // `launcher` starts the relaunch; `quit` ends this instance (closing every window, as any quit).
  GeneralSettingsView(AppSettings& settings, UpdaterViewModel& updater, CompilerVersionStore& versions,
                      QWidget* parent = nullptr);
  GeneralSettingsView(AppSettings& settings, UpdaterViewModel& updater, CompilerVersionStore& versions,
                      ProcessLauncher& launcher, std::function<void()> quit, QWidget* parent = nullptr);

  bool languageChanged() const { return languageChanged_; }
  // Starts a new instance that waits for this one to end, then quits; without a new instance when
  // it cannot start.
  void relaunch();

  QComboBox* languagePicker() const { return language_; }
  QWidget* restartRow() const { return restartRow_; }
  QPushButton* restartButton() const { return restart_; }
  QCheckBox* rippleToggle() const { return ripple_; }
  QCheckBox* ignoreWarningsToggle() const { return ignoreWarnings_; }
  RunelCompilerListView* compilerList() const { return compilers_; }
  QCheckBox* automaticChecksToggle() const { return autoCheck_; }
  QCheckBox* automaticDownloadsToggle() const { return autoDownload_; }
  QPushButton* checkNowButton() const { return checkNow_; }

private:
  void refresh();

  AppSettings& settings_;
  UpdaterViewModel& updater_;
  ProcessLauncher& launcher_;
  std::function<void()> quit_;
  bool languageChanged_ = false;
  QComboBox* language_ = nullptr;
  QWidget* restartRow_ = nullptr;
  QPushButton* restart_ = nullptr;
  QCheckBox* ripple_ = nullptr;
  QCheckBox* ignoreWarnings_ = nullptr;
  RunelCompilerListView* compilers_ = nullptr;
  QCheckBox* autoCheck_ = nullptr;
  QCheckBox* autoDownload_ = nullptr;
  QPushButton* checkNow_ = nullptr;
};
