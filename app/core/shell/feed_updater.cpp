#include "core/shell/feed_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <openssl/evp.h>
#include <openssl/sha.h>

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

constexpr qsizetype kSignatureBytes = 64;
constexpr qsizetype kTrailerBytes = 80;
constexpr char kTrailerMagic[] = "VRLSIG01";

bool ed25519Verifies(const unsigned char* message, size_t size, const unsigned char* signature,
                     const QByteArray& publicKey) {
  if (publicKey.size() != 32) return false;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char*>(publicKey.constData()), 32);
  if (!key) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 signs the whole message at once: no digest, one call.
  const bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(context, signature, kSignatureBytes, message, size) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

// Only loopback may go without TLS (tests and a local mirror).
bool acceptableBase(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == u"https") return true;
  const QString host = url.host();
  return url.scheme() == u"http" && (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

// The release file's name from the feed: a plain name, so that it cannot steer the path.
bool plainFileName(const QString& name) {
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+~-]{0,199}$"));
  return allowed.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

std::optional<QList<int>> versionParts(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  QList<int> parts;
  for (const QString& part : text.split(u'.')) parts.append(part.toInt());
  return parts;
}

}  // namespace

FeedUpdater::Config FeedUpdater::Config::fromBuild() {
  Config config;
  const QByteArray address = qEnvironmentVariableIsSet("VOREL_UPDATE_URL") ? qgetenv("VOREL_UPDATE_URL")
                                                                           : QByteArray(VOREL_UPDATE_URL);
  config.base = QUrl(QString::fromUtf8(address));
  const QByteArray hex(VOREL_SIGNING_KEY);
  if (hex.size() == 64) config.publicKey = QByteArray::fromHex(hex);
  if (config.publicKey.size() != 32) config.publicKey.clear();
  config.currentVersion = compiledVersion();
  config.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return config;
}

FeedUpdater::FeedUpdater(DefaultsStore& defaults, Config config, QObject* parent)
    : UpdaterBackend(parent), defaults_(defaults), config_(std::move(config)), network_(new QNetworkAccessManager(this)) {
  network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  network_->setTransferTimeout(config_.transferTimeoutMs);
}

FeedUpdater::~FeedUpdater() = default;

void FeedUpdater::start() {
  if (automaticallyChecksForUpdates()) check(false);
  armDailyCheck();
}

void FeedUpdater::armDailyCheck() {
  dailyTimer_ = TimerSource::current().singleShot(checkIntervalMs, this, [this] {
    if (automaticallyChecksForUpdates()) check(false);
    armDailyCheck();
  });
}

bool FeedUpdater::automaticallyChecksForUpdates() const {
  return !defaults_.contains(automaticChecksKey()) || defaults_.boolean(automaticChecksKey());
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on) { defaults_.set(automaticChecksKey(), on); }

bool FeedUpdater::automaticallyDownloadsUpdates() const { return defaults_.boolean(automaticDownloadsKey()); }

void FeedUpdater::setAutomaticallyDownloadsUpdates(bool on) { defaults_.set(automaticDownloadsKey(), on); }

void FeedUpdater::checkForUpdates() { check(true); }

QNetworkReply* FeedUpdater::get(const QString& name, qint64 limit) {
  QUrl url = config_.base;
  url.setPath(QDir::cleanPath(url.path() + u'/') + u'/' + name);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(config_.transferTimeoutMs);
  QNetworkReply* reply = network_->get(request);
  // A body past the limit, announced or arriving, ends the transfer.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
    if (received > limit || total > limit) {
      reply->setProperty("vorelTooLarge", true);
      reply->abort();
    }
  });
  return reply;
}

