#include "core/shell/updater_view_model.h"

#include "core/settings/defaults_store.h"
#include "core/shell/feed_updater.h"
#include "core/shell/updater_backend.h"

UpdaterViewModel::UpdaterViewModel(UpdaterBackend& backend, QObject* parent) : QObject(parent), backend_(backend) {
  automaticChecks_ = backend_.automaticallyChecksForUpdates();
  automaticDownloads_ = backend_.automaticallyDownloadsUpdates();
  // The current value at once, then every new one.
  canCheck_ = backend_.canCheckForUpdates();
  connect(&backend_, &UpdaterBackend::canCheckForUpdatesChanged, this, [this](bool canCheck) {
    canCheck_ = canCheck;
    Q_EMIT canCheckForUpdatesChanged();
  });
  connect(&backend_, &UpdaterBackend::userCheckFinished, this, &UpdaterViewModel::updateCheckFinished);
}

UpdaterViewModel::~UpdaterViewModel() = default;

UpdaterViewModel& UpdaterViewModel::shared() {
  // Linux's backend is the signed feed; it starts checking as it is made.
  static FeedUpdater* backend = [] {
    auto* feed = new FeedUpdater(DefaultsStore::standard(), FeedUpdater::Config::fromBuild());
    feed->start();
    return feed;
  }();
  static UpdaterViewModel* model = new UpdaterViewModel(*backend);
  return *model;
}

void UpdaterViewModel::setAutomaticallyChecksForUpdates(bool on) {
  automaticChecks_ = on;
  Q_EMIT automaticallyChecksForUpdatesChanged();
  // What the views show is what the backend gets.
  backend_.setAutomaticallyChecksForUpdates(automaticChecks_);
}

void UpdaterViewModel::setAutomaticallyDownloadsUpdates(bool on) {
  automaticDownloads_ = on;
  Q_EMIT automaticallyDownloadsUpdatesChanged();
  backend_.setAutomaticallyDownloadsUpdates(automaticDownloads_);
}

void UpdaterViewModel::requestUpdateCheck() { backend_.checkForUpdates(); }
