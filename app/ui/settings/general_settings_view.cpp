/*
 * Builds the page of program-wide settings and connects its controls to two sources of truth,
 * AppSettings and the updater. User input goes straight to a setter of one of them, and their
 * change signals lead to refresh(), which reloads the controls with signals blocked. The language
 * has an extra path: a change also reveals the restart row, whose button runs relaunch(). The
 * compiler list gets the settings and the version store itself and is not touched by refresh().
 */
#include "ui/settings/general_settings_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/settings/app_settings.h"
#include "core/settings/relaunch.h"
#include "core/shell/updater_view_model.h"
#include "ui/settings/runel_compiler_list_view.h"

namespace {

// Every window closes as on any quit (project windows flush their workspaces), then the loop ends.
void quitNormally() {
  QApplication::closeAllWindows();
  // The explicit quit means the end of the loop does not hang on the last closed window ending it.
  QCoreApplication::quit();
}

// The widgets are created without a parent; putting them into the layout hands them to the widget
// that owns it. An empty help text adds no caption.
QCheckBox* addToggle(QVBoxLayout* rows, const QString& text, const QString& help = {}) {
  auto* toggle = new QCheckBox(text);
  rows->addWidget(toggle);
  if (!help.isEmpty()) rows->addWidget(SettingsForm::captionText(help));
  return toggle;
}

}  // namespace

// Delegates with the system launcher and the normal quit; the other constructor lets a caller
// replace both, for instance to exercise relaunch() without ending the process.
GeneralSettingsView::GeneralSettingsView(AppSettings& settings, UpdaterViewModel& updater,
                                         CompilerVersionStore& versions, QWidget* parent)
    : GeneralSettingsView(settings, updater, versions, ProcessLauncher::system(), &quitNormally, parent) {}