void FeedUpdater::check(bool byUser) {
  if (checking_) return;
  UpdateCheckResult result;
  result.currentVersion = config_.currentVersion;
  if (!acceptableBase(config_.base)) {
    result.error = QStringLiteral("This build has no update address.");
    if (byUser) Q_EMIT userCheckFinished(result);
    return;
  }
  checking_ = true;
  Q_EMIT canCheckForUpdatesChanged(false);
  QNetworkReply* feed = get(QStringLiteral("appcast.json"), maxFeedBytes);
  QNetworkReply* signature = get(QStringLiteral("appcast.json.sig"), 1024);
  auto pending = std::make_shared<int>(2);
  const auto done = [this, feed, signature, pending, byUser, result]() mutable {
    if (--*pending > 0) return;
    const auto ok = [](QNetworkReply* reply) {
      return reply->error() == QNetworkReply::NoError && !reply->property("vorelTooLarge").toBool() &&
             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    if (!ok(feed) || !ok(signature)) {
      result.error = QStringLiteral("The update server could not be reached.");
    } else if (const std::optional<UpdateFeedEntry> entry =
                   readFeed(feed->readAll(), signature->readAll(), config_.publicKey)) {
      const std::optional<int> order = compareVersions(entry->version, config_.currentVersion);
      if (!order) {
        result.error = QStringLiteral("The update feed names a version Vorel cannot read.");
      } else if (*order > 0) {
        result.kind = UpdateCheckResult::Kind::available;
        result.entry = *entry;
      } else {
        result.kind = UpdateCheckResult::Kind::upToDate;
      }
    } else {
      result.error = QStringLiteral("The update feed is not signed by Vorel or cannot be read.");
    }
    feed->deleteLater();
    signature->deleteLater();
    finishCheck(byUser, result);
  };
  connect(feed, &QNetworkReply::finished, this, done);
  connect(signature, &QNetworkReply::finished, this, done);
}

void FeedUpdater::finishCheck(bool byUser, UpdateCheckResult result) {
  checking_ = false;
  Q_EMIT canCheckForUpdatesChanged(true);
  if (result.kind == UpdateCheckResult::Kind::available && automaticallyDownloadsUpdates()) download(result.entry);
  if (byUser) Q_EMIT userCheckFinished(result);
}

std::optional<UpdateFeedEntry> FeedUpdater::readFeed(const QByteArray& feed, const QByteArray& signature,
                                                     const QByteArray& publicKey) {
  if (feed.size() > maxFeedBytes || signature.size() != kSignatureBytes) return std::nullopt;
  // Not one byte of the feed is read before the signature holds.
  if (!ed25519Verifies(reinterpret_cast<const unsigned char*>(feed.constData()), size_t(feed.size()),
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
  if (!versionParts(entry.version) || !plainFileName(entry.file)) return std::nullopt;
  const QUrl page(object.value(QLatin1String("page")).toString(), QUrl::StrictMode);
  if (page.isValid() && page.scheme() == u"https" && !page.host().isEmpty()) entry.page = page;
  return entry;
}

std::optional<int> FeedUpdater::compareVersions(const QString& a, const QString& b) {
  std::optional<QList<int>> left = versionParts(a), right = versionParts(b);
  if (!left || !right) return std::nullopt;
  while (left->size() < right->size()) left->append(0);
  while (right->size() < left->size()) right->append(0);
  for (qsizetype i = 0; i < left->size(); ++i)
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  return 0;
}

bool FeedUpdater::verifySignedFile(const QString& path, const QByteArray& publicKey) {
  if (publicKey.size() != 32) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= kTrailerBytes) return false;
  // Mapped, so a large file is never copied into memory.
  const uchar* bytes = file.map(0, file.size());
  if (!bytes) return false;
  const qint64 body = file.size() - kTrailerBytes;
  const uchar* trailer = bytes + body;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(publicKey.constData()), 32, digest);
  const bool ok = memcmp(trailer + 72, kTrailerMagic, 8) == 0 && memcmp(trailer + 64, digest, 8) == 0 &&
                  ed25519Verifies(bytes, size_t(body), trailer, publicKey);
  file.unmap(const_cast<uchar*>(bytes));
  return ok;
}

void FeedUpdater::download(const UpdateFeedEntry& entry) {
  if (downloading_ || config_.downloadsFolder.isEmpty()) return;
  QDir folder(config_.downloadsFolder);
  if (!folder.mkpath(QStringLiteral("."))) return;
  downloading_ = true;
  const QString target = folder.filePath(entry.file);
  const QString partial = folder.filePath(QStringLiteral(".") + entry.file + QStringLiteral(".part"));
  auto file = std::make_shared<QFile>(partial);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    downloading_ = false;
    return;
  }
  QNetworkReply* reply = get(entry.file, config_.maxReleaseBytes);
  connect(reply, &QNetworkReply::readyRead, this, [reply, file] { file->write(reply->readAll()); });
  connect(reply, &QNetworkReply::finished, this, [this, reply, file, partial, target] {
    file->write(reply->readAll());
    file->close();
    const bool received = reply->error() == QNetworkReply::NoError && !reply->property("vorelTooLarge").toBool() &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    if (!received) {
      QFile::remove(partial);
      downloading_ = false;
      Q_EMIT downloadFinished(target, false);
      return;
    }
    QPointer<FeedUpdater> self(this);
    const QByteArray key = config_.publicKey;
    QThreadPool::globalInstance()->start([self, partial, target, key] {
      const bool verified = verifySignedFile(partial, key);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, partial, target, verified] {
            bool kept = false;
            if (verified) {
              // Read and write only: a release file is never made executable here.
              QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther);
              QFile::remove(target);
              kept = QFile::rename(partial, target);
            }
            if (!kept) QFile::remove(partial);
            if (!self) return;
            self->downloading_ = false;
            Q_EMIT self->downloadFinished(target, kept);
          },
          Qt::QueuedConnection);
    });
  });
}
