/*
 * Looks for a newer release in a signed JSON feed and, when automatic downloads are on, fetches
 * it. check() requests the feed and its separate signature, readFeed() yields an entry only if the
 * signature holds, and compareVersions() sets that entry against the running version.
 * finishCheck() passes an available entry to download(), which verifies the release on a pool
 * thread before giving it its final name. checking_ and downloading_ admit one check and one
 * download at a time. The daily checks run only after start().
 */
#include "core/shell/feed_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTemporaryDir>
#include <openssl/evp.h>

#include "core/compile/downloader.h"
#include "core/compile/signed_file.h"
#include "core/settings/defaults_store.h"
#include "core/shell/app_version.h"
#include "core/shell/timer_source.h"

#ifndef VOREL_UPDATE_URL
#define VOREL_UPDATE_URL ""
#endif
#ifndef VOREL_SIGNING_KEY
#define VOREL_SIGNING_KEY ""
#endif

namespace {

// The length of a raw Ed25519 signature. feedSignatureHolds() reads this many bytes whatever it is
// given, so readFeed() compares the size first.
constexpr qsizetype kFeedSignatureBytes = 64;

bool feedSignatureHolds(const unsigned char* message, size_t size, const unsigned char* signature,
                     const QByteArray& publicKey) {
  // The call below reads exactly 32 bytes, the size of a raw Ed25519 public key.
  if (publicKey.size() != 32) return false;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char*>(publicKey.constData()), 32);
  if (!key) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 signs the whole message at once: no digest, one call.
  const bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(context, signature, kFeedSignatureBytes, message, size) == 1;
  // Reached on success and failure alike; a context that could not be allocated is null, which
  // this call accepts.
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

// Only loopback may go without TLS (tests and a local mirror).
bool acceptableFeedBase(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == u"https") return true;
  const QString host = url.host();
  // QUrl::host() returns an IPv6 address without its brackets, hence the bare ::1.
  return url.scheme() == u"http" && (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

// The release file's name from the feed: a plain name, so that it cannot steer the path.
bool plainReleaseFileName(const QString& name) {
  // The name ends up both in the download URL and in the target path. Slashes are not in the set,
  // and the first character must be a letter or digit, so names such as ".profile" or "-x" are
  // refused.
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+~-]{0,199}$"));
  return allowed.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

// Splits one to four dotted numbers: "0.14.2" gives 0, 14, 2, while "1.0-beta" gives nothing. Nine
// digits at most keep a part below the int limit of 2147483647, so toInt() cannot overflow.
std::optional<QList<int>> feedVersionParts(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  QList<int> parts;
  for (const QString& part : text.split(u'.')) parts.append(part.toInt());
  return parts;
}

}  // namespace

FeedUpdater::Config FeedUpdater::Config::fromBuild() {
  Config config;
  // The environment can redirect the feed at run time, but the key comes from the build alone, so
  // a feed from another address still needs a signature by the same key.
  const QByteArray address = qEnvironmentVariableIsSet("VOREL_UPDATE_URL") ? qgetenv("VOREL_UPDATE_URL")
                                                                           : QByteArray(VOREL_UPDATE_URL);
  config.base = QUrl(QString::fromUtf8(address));
  const QByteArray hex(VOREL_SIGNING_KEY);
  if (hex.size() == 64) config.publicKey = QByteArray::fromHex(hex);
  // fromHex() skips characters that are not hex digits, so 64 characters may decode to fewer than
  // 32 bytes. A cleared key makes check() stop before any request.
  if (config.publicKey.size() != 32) config.publicKey.clear();
  config.currentVersion = compiledVersion();
  config.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return config;
}

FeedUpdater::FeedUpdater(DefaultsStore& defaults, Config config, QObject* parent)
    : UpdaterBackend(parent), defaults_(defaults), config_(std::move(config)), scratch_(std::make_unique<QTemporaryDir>()) {
  feedDownloader_ = new Downloader({scratch_->path(), maxFeedBytes, config_.transferTimeoutMs}, this);
  releaseDownloader_ = new Downloader({config_.downloadsFolder, config_.maxReleaseBytes, config_.transferTimeoutMs}, this);
}

FeedUpdater::~FeedUpdater() = default;

void FeedUpdater::start() {
  // The timer is armed whatever the setting says, so turning automatic checks on later takes
  // effect at the next daily tick without a restart.
  if (automaticallyChecksForUpdates()) check(false);
  armDailyCheck();
}

void FeedUpdater::armDailyCheck() {
  // A single shot that arms its successor; the setting is read afresh each time it fires.
  dailyTimer_ = TimerSource::current().singleShot(checkIntervalMs, this, [this] {
    if (automaticallyChecksForUpdates()) check(false);
    armDailyCheck();
  });
}

bool FeedUpdater::automaticallyChecksForUpdates() const {
  // A key never written counts as on; once a value is stored, it decides.
  return !defaults_.contains(automaticChecksKey()) || defaults_.boolean(automaticChecksKey());
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on) { defaults_.set(automaticChecksKey(), on); }

bool FeedUpdater::automaticallyDownloadsUpdates() const { return defaults_.boolean(automaticDownloadsKey()); }

void FeedUpdater::setAutomaticallyDownloadsUpdates(bool on) { defaults_.set(automaticDownloadsKey(), on); }

void FeedUpdater::checkForUpdates() { check(true); }

QUrl FeedUpdater::urlOf(const QString& name) const {
  QUrl url = config_.base;
  // cleanPath() drops a trailing slash, so the base paths "/updates" and "/updates/" both give
  // "/updates/appcast.json".
  url.setPath(QDir::cleanPath(url.path() + u'/') + u'/' + name);
  return url;
}

void FeedUpdater::check(bool byUser) {
  if (checking_) return;
  UpdateCheckResult result;
  result.currentVersion = config_.currentVersion;
  // Without an address, or a key to check the answer with, the network is not asked at all.
  if (!acceptableFeedBase(config_.base) || config_.publicKey.size() != 32) {
    result.error = QStringLiteral("This build has no signed update feed.");
    // Background checks fail silently. This answer is sent before checking_ is set, so
    // canCheckForUpdatesChanged is not emitted around it.
    if (byUser) Q_EMIT userCheckFinished(result);
    return;
  }
  checking_ = true;
  Q_EMIT canCheckForUpdatesChanged(false);
  // Both files arrive before either is read; the feed's bytes only count once the signature holds.
  struct Pending {
    int left = 2;
    bool failed = false;
    QByteArray feed, signature;
  };
  // Shared because each fetch below holds its own copy of `arrived`. The copies count down the
  // same `left`, while `result` is separate in each and gets filled only in the one that arrives
  // last.
  auto pending = std::make_shared<Pending>();
  // `slot` selects the field the downloaded bytes go to.
  auto arrived = [this, pending, byUser, result](QByteArray Pending::*slot, const Downloader::Outcome& outcome) mutable {
    if (outcome.failure != Downloader::Outcome::Failure::none) {
      pending->failed = true;
    } else {
      QFile file(outcome.file);
      if (file.open(QIODevice::ReadOnly)) (*pending).*slot = file.readAll();
      else pending->failed = true;
      // The content is in memory by now, so the downloaded copy is no longer needed, even if it
      // could not be opened.
      file.remove();
    }
    // A failed transfer also counts as an arrival: with the feed failed, `left` goes from 2 to 1
    // and the signature is still awaited, so finishCheck() runs once, with no transfer of this
    // check outstanding.
    if (--pending->left > 0) return;
    if (pending->failed) {
      result.error = QStringLiteral("The update server could not be reached.");
    } else if (const std::optional<UpdateFeedEntry> entry = readFeed(pending->feed, pending->signature, config_.publicKey)) {
      const std::optional<int> order = compareVersions(entry->version, config_.currentVersion);
      if (!order) {
        result.error = QStringLiteral("The update feed names a version Vorel cannot read.");
      } else if (*order > 0) {
        result.kind = UpdateCheckResult::Kind::available;
        result.entry = *entry;
      } else {
        // Equal and older versions both end here, so a feed that names 0.9.0 offers nothing to a
        // running 0.10.0.
        result.kind = UpdateCheckResult::Kind::upToDate;
      }
    } else {
      result.error = QStringLiteral("The update feed is not signed by Vorel or cannot be read.");
    }
    finishCheck(byUser, result);
  };
  feedDownloader_->fetch(urlOf(QStringLiteral("appcast.json")), [](double) {},
                         [arrived](const Downloader::Outcome& outcome) mutable { arrived(&Pending::feed, outcome); });
  feedDownloader_->fetch(urlOf(QStringLiteral("appcast.json.sig")), [](double) {},
                         [arrived](const Downloader::Outcome& outcome) mutable { arrived(&Pending::signature, outcome); });
}

void FeedUpdater::finishCheck(bool byUser, UpdateCheckResult result) {
  // Cleared before the signal, so a listener that starts a new check in response is not turned
  // away.
  checking_ = false;
  Q_EMIT canCheckForUpdatesChanged(true);
  // Applies to background and user checks alike; the user's result is sent without waiting for the
  // download to end.
  if (result.kind == UpdateCheckResult::Kind::available && automaticallyDownloadsUpdates()) download(result.entry);
  if (byUser) Q_EMIT userCheckFinished(result);
}

std::optional<UpdateFeedEntry> FeedUpdater::readFeed(const QByteArray& feed, const QByteArray& signature,
                                                     const QByteArray& publicKey) {
  if (feed.size() > maxFeedBytes || signature.size() != kFeedSignatureBytes) return std::nullopt;
  // Not one byte of the feed is read before the signature holds.
  if (!feedSignatureHolds(reinterpret_cast<const unsigned char*>(feed.constData()), size_t(feed.size()),
                       reinterpret_cast<const unsigned char*>(signature.constData()), publicKey))
    return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  for (const char* field : {"version", "notes", "page", "file"})
    if (!object.value(QLatin1String(field)).isString()) return std::nullopt;
  UpdateFeedEntry entry;
  entry.version = object.value(QLatin1String("version")).toString();
  entry.notes = object.value(QLatin1String("notes")).toString();
  entry.file = object.value(QLatin1String("file")).toString();
  // download() joins the file name to a folder without testing it again, so a bad name has to
  // reject the whole entry here.
  if (!feedVersionParts(entry.version) || !plainReleaseFileName(entry.file)) return std::nullopt;
  const QUrl page(object.value(QLatin1String("page")).toString(), QUrl::StrictMode);
  // An unusable page address is merely left out: the entry stays valid with its page unset.
  if (page.isValid() && page.scheme() == u"https" && !page.host().isEmpty()) entry.page = page;
  return entry;
}

// Returns -1, 0 or 1, or nothing when either text is not a version. Parts compare as numbers and
// the shorter list is padded with zeros: "1.2" equals "1.2.0", and "0.14.2" is above "0.14".
std::optional<int> FeedUpdater::compareVersions(const QString& a, const QString& b) {
  std::optional<QList<int>> left = feedVersionParts(a), right = feedVersionParts(b);
  if (!left || !right) return std::nullopt;
  while (left->size() < right->size()) left->append(0);
  while (right->size() < left->size()) right->append(0);
  for (qsizetype i = 0; i < left->size(); ++i)
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  return 0;
}

void FeedUpdater::download(const UpdateFeedEntry& entry) {
  // Returns without emitting downloadFinished, so a listener cannot count on one signal per call.
  if (downloading_ || config_.downloadsFolder.isEmpty() || !QDir().mkpath(config_.downloadsFolder)) return;
  downloading_ = true;
  const QString target = QDir(config_.downloadsFolder).filePath(entry.file);
  // verifyFile() takes the key as hex text. The lambdas keep their own copy, so the pool thread
  // does not touch config_.
  const QByteArray keyHex = config_.publicKey.toHex();
  // The updater may be destroyed while the transfer or the verification runs; the pointer then
  // turns null.
  QPointer<FeedUpdater> self(this);
  releaseDownloader_->fetch(urlOf(entry.file), [](double) {}, [self, target, keyHex](const Downloader::Outcome& outcome) {
    if (outcome.failure != Downloader::Outcome::Failure::none) {
      if (!self) return;
      self->downloading_ = false;
      Q_EMIT self->downloadFinished(target, false);
      return;
    }
    const QString received = outcome.file;
    // Reading and verifying a whole release can take long, so it runs off the calling thread.
    // downloading_ stays set meanwhile, which keeps a second download away from the same target.
    QThreadPool::globalInstance()->start([self, received, target, keyHex] {
      const bool verified =
          SignedFile::verifyFile(received.toStdString(), std::string_view(keyHex.constData(), size_t(keyHex.size()))) ==
          SignedFile::Verdict::valid;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, received, target, verified] {
            bool kept = false;
            if (verified) {
              // Read and write only: a release file is never made executable here.
              QFile::setPermissions(received, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
              // QFile::rename() refuses to overwrite, so an earlier download of the same name has
              // to go first.
              QFile::remove(target);
              kept = QFile::rename(received, target);
            }
            // Covers both a failed verification and a failed rename, so the received file is not
            // left behind under its temporary name.
            if (!kept) QFile::remove(received);
            if (!self) return;
            self->downloading_ = false;
            Q_EMIT self->downloadFinished(target, kept);
          },
          Qt::QueuedConnection);
    });
  });
}
