/*
 * Keeps the compat libraries on disk, the bridge's registrations and the downloaded list in step.
 * At construction the files found are checked on the thread pool, and those that pass are listed
 * and registered. A download runs from fetch to a pool check, then back to the main thread, where
 * the file is copied, renamed into place and registered. Failures after a download has started go
 * through fail, and success and failure both end in finishDownload, which clears the progress and
 * calls the waiting callback.
 */
#include "core/compile/runel_version_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/compile/downloader.h"
#include "core/compile/runel_bridge.h"
#include "core/compile/signed_file.h"
#include "core/settings/app_settings.h"
#include "core/workspace/system_log.h"

#ifndef VOREL_COMPILERS_URL
#define VOREL_COMPILERS_URL ""
#endif
#ifndef VOREL_SIGNING_KEY
#define VOREL_SIGNING_KEY ""
#endif

namespace {

using Verdict = SignedFile::Verdict;

QString storeText(const char* text) { return QCoreApplication::translate("RunelVersionStore", text); }

// Serves the log line at start and the download error. Callers pass only failed verdicts, so valid
// merely shares the general text with internal.
QString verdictText(Verdict verdict) {
  switch (verdict) {
  case Verdict::valid: break;
  case Verdict::notSigned: return storeText("the downloaded file isn't code-signed");
  case Verdict::signatureInvalid: return storeText("the downloaded file isn't signed by Vorel");
  case Verdict::internal: break;
  }
  return storeText("an internal error occurred");
}

// Encodes the path the way Qt itself does for file names, so the plain C++ check opens the same
// file.
Verdict verifyPath(const QString& path, const QByteArray& key) {
  return SignedFile::verifyFile(QFile::encodeName(path).toStdString(), std::string_view(key.constData(), key.size()));
}

// Ours is the only server that may be plain http, and only on this machine.
bool acceptableBase(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() != QLatin1String("http")) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

}  // namespace

RunelVersionStore::RunelVersionStore(AppSettings& settings, Config config, QObject* parent)
    : CompilerVersionStore(parent),
      settings_(settings),
      config_(std::move(config)),
      downloader_(new Downloader({config_.tempFolder, config_.maxBytes, config_.transferTimeoutMs}, this)) {
  QDir().mkpath(config_.folder);

  // The files found, checked side by side on the pool; the first compile may follow at once, so
  // the store waits for them (a few libraries, well under a second together).
  struct Found {
    RunelVersion version;
    QString path;
    Verdict verdict = Verdict::internal;
  };
  // Complete before any task starts: the tasks hold pointers to its elements, and a later append
  // could move them.
  QList<Found> found;
  for (RunelVersion version : allRunelVersions())
    if (std::optional<QString> path = libraryPath(version); path && QFileInfo(*path).isFile())
      found.append({version, *path});
  QSemaphore checked;
  for (Found& file : found) {
    Found* slot = &file;
    // Each task gets its own copy of the key and writes only its own slot, so the verdicts need no
    // lock.
    const QByteArray key = config_.signingKeyHex;
    QThreadPool::globalInstance()->start([slot, key, &checked] {
      slot->verdict = verifyPath(slot->path, key);
      checked.release();
    });
  }
  // Takes one permit per file, so three files need three releases. It also keeps the list and the
  // semaphore alive until the tasks have finished with them; with no files it returns at once.
  checked.acquire(int(found.size()));

  QList<RunelVersion> installed;
  for (const Found& file : std::as_const(found)) {
    // A failed file is logged and left on disk, and the loop goes on, so one bad library does not
    // keep the others out.
    if (file.verdict != Verdict::valid) {
      logSystemLine(QStringLiteral("the compiler library %1 was not loaded: %2")
                        .arg(QDir::toNativeSeparators(file.path), verdictText(file.verdict)));
      continue;
    }
    installed.append(file.version);
  }
  setDownloaded(installed);
  // The list holds numbered versions only, since libraryPath gives latest no path, so the
  // dereference always has a value.
  for (RunelVersion version : std::as_const(installed))
    RunelBridge::registerCompatVersion(compilerVersionNumber(version), *libraryPath(version));
  if (!isAvailable(settings_.runelVersion())) settings_.setRunelVersion(RunelVersion::latest);
}

