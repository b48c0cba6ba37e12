// CompilerVersionStore: the published state of the downloadable older compilers, which the
// settings' version list and a project window's older-compiler notice read, and the two requests
// they make of it. RunelVersionStore is the program's; tests drive a fake through the protected
// setters. Each setter fires its field's signal, then changed(), on every assignment. Main thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "core/settings/runel_version.h"

class CompilerVersionStore : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Installed libraries, never `latest`; in case order.
  QList<RunelVersion> downloaded() const;
  bool isDownloaded(RunelVersion version) const { return (downloaded_ & bit(version)) != 0; }
  bool isInProgress(RunelVersion version) const { return (inProgress_ & bit(version)) != 0; }
  // The fraction of a running download; absent before it starts and after it ends.
  std::optional<double> progress(RunelVersion version) const { return progress_[index(version)]; }
  // The message of the last failed download, until the next download starts.
  const std::optional<QString>& lastError() const { return lastError_; }
  // `latest` always; an older version once its library is installed.
  bool isAvailable(RunelVersion version) const { return version == RunelVersion::latest || isDownloaded(version); }

  // Fetches, checks, installs and registers `version`; `done` runs on the main thread once the
  // attempt has ended, whether it installed the version or not. A failure ends in lastError().
  virtual void download(RunelVersion version, std::function<void()> done = {}) = 0;
  // Unregisters the version's library at the bridge, then deletes it.
  virtual void delete_(RunelVersion version) = 0;

  // The program's store, RunelVersionStore::shared().
  static CompilerVersionStore& shared();

Q_SIGNALS:
  void downloadedChanged();
  void inProgressChanged();
  void progressChanged();
  void lastErrorChanged();
  // After any of the four.
  void changed();

protected:
  void setDownloaded(const QList<RunelVersion>& versions);
  void setDownloaded(RunelVersion version, bool downloaded);
  void setInProgress(RunelVersion version, bool inProgress);
  void setProgress(RunelVersion version, std::optional<double> fraction);
  void setLastError(std::optional<QString> message);

private:
  static unsigned bit(RunelVersion version) { return 1u << index(version); }
  static std::size_t index(RunelVersion version) { return std::size_t(version); }

  unsigned downloaded_ = 0;
  unsigned inProgress_ = 0;
  std::array<std::optional<double>, 5> progress_{};
  std::optional<QString> lastError_;
};
