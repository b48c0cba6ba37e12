// FeedUpdater: Linux's update backend. It fetches «appcast.json» and its Ed25519 signature
// «appcast.json.sig» (64 raw bytes) from the update address and reads the feed (version, notes,
// page, file) only once the signature verifies with the build's key. It checks at start and then
// daily while automatic checks are on; a check the user asks for ends in `userCheckFinished`.
// With automatic downloads on, a newer release file is fetched into the Downloads folder and kept
// only when its signed trailer (the older compilers' form) verifies, else deleted. Nothing is installed or run: the package
// manager installs. Switches live in DefaultsStore: "updates.automaticallyChecks" (default on),
// "updates.automaticallyDownloads" (default off). Main thread; verification of a release file
// runs on the global thread pool.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/shell/updater_backend.h"

class DefaultsStore;
class Downloader;
class QTemporaryDir;

class FeedUpdater : public UpdaterBackend {
  Q_OBJECT
public:
  struct Config {
    QUrl base;                // the folder holding the feed; https, or http on loopback
    QByteArray publicKey;     // 32 raw Ed25519 bytes; otherwise nothing verifies
    QString currentVersion;   // what runs now
    QString downloadsFolder;  // where automatic downloads go
    int transferTimeoutMs = 30000;
    qint64 maxReleaseBytes = qint64(512) << 20;
    // VOREL_UPDATE_URL (the environment's over the build's), VOREL_SIGNING_KEY, the compiled
    // version and the user's Downloads folder.
    static Config fromBuild();
  };

  static constexpr qint64 maxFeedBytes = 64 * 1024;
  static constexpr int checkIntervalMs = 24 * 60 * 60 * 1000;
  static QString automaticChecksKey() { return QStringLiteral("updates.automaticallyChecks"); }
  static QString automaticDownloadsKey() { return QStringLiteral("updates.automaticallyDownloads"); }

  FeedUpdater(DefaultsStore& defaults, Config config, QObject* parent = nullptr);
  ~FeedUpdater() override;

  // The check at start (when automatic checks are on), then one a day.
  void start();

  bool automaticallyChecksForUpdates() const override;
  void setAutomaticallyChecksForUpdates(bool on) override;
  bool automaticallyDownloadsUpdates() const override;
  void setAutomaticallyDownloadsUpdates(bool on) override;
  bool canCheckForUpdates() const override { return !checking_; }
  void checkForUpdates() override;

  // The feed's entry when `signature` verifies over `feed` with `publicKey` and the feed holds
  // all four fields with a parsable version; none otherwise.
  static std::optional<UpdateFeedEntry> readFeed(const QByteArray& feed, const QByteArray& signature,
                                                 const QByteArray& publicKey);
  // Dotted numbers compared numerically; none when either side does not parse.
  static std::optional<int> compareVersions(const QString& a, const QString& b);

Q_SIGNALS:
  // An automatic download ended: kept (verified) at `path`, or deleted.
  void downloadFinished(const QString& path, bool kept);

private:
  void check(bool byUser);
  void finishCheck(bool byUser, UpdateCheckResult result);
  void download(const UpdateFeedEntry& entry);
  QUrl urlOf(const QString& name) const;
  void armDailyCheck();

  DefaultsStore& defaults_;
  Config config_;
  // The feed's two files land in a folder of our own; a release file in the Downloads folder
  // itself, so that keeping it is a rename.
  std::unique_ptr<QTemporaryDir> scratch_;
  Downloader* feedDownloader_;
  Downloader* releaseDownloader_;
  bool checking_ = false;
  bool downloading_ = false;
  std::unique_ptr<QObject> dailyTimer_;
};