// The settings, updater and launcher are kept as references, so they must outlive the page.
GeneralSettingsView::GeneralSettingsView(AppSettings& settings, UpdaterViewModel& updater,
                                         CompilerVersionStore& versions, ProcessLauncher& launcher,
                                         std::function<void()> quit, QWidget* parent)
    : SettingsForm(parent), settings_(settings), updater_(updater), launcher_(launcher), quit_(std::move(quit)) {
  QVBoxLayout* rows = addSection(tr("Language"), tr("Translations were generated with the help of AI — send feedback about them to") +
                                                     QLatin1Char(' ') + QLatin1String(feedbackAddress) + QLatin1Char('.'));
  auto* pickerRow = new QHBoxLayout;
  pickerRow->addWidget(new QLabel(tr("Language")));
  pickerRow->addStretch(1);
  language_ = new QComboBox;
  // Each item carries its enum value as data. The handler and refresh() go through that value, so
  // the order of the list is free to change.
  for (AppSettings::AppLanguage language : AppSettings::allAppLanguages())
    language_->addItem(AppSettings::displayName(language), int(language));
  pickerRow->addWidget(language_);
  rows->addLayout(pickerRow);
  restartRow_ = new QWidget;
  auto* restartLine = new QHBoxLayout(restartRow_);
  restartLine->setContentsMargins(0, 0, 0, 0);
  restartLine->addWidget(captionText(tr("Takes effect after Vorel restarts.")), 1);
  restart_ = new QPushButton(tr("Restart Vorel"));
  restartLine->addWidget(restart_);
  // An explicit hide keeps the row hidden when the page itself is shown; only the language handler
  // below shows it.
  restartRow_->hide();
  rows->addWidget(restartRow_);

  rows = addSection(tr("Live Preview"));
  ripple_ = addToggle(rows, tr("Ripple on click"), tr("Bloom a soft ripple from the point you click in the preview."));
  rows = addSection(tr("Diagnostics"));
  ignoreWarnings_ = addToggle(rows, tr("Ignore library warnings"),
                              tr("Hide warnings coming from imported library packages (e.g. @preview/…). Warnings in "
                                 "your own files and all errors are still shown."));

  rows = addSection(tr("Runel Compiler"), tr("Older compilers are downloaded on demand. The latest is built in and powers "
                                             "autocomplete, jump-to-source, and the preview regardless of the selected version."));
  compilers_ = new RunelCompilerListView(settings, versions);
  rows->addWidget(compilers_);

  rows = addSection(tr("Software Update"), tr("Vorel checks for updates in the background, about once a day, and asks before "
                                              "installing. Turn on automatic install to apply updates silently."));
  autoCheck_ = addToggle(rows, tr("Automatically check for updates"));
  autoDownload_ = addToggle(rows, tr("Automatically download and install updates"));
  auto* checkRow = new QHBoxLayout;
  checkNow_ = new QPushButton(tr("Check for Updates Now"));
  checkRow->addWidget(checkNow_);
  checkRow->addStretch(1);
  rows->addLayout(checkRow);
  finishSections();

  // activated reports a choice made by the user, not setCurrentIndex(), so reloading the picker
  // does not write the language again.
  connect(language_, &QComboBox::activated, this, [this](int index) {
    settings_.setAppLanguage(AppSettings::AppLanguage(language_->itemData(index).toInt()));
  });
  // Any change while the page exists counts, also one made elsewhere; the row then stays.
  connect(&settings_, &AppSettings::appLanguageChanged, this, [this] {
    languageChanged_ = true;
    restartRow_->show();
  });
  connect(restart_, &QPushButton::clicked, this, &GeneralSettingsView::relaunch);
  // toggled, unlike activated, also fires when code calls setChecked(). These four connections are
  // why refresh() has to block the check boxes.
  connect(ripple_, &QCheckBox::toggled, this, [this](bool on) { settings_.setPreviewClickRipple(on); });
  connect(ignoreWarnings_, &QCheckBox::toggled, this, [this](bool on) { settings_.setIgnoreImportWarnings(on); });
  connect(autoCheck_, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutomaticallyChecksForUpdates(on); });
  connect(autoDownload_, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutomaticallyDownloadsUpdates(on); });
  connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.requestUpdateCheck(); });
  connect(&settings_, &AppSettings::changed, this, &GeneralSettingsView::refresh);
  // The updater's state can change without this page, so its signals lead to the same full refresh
  // as those of the settings.
  connect(&updater_, &UpdaterViewModel::canCheckForUpdatesChanged, this, &GeneralSettingsView::refresh);
  connect(&updater_, &UpdaterViewModel::automaticallyChecksForUpdatesChanged, this, &GeneralSettingsView::refresh);
  connect(&updater_, &UpdaterViewModel::automaticallyDownloadsUpdatesChanged, this, &GeneralSettingsView::refresh);
  refresh();
}

void GeneralSettingsView::refresh() {
  // The blockers last until the function returns. Without them, a setChecked() that changes a box
  // would call its setter from inside the refresh.
  const QSignalBlocker blockLanguage(language_), blockRipple(ripple_), blockWarnings(ignoreWarnings_),
      blockCheck(autoCheck_), blockDownload(autoDownload_);
  // findData() returns -1 for a value that is not listed, which leaves the picker without a
  // selection.
  language_->setCurrentIndex(language_->findData(int(settings_.appLanguage())));
  ripple_->setChecked(settings_.previewClickRipple());
  ignoreWarnings_->setChecked(settings_.ignoreImportWarnings());
  autoCheck_->setChecked(updater_.automaticallyChecksForUpdates());
  autoDownload_->setChecked(updater_.automaticallyDownloadsUpdates());
  // Disabled, the switch keeps its value: turning checks back on brings it back as it was.
  autoDownload_->setEnabled(updater_.automaticallyChecksForUpdates());
  checkNow_->setEnabled(updater_.canCheckForUpdates());
}

// The launch has to come before the quit, while this process is still running and its id can be
// handed to the new instance to wait on. With an empty quit_ the launch is still attempted, but
// this instance goes on running.
void GeneralSettingsView::relaunch() {
  // A shell that cannot start is not reported: the quit below still happens, without a new instance.
  (void)startRelaunch(launcher_, QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid());
  if (quit_) quit_();
}
