/*
 * Runs one add as a chain of callbacks around a shared Adding: tidy the name, pick a version from
 * the index when none was typed, download the archive to a temporary file, unpack it, read its
 * manifest, install it and perhaps have a thumbnail drawn. A step either starts the next one or
 * ends the chain through Adding::fail or Adding::end. The pointer captured by the pending callback
 * is what keeps the state alive between steps. Transfers go through fetch, which hands a refusal
 * such as 404 to its caller as a status, not as a failed transfer.
 */
#include "core/templates/template_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <charconv>
#include <memory>
#include <vector>

#include "core/templates/template_archive.h"

namespace TemplateStore {
namespace {

// One transfer's outcome: the body in memory or in the given file.
struct Fetched {
  bool ok = false;  // the transfer completed, whatever the status
  int status = 0;   // 0 when the answer was not HTTP
  // Filled when `ok` is false; both callers pass it on as the failure's text.
  QString error;
  // Stays empty when the transfer writes to a file.
  QByteArray body;
};

// One add's state, shared by its callbacks until `done` has run.
struct Adding {
  QString name;
  // Blank until the index has been read, when the user typed none.
  QString version;
  QString destination;
  AddOptions options;
  std::function<void(AddResult)> done;
  // Null until the name and the registry have passed their checks; owned, and released by the
  // destructor.
  QNetworkAccessManager* manager = nullptr;
  // Deletes its file on disk when reset, so it has to live until tar has finished reading.
  std::unique_ptr<QTemporaryFile> archive;
  // The manifest as read before any thumbnail was drawn; finishAdd falls back on it.
  std::optional<RunelTemplate> first;