RunelVersionStore::~RunelVersionStore() = default;

RunelVersionStore& RunelVersionStore::shared() {
  // Allocated once and never deleted, so its destructor does not run during static teardown, when
  // the Qt objects it uses may be gone.
  static RunelVersionStore* store = new RunelVersionStore(AppSettings::shared(), standardConfig());
  return *store;
}

RunelVersionStore::Config RunelVersionStore::standardConfig() {
  Config config;
  config.folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Vorel/runel-compilers");
  // Read at run time, so a set variable replaces the address built in; an empty one counts as
  // unset.
  const QByteArray fromEnvironment = qgetenv("VOREL_COMPILERS_URL");
  config.downloadBaseURL = QUrl(QString::fromUtf8(fromEnvironment.isEmpty() ? QByteArray(VOREL_COMPILERS_URL)
                                                                             : fromEnvironment));
  config.signingKeyHex = QByteArray(VOREL_SIGNING_KEY);
  config.tempFolder = QDir::tempPath();
  return config;
}

QString RunelVersionStore::libraryVersion(RunelVersion version) {
  switch (version) {
  case RunelVersion::latest: break;
  case RunelVersion::v0_14: return QStringLiteral("0.14.2");
  case RunelVersion::v0_13: return QStringLiteral("0.13.1");
  case RunelVersion::v0_12: return QStringLiteral("0.12.0");
  case RunelVersion::v0_11: return QStringLiteral("0.11.1");
  }
  return {};
}

// The full version is part of the name, so with 0.13.1 the file is librunel_compat_0.13.1.so.
// Changing a number in libraryVersion therefore makes the store look for a different file, and one
// installed under the earlier name is no longer found.
QString RunelVersionStore::libraryFileName(RunelVersion version) {
  if (version == RunelVersion::latest) return {};
  return QStringLiteral("librunel_compat_%1.so").arg(libraryVersion(version));
}

std::optional<QString> RunelVersionStore::libraryPath(RunelVersion version) const {
  if (version == RunelVersion::latest) return std::nullopt;
  return QDir(config_.folder).filePath(libraryFileName(version));
}

// Starts a fetch and returns; done runs once the version is finished, whether it succeeded or
// failed, and lastError tells the two apart.
void RunelVersionStore::download(RunelVersion version, std::function<void()> done) {
  // A second request for a running version calls its done at once instead of waiting, which leaves
  // the first caller's callback in its slot.
  if (version == RunelVersion::latest || isInProgress(version)) {
    if (done) done();
    return;
  }
  // Stored before anything can fail, because fail reaches the callback through this slot. The enum
  // value is the index, so the array must have room for every version.
  waiting_[std::size_t(version)] = std::move(done);
  setInProgress(version, true);
  setProgress(version, 0.0);
  setLastError(std::nullopt);

  // The state is already marked in progress here, so this exit goes through fail to clear it
  // again.
  if (!acceptableBase(config_.downloadBaseURL)) return fail(version, verdictText(Verdict::internal));
  QUrl url = config_.downloadBaseURL;
  url.setPath(QStringLiteral("/") + libraryFileName(version));

  // The callbacks can arrive after the store is gone, so they hold a guarded pointer and test it
  // before use.
  QPointer<RunelVersionStore> self(this);
  downloader_->fetch(
      url,
      [self, version](double fraction) {
        // A late progress report must not bring back a progress value that finishDownload has
        // cleared.
        if (self && self->isInProgress(version)) self->setProgress(version, fraction);
      },
      [self, version](Downloader::Outcome outcome) {
        // With no store left to install it, the fetched file is deleted here.
        if (!self) {
          if (!outcome.file.isEmpty()) QFile::remove(outcome.file);
          return;
        }
        switch (outcome.failure) {
        case Downloader::Outcome::Failure::badResponse:
          return self->fail(version, storeText("the server didn't return the file"));
        case Downloader::Outcome::Failure::other: return self->fail(version, outcome.error);
        case Downloader::Outcome::Failure::none: break;
        }
        // Ed25519 reads the whole file: off the main thread, back here with the verdict.
        const QString file = outcome.file;
        // Copied on the main thread, so the pool task never reads the store's members.
        const QByteArray key = self->config_.signingKeyHex;
        QThreadPool::globalInstance()->start([self, version, file, key] {
          const Verdict verdict = verifyPath(file, key);
          // Posted to the application object rather than the store, so the lambda still runs, and
          // removes the file, when the store was destroyed during the check.
          QMetaObject::invokeMethod(qApp, [self, version, file, verdict] {
            if (!self) {
              QFile::remove(file);
              return;
            }
            self->verified(version, file, int(verdict));
          });
        });
      });
}

