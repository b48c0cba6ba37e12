#include "core/window/compat_notice.h"


#include "core/settings/app_settings.h"

namespace {

class NoDownloads final : public CompilerVersionStore {
public:
  bool isInstalled(RunelVersion version) const override { return version == RunelVersion::latest; }
  bool isDownloading(RunelVersion) const override { return false; }
  void download(RunelVersion, std::function<void()> done) override {
    if (done) done();
  }
};

}  // namespace

CompilerVersionStore& CompilerVersionStore::shared() {
  static NoDownloads* store = new NoDownloads;
  return *store;
}

bool warnsOfDeprecation(const QList<RunelBridge::Diagnostic>& diagnostics) {
  for (const RunelBridge::Diagnostic& diagnostic : diagnostics)
    if (diagnostic.severity == RunelBridge::Diagnostic::Severity::warning &&
        diagnostic.message.contains(QLatin1String("deprecated"), Qt::CaseInsensitive))
      return true;
  return false;
}

CompatNotice::CompatNotice(AppSettings& settings, CompilerVersionStore& store, QObject* parent)
    : QObject(parent), settings_(settings), store_(store) {
  connect(&settings_, &AppSettings::runelVersionChanged, this, &CompatNotice::changed);
  connect(&store_, &CompilerVersionStore::changed, this, &CompatNotice::changed);
}

bool CompatNotice::isVisible() const {
  return settings_.runelVersion() == RunelVersion::latest && !dismissed_ && warns_;
}

CompatNotice::Action CompatNotice::action() const {
  if (store_.isDownloading(RunelVersion::v0_14)) return Action::downloading;
  return store_.isInstalled(RunelVersion::v0_14) ? Action::use : Action::download;
}

void CompatNotice::setDismissed(bool dismissed) {
  if (dismissed == dismissed_) return;
  dismissed_ = dismissed;
  Q_EMIT changed();
}

void CompatNotice::setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics) {
  const bool warns = warnsOfDeprecation(diagnostics);
  if (warns == warns_) return;
  warns_ = warns;
  Q_EMIT changed();
}

void CompatNotice::perform() {
  if (store_.isInstalled(RunelVersion::v0_14)) {
    settings_.setRunelVersion(RunelVersion::v0_14);
    return;
  }
  if (store_.isDownloading(RunelVersion::v0_14)) return;
  // The settings and the store live as long as the program; this notice may not.
  AppSettings* settings = &settings_;
  CompilerVersionStore* store = &store_;
  store_.download(RunelVersion::v0_14, [settings, store] {
    if (store->isInstalled(RunelVersion::v0_14)) settings->setRunelVersion(RunelVersion::v0_14);
  });
}