  // The last reference can go away inside a handler of one of the manager's own replies, so the
  // manager must not be deleted on the spot.
  ~Adding() {
    if (manager != nullptr) manager->deleteLater();
  }
  void fail(AddError error, const QString& text = {}) { end({std::nullopt, {error, text}}); }
  // Removes the temporary archive before reporting. `done` is moved out and cleared before the
  // call, because a moved-from std::function may still hold something; a second end() then does
  // nothing.
  void end(AddResult result) {
    archive.reset();
    auto callback = std::move(done);
    done = nullptr;
    if (callback) callback(std::move(result));
  }
};
using AddingPtr = std::shared_ptr<Adding>;

// Only spaces and tabs: a line break inside or around a name stays in it and is refused by
// isPackageName.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

// Goes by code points, so a letter outside the basic plane, two QChars long, is judged as one.
// "modern-cv" passes; "modern_cv", "a.b" and "a/b" don't, which keeps separators and dots out of
// the folder name and the address.
bool isPackageName(const QString& name) {
  if (name.isEmpty()) return false;
  for (char32_t c : name.toUcs4()) {
    if (c != U'-' && !QChar::isLetter(c) && !QChar::isNumber(c)) return false;
  }
  return true;
}

// The version becomes part of a folder name and of the archive's address, so it may not steer
// either: no registry version holds anything but these.
bool isPlainVersion(const QString& version) {
  // "1.2.0-rc1" passes and "1/2" doesn't. Dots alone pass as well, but the version is joined
  // behind "NAME-" in the same path component, so ".." doesn't name a parent folder there.
  for (QChar c : version) {
    const char16_t u = c.unicode();
    const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                       u == u'.' || u == u'-' || u == u'+' || u == u'_';
    if (!plain) return false;
  }
  return true;
}

// HTTPS, or plain HTTP to this machine alone (the tests' server).
bool isAllowedAddress(const QUrl& url) {
  if (url.scheme() == u"https") return true;
  // QUrl::host() gives an IPv6 address without its brackets. Only these two literals match, not a
  // name such as "localhost".
  return url.scheme() == u"http" && (url.host() == u"127.0.0.1" || url.host() == u"::1");
}

// Turns a version into integers so that "1.10.0", {1, 10, 0}, ranks above "1.9.3", {1, 9, 3},
// which a text comparison would reverse. Empty pieces are dropped, so "1..2" gives {1, 2}; "0-rc1"
// is no whole number and gives 0.
std::vector<qint64> versionPieces(const QString& version) {
  std::vector<qint64> pieces;
  for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
    const QByteArray digits = piece.toLatin1();
    const char* begin = digits.constData();
    const char* end = begin + digits.size();
    // std::from_chars accepts a minus sign but no plus sign, so a leading one is skipped by hand.
    if (begin != end && *begin == '+') ++begin;
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Not a whole number, or too large for 64 bits: counts as 0.
    pieces.push_back(error == std::errc() && stop == end ? value : 0);
  }
  return pieces;
}

// Clears `done` before calling it, so a callback that leads back here can't be run twice.
void deliver(std::function<void(Fetched)>& done, Fetched fetched) {
  auto callback = std::move(done);
  done = nullptr;
  if (callback) callback(std::move(fetched));
}

// Fetches `url` into memory or, given one, into `file`; at most `maxBytes`.
void fetch(QNetworkAccessManager* manager, const QUrl& url, const AddOptions& options, qint64 maxBytes,
           QFile* file, std::function<void(Fetched)> done) {
  // This refusal is delivered before fetch returns, while the other outcomes come from the reply's
  // signals.
  if (!isAllowedAddress(url))
    return deliver(done, {false, 0, QCoreApplication::translate("TemplateStore", "the registry's address isn't secure"), {}});
  QNetworkRequest request(url);
  // With this policy Qt holds each redirect until redirectAllowed is emitted, which gives the
  // handler below the chance to look at the target first.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  // Counts time without any data moving, not the whole duration, so a slow download that keeps
  // going isn't cut off.
  request.setTransferTimeout(options.transferTimeoutMs);
  QNetworkReply* reply = manager->get(request);
  // Shared by the handlers of one reply. Whichever handler sets `ended` first decides the outcome,
  // and the others then return at once.
  struct Transfer {
    std::function<void(Fetched)> done;
    QByteArray body;
    qint64 received = 0;
    bool ended = false;
  };
  auto transfer = std::make_shared<Transfer>();
  transfer->done = std::move(done);
  auto fail = [reply, transfer](const QString& error) {
    if (transfer->ended) return;
    // Must come before abort(), which emits finished at once: that handler would otherwise report
    // the abort as a timeout in place of `error`.
    transfer->ended = true;
    reply->abort();
    deliver(transfer->done, {false, 0, error, {}});
  };
  const QString tooLarge = QCoreApplication::translate("TemplateStore", "the download is too large");
  auto drain = [reply, transfer, file, maxBytes, fail, tooLarge] {
    // A reply ended by its timeout is closed already.
    if (transfer->ended || !reply->isOpen()) return;
    // A refusal's body is never kept.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // With a file the data is read and dropped, so an error page doesn't land in the archive; the
    // status still reaches the caller. A body kept in memory is collected whatever the status.
    if (status.isValid() && status.toInt() != 200 && file != nullptr) {
      reply->readAll();
      return;
    }
    const QByteArray chunk = reply->readAll();
    transfer->received += chunk.size();
    // Catches an answer that announced no length or more than it announced. Exactly `maxBytes`
    // still passes.
    if (transfer->received > maxBytes) return fail(tooLarge);
    if (file == nullptr) {
      transfer->body += chunk;
    } else if (file->write(chunk) != chunk.size()) {
      fail(file->errorString());
    }
  };
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, fail](const QUrl& target) {
    // Stricter than isAllowedAddress: even the local HTTP server may only redirect to HTTPS.
    if (target.scheme() == u"https") {
      Q_EMIT reply->redirectAllowed();
      return;
    }
    fail(QCoreApplication::translate("TemplateStore", "the server redirected to an address that isn't secure"));
  });
  // Refuses an oversized download as soon as its headers arrive. Without a Content-Length this
  // passes, and the count in drain decides.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, fail, tooLarge] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes) fail(tooLarge);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, drain] {
    reply->deleteLater();
    if (transfer->ended) return;
    // Takes what arrived after the last readyRead. It can itself end the transfer, over the limit
    // or on a failed write, hence the second check of `ended`.
    drain();
    if (transfer->ended) return;
    transfer->ended = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports a 404 as an error too, but a valid status means the server answered, so the
    // caller gets `ok` with 404 and words its own message.
    if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
      // The transfer timeout aborts the reply, which Qt reports as cancelled.
      const QString error = reply->error() == QNetworkReply::OperationCanceledError
                                ? QCoreApplication::translate("TemplateStore", "the server didn't answer in time")
                                : reply->errorString();
      return deliver(transfer->done, {false, 0, error, {}});
    }
    deliver(transfer->done, {true, status.isValid() ? status.toInt() : 0, {}, std::move(transfer->body)});
  });
}

