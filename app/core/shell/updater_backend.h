// UpdaterBackend: what the update control needs of the program that finds and fetches updates.
// Each system has its own: on Linux the signed feed (FeedUpdater); a distribution's package
// manager installs. Tests fake it. The two switches persist in the backend; canCheckForUpdates is
// false while a check runs. A check the user asks for ends in `userCheckFinished`. Main thread.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

struct UpdateFeedEntry {
  QString version;
  QString notes;
  QUrl page;  // https only, else empty: never opened
  QString file;
};

struct UpdateCheckResult {
  enum class Kind { upToDate, available, failed };
  Kind kind = Kind::failed;
  QString currentVersion;
  UpdateFeedEntry entry;  // set when available
  QString error;          // set when failed
};
Q_DECLARE_METATYPE(UpdateCheckResult)

class UpdaterBackend : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual bool automaticallyChecksForUpdates() const = 0;
  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  virtual bool automaticallyDownloadsUpdates() const = 0;
  virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
  virtual bool canCheckForUpdates() const = 0;
  // A check the user asked for; its outcome comes as userCheckFinished.
  virtual void checkForUpdates() = 0;

Q_SIGNALS:
  void canCheckForUpdatesChanged(bool canCheck);
  // The outcome of a check the user asked for; the shell shows it.
  void userCheckFinished(const UpdateCheckResult& result);
};
