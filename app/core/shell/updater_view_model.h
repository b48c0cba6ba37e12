// UpdaterViewModel: the update control the menus and the settings bind to. It mirrors the
// backend's two switches, read once when it is made (a change made elsewhere shows in a later view
// model only), writes every change through at once, and follows the backend's can-check flag
// continuously. Each assignment signals, equal values too. Main thread.
#pragma once

#include <QObject>
#include <memory>

class UpdaterBackend;
struct UpdateCheckResult;

class UpdaterViewModel : public QObject {
  Q_OBJECT
public:
  // Over `backend`, which must outlive the view model.
  explicit UpdaterViewModel(UpdaterBackend& backend, QObject* parent = nullptr);
  ~UpdaterViewModel() override;

  // The process's control over this system's backend, made on first use and kept.
  static UpdaterViewModel& shared();

  bool canCheckForUpdates() const { return canCheck_; }
  bool automaticallyChecksForUpdates() const { return automaticChecks_; }
  bool automaticallyDownloadsUpdates() const { return automaticDownloads_; }
  void setAutomaticallyChecksForUpdates(bool on);
  void setAutomaticallyDownloadsUpdates(bool on);
  void requestUpdateCheck();

Q_SIGNALS:
  void canCheckForUpdatesChanged();
  void automaticallyChecksForUpdatesChanged();
  void automaticallyDownloadsUpdatesChanged();
  // A check asked for through requestUpdateCheck() ended.
  void updateCheckFinished(const UpdateCheckResult& result);

private:
  UpdaterBackend& backend_;
  bool canCheck_ = false;
  bool automaticChecks_ = false;
  bool automaticDownloads_ = false;
};
