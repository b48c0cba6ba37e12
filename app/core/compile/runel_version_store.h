// RunelVersionStore: the older compiler libraries in the data folder ("Vorel/runel-compilers").
// It downloads one with progress, checks its signature (SignedFile) off the main thread before
// installing it, registers every installed library with the bridge, and deletes one. At start it
// verifies the files it finds too, since the bridge would load any registered path: one that fails
// is neither counted installed nor registered. A file's presence is the only record kept.
//
// The store owns its downloads, so closing whatever started one never stops it. Main thread.
#pragma once

#include <QString>
#include <QUrl>

#include "core/compile/compiler_version_store.h"

class AppSettings;
class Downloader;

class RunelVersionStore final : public CompilerVersionStore {
  Q_OBJECT
public:
  struct Config {
    QString folder;            // where the libraries are installed
    QUrl downloadBaseURL;      // https, or http on a loopback host
    QByteArray signingKeyHex;  // the Ed25519 public key, 64 hex digits
    QString tempFolder;        // downloads land here before the check
    qint64 maxBytes = qint64(256) << 20;
    int transferTimeoutMs = 30000;
  };

  // Creates the folder, finds and checks the installed libraries, registers them, and selects
  // `latest` when the selected version is not installed.
  RunelVersionStore(AppSettings& settings, Config config, QObject* parent = nullptr);
  ~RunelVersionStore() override;

  // Made on first use over AppSettings::shared() and standardConfig(); never released.
  static RunelVersionStore& shared();
  // The data folder, the build's download address (the environment's VOREL_COMPILERS_URL wins)
  // and the build's signing key.
  static Config standardConfig();

  // "librunel_compat_0.14.2.so"; empty for `latest`.
  static QString libraryFileName(RunelVersion version);
  // "0.14.2", as messages name it; empty for `latest`.
  static QString libraryVersion(RunelVersion version);
  // Where the version's library is installed; absent for `latest`.
  std::optional<QString> libraryPath(RunelVersion version) const;

  void download(RunelVersion version, std::function<void()> done = {}) override;
  void delete_(RunelVersion version) override;

private:
  void fail(RunelVersion version, const QString& reason);
  void verified(RunelVersion version, const QString& file, int verdict);
  void finishDownload(RunelVersion version);

  AppSettings& settings_;
  Config config_;
  Downloader* downloader_;
  std::array<std::function<void()>, 5> waiting_;  // each running download's `done`
};