// Installs a checked download. Each path removes the temporary file and ends in finishDownload,
// directly or through fail. The verdict travels as an int because the class declaration does not
// name the SignedFile type.
void RunelVersionStore::verified(RunelVersion version, const QString& file, int verdict) {
  if (Verdict(verdict) != Verdict::valid) {
    QFile::remove(file);
    return fail(version, verdictText(Verdict(verdict)));
  }
  const QString path = *libraryPath(version);
  QDir().mkpath(config_.folder);
  // Copied under a hidden name and renamed over the old file, so the library's name only ever
  // holds a whole checked file, and a copy the bridge has loaded keeps its bytes.
  const QString hidden = QDir(config_.folder).filePath(QStringLiteral(".%1.%2").arg(
      libraryFileName(version), QUuid::createUuid().toString(QUuid::WithoutBraces)));
  QFile source(file);
  // A copy rather than a move, since the temp folder may be on another file system, where rename
  // fails. QFile::copy refuses an existing target, and the UUID gives each attempt a fresh name.
  const bool copied = source.copy(hidden);
  const QString copyError = source.errorString();
  QFile::remove(file);
  if (!copied) {
    QFile::remove(hidden);
    return fail(version, copyError);
  }
  // Both names are in the same folder, so POSIX rename replaces the old file in one step: a reader
  // opens either the old library or the new one.
  if (std::rename(QFile::encodeName(hidden).constData(), QFile::encodeName(path).constData()) != 0) {
    // Read before the removal below, which could overwrite errno.
    const QString renameError = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(hidden);
    return fail(version, renameError);
  }
  // Registered only after the rename, when the path already leads to the new file. The version is
  // marked downloaded before finishDownload, so the callback sees it installed.
  RunelBridge::registerCompatVersion(compilerVersionNumber(version), path);
  setDownloaded(version, true);
  finishDownload(version);
}

void RunelVersionStore::fail(RunelVersion version, const QString& reason) {
  setLastError(storeText("Couldn't download Runel ") + libraryVersion(version) + QStringLiteral(": ") + reason);
  finishDownload(version);
}

void RunelVersionStore::finishDownload(RunelVersion version) {
  setInProgress(version, false);
  setProgress(version, std::nullopt);
  // The slot is emptied and the progress state cleared before the call, so the callback may start
  // the same version again without being turned away or having its new callback erased.
  if (std::function<void()> done = std::exchange(waiting_[std::size_t(version)], {})) done();
}

void RunelVersionStore::delete_(RunelVersion version) {
  if (version == RunelVersion::latest) return;
  // Unregistered first, so the bridge is not left with a registration for a path whose file has
  // just been removed.
  RunelBridge::unregisterCompatVersion(compilerVersionNumber(version));
  QFile::remove(*libraryPath(version));
  setDownloaded(version, false);
}