// `path` must begin with "/", since packageRegistry() strips the trailing one from the base.
QUrl registryUrl(const AddOptions& options, const QString& path) {
  return QUrl(options.registry + path);
}

// Reads the manifest again because a thumbnail may have been drawn since the first reading, and
// only a new reading fills in thumbnailURL.
void finishAdd(const AddingPtr& adding) {
  std::optional<RunelTemplate> again = readManifest(adding->destination);
  adding->end({again ? again : adding->first, {}});
}

// Reached after unpacking and also straight from addVersion when the folder was already there, so
// it assumes nothing about a download.
void install(const AddingPtr& adding) {
  adding->first = readManifest(adding->destination);
  if (!adding->first) {
    // If the folder stayed, the next add of this version would find it and skip the download.
    QDir(adding->destination).removeRecursively();
    return adding->fail(AddError::notATemplate, adding->name);
  }
  // Reports no failure: a copy that can't be made is logged and the add goes on.
  installPackage(*adding->first, adding->options.packagesFolder);
  if (adding->first->thumbnailURL || !adding->options.renderThumbnail) return finishAdd(adding);
  // The captured pointer keeps the add alive while drawing. The renderer has to call back even
  // when it draws nothing, or the result would not be delivered.
  adding->options.renderThumbnail(*adding->first, [adding] { finishAdd(adding); });
}

void downloadAndExtract(const AddingPtr& adding) {
  adding->archive = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vorel-template-XXXXXX.tar.gz"));
  if (!adding->archive->open()) return adding->fail(AddError::fileSystem, adding->archive->errorString());
  // For "modern-cv" at "1.2.0" the path is "/preview/modern-cv-1.2.0.tar.gz".
  const QUrl url = registryUrl(adding->options, QStringLiteral("/preview/") + adding->name + QLatin1Char('-') +
                                                    adding->version + QStringLiteral(".tar.gz"));
  fetch(adding->manager, url, adding->options, adding->options.maxArchiveBytes, adding->archive.get(),
        [adding](Fetched fetched) {
          if (!fetched.ok) return adding->fail(AddError::network, fetched.error);
          if (fetched.status == 404) return adding->fail(AddError::notFound, adding->name + QLatin1Char(':') + adding->version);
          if (fetched.status != 0 && fetched.status != 200)
            return adding->fail(AddError::network, QStringLiteral("server returned HTTP ") + QString::number(fetched.status));
          // tar opens the file by name in another process, so bytes still in Qt's buffer have to
          // be written out first.
          if (!adding->archive->flush()) return adding->fail(AddError::fileSystem, adding->archive->errorString());
          const QString parent = QFileInfo(adding->destination).absolutePath();
          // The archive is unpacked in a hidden folder beside the destination, so the parent must
          // exist by then.
          if (!QDir().mkpath(parent))
            return adding->fail(AddError::fileSystem,
                                QCoreApplication::translate("TemplateStore", "Couldn’t create the folder “%1”.").arg(parent));
          unpackArchive(adding->archive->fileName(), adding->destination, [adding](bool ok) {
            adding->archive.reset();
            if (!ok) return adding->fail(AddError::extraction);
            install(adding);
          });
        });
}

void addVersion(const AddingPtr& adding) {
  // Applies to a version from the index as much as to a typed one, since both come through here.
  if (!isPlainVersion(adding->version))
    return adding->fail(AddError::notFound, adding->name + QLatin1Char(':') + adding->version);
  adding->destination = adding->options.userFolder + QLatin1Char('/') + adding->name + QLatin1Char('-') + adding->version;
  const QFileInfo existing(adding->destination);
  // A folder left by an earlier add is used as it is.
  if (existing.exists() || existing.isSymLink()) return install(adding);
  downloadAndExtract(adding);
}

