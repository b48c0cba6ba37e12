/*
 * Offers the 0.14 library from two flags kept here, dismissed and warns, and from live reads of
 * the settings and the store. No answer is cached: `changed` carries no data, and listeners ask
 * isVisible and action again.
 */
#include "core/window/compat_notice.h"

#include "core/settings/app_settings.h"

bool warnsOfDeprecation(const QList<RunelBridge::Diagnostic>& diagnostics) {
  for (const RunelBridge::Diagnostic& diagnostic : diagnostics)
    if (diagnostic.severity == RunelBridge::Diagnostic::Severity::warning &&
        diagnostic.message.contains(QLatin1String("deprecated"), Qt::CaseInsensitive))
      return true;
  return false;
}

CompatNotice::CompatNotice(AppSettings& settings, CompilerVersionStore& store, QObject* parent)
    : QObject(parent), settings_(settings), store_(store) {
  // Forwarded unfiltered, so `changed` may fire while the answers stay the same.
  connect(&settings_, &AppSettings::runelVersionChanged, this, &CompatNotice::changed);
  connect(&store_, &CompilerVersionStore::changed, this, &CompatNotice::changed);
}

bool CompatNotice::isVisible() const {
  return settings_.runelVersion() == RunelVersion::latest && !dismissed_ && warns_;
}

CompatNotice::Action CompatNotice::action() const {
  if (store_.isInProgress(RunelVersion::v0_14)) return Action::downloading;
  return store_.isAvailable(RunelVersion::v0_14) ? Action::use : Action::download;
}

void CompatNotice::setDismissed(bool dismissed) {
  if (dismissed == dismissed_) return;
  dismissed_ = dismissed;
  Q_EMIT changed();
}

void CompatNotice::setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics) {
  const bool warns = warnsOfDeprecation(diagnostics);
  // Fresh diagnostics with the same verdict stay silent, and a dismissal is left as it was.
  if (warns == warns_) return;
  warns_ = warns;
  Q_EMIT changed();
}

void CompatNotice::perform() {
  if (store_.isAvailable(RunelVersion::v0_14)) {
    settings_.setRunelVersion(RunelVersion::v0_14);
    return;
  }
  if (store_.isInProgress(RunelVersion::v0_14)) return;
  // The settings and the store live as long as the program; this notice may not.
  AppSettings* settings = &settings_;
  CompilerVersionStore* store = &store_;
  store_.download(RunelVersion::v0_14, [settings, store] {
    // The callback is handed no result, so it asks the store again; without an installed library
    // the selected version stays untouched.
    if (store->isAvailable(RunelVersion::v0_14)) settings->setRunelVersion(RunelVersion::v0_14);
  });
}