void start(const AddingPtr& adding, const QString& name, const QString& version) {
  adding->name = trimBlanks(name).toLower();
  if (!isPackageName(adding->name)) return adding->fail(AddError::badName);
  // Checked before the user's folder is looked at, so without a registry even a template already
  // there can't be added.
  if (adding->options.registry.isEmpty())
    return adding->fail(AddError::network, QCoreApplication::translate("TemplateStore", "no package registry is set"));
  adding->manager = new QNetworkAccessManager;
  adding->version = trimBlanks(version);
  // A typed version skips the index; whether it exists shows only when the archive is requested.
  if (!adding->version.isEmpty()) return addVersion(adding);
  fetch(adding->manager, registryUrl(adding->options, QStringLiteral("/preview/index.json")), adding->options,
        adding->options.maxIndexBytes, nullptr, [adding](Fetched fetched) {
          if (!fetched.ok) return adding->fail(AddError::network, fetched.error);
          std::optional<QString> latest = latestVersionIn(fetched.body, adding->name);
          if (!latest) return adding->fail(AddError::notFound, adding->name);
          adding->version = *latest;
          addVersion(adding);
        });
}

}  // namespace

QString AddFailure::description() const {
  // There is no default label, so a compiler can warn when a new AddError has no message. The
  // return after the switch serves values outside the enumerators.
  switch (error) {
    case AddError::notFound:
      return QCoreApplication::translate("TemplateStore", "“%1” isn’t on the Runel package registry. Check the name and version.")
          .arg(text);
    case AddError::notATemplate:
      return QCoreApplication::translate("TemplateStore",
                                         "“%1” is a library, not a template — it has nothing to scaffold a project from.")
          .arg(text);
    case AddError::network:
      return QCoreApplication::translate("TemplateStore", "Download failed: %1").arg(text);
    case AddError::badName:
      return QCoreApplication::translate("TemplateStore", "Enter a package name, e.g. “modern-cv”.");
    case AddError::extraction:
      return QCoreApplication::translate("TemplateStore", "Couldn’t unpack the downloaded package.");
    case AddError::fileSystem:
      return text;
  }
  return text;
}

// An unset variable, or one holding only slashes, gives an empty string, which start() refuses.
QString packageRegistry() {
  QString base = qEnvironmentVariable("RUNEL_PACKAGE_REGISTRY");
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

std::optional<QString> latestVersionIn(const QByteArray& index, const QString& name) {
  const QJsonDocument document = QJsonDocument::fromJson(index);
  if (!document.isArray()) return std::nullopt;
  // The whole index is validated before any version is compared, so a broken entry of another
  // package also yields none.
  std::vector<std::pair<QString, QString>> entries;
  for (const QJsonValue& value : document.array()) {
    const QJsonObject entry = value.toObject();
    // One malformed element makes the whole index unreadable.
    if (!value.isObject() || !entry.value(u"name").isString() || !entry.value(u"version").isString()) return std::nullopt;
    entries.emplace_back(entry.value(u"name").toString(), entry.value(u"version").toString());
  }
  std::optional<QString> best;
  std::vector<qint64> bestPieces;
  for (const auto& [entryName, version] : entries) {
    if (entryName != name) continue;
    std::vector<qint64> pieces = versionPieces(version);
    // Vectors compare element by element and a longer one beats its own prefix: "1.2.0" wins over
    // "1.2". "1.0.0" and "1.0.x" both give {1, 0, 0}, so the one listed first stays.
    if (best && !(bestPieces < pieces)) continue;
    best = version;
    bestPieces = std::move(pieces);
  }
  return best;
}

void add(const QString& name, const QString& version, std::function<void(AddResult)> done, AddOptions options) {
  auto adding = std::make_shared<Adding>();
  adding->options = std::move(options);
  // The result always arrives later, even a refusal of the name, as it does after a transfer.
  adding->done = [done = std::move(done)](AddResult result) {
    // Queued on the application object, so the call doesn't depend on the Adding, which may be
    // gone by then. It needs a running event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
  };
  start(adding, name, version);
}

}  // namespace TemplateStore
