/*
 * Streams a reply into a freshly created file and reports one outcome. The reply's handlers share
 * a DownloadTransfer, whose `ended` flag decides which of them reports: the first failure or the
 * final success sets it, and later signals find it set and do nothing. Data passes through
 * drainReply both while it arrives and once more at the end.
 */
#include "core/compile/downloader.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>
#include <algorithm>
#include <memory>

namespace {

// One transfer's state, kept by the reply's connections until the reply is finished.
struct DownloadTransfer {
  QFile file;
  qint64 written = 0;
  bool ended = false;
  std::function<void(double)> progress;
  std::function<void(Downloader::Outcome)> done;

  // Sets `ended` before anything else because callers abort the reply next, which emits finished;
  // that handler must find the transfer closed, or `done` would run twice. The partial file is
  // gone by the time `done` runs.
  void fail(Downloader::Outcome::Failure failure, const QString& error) {
    if (ended) return;
    ended = true;
    file.close();
    file.remove();
    Downloader::Outcome outcome;
    outcome.failure = failure;
    outcome.error = error;
    done(outcome);
  }
};

QString tooLargeText() { return Downloader::tr("the file is too large"); }

// Appends what the reply holds to the file; false once the transfer has failed.
bool drainReply(QNetworkReply* reply, DownloadTransfer& transfer, qint64 maxBytes) {
  if (transfer.ended) return false;
  const QByteArray chunk = reply->readAll();
  transfer.written += chunk.size();
  // Checked before the write, so the file never grows past the limit. A body of exactly maxBytes
  // passes; one byte more fails.
  if (transfer.written > maxBytes) {
    transfer.fail(Downloader::Outcome::Failure::other, tooLargeText());
    reply->abort();
    return false;
  }
  if (transfer.file.write(chunk) != chunk.size()) {
    transfer.fail(Downloader::Outcome::Failure::other, transfer.file.errorString());
    reply->abort();
    return false;
  }
  return true;
}

}  // namespace

Downloader::Downloader(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), manager_(new QNetworkAccessManager(this)) {}

Downloader::~Downloader() = default;

void Downloader::fetch(const QUrl& url, std::function<void(double)> progress, std::function<void(Outcome)> done) {
  auto transfer = std::make_shared<DownloadTransfer>();
  transfer->progress = std::move(progress);
  transfer->done = std::move(done);
  // A fresh name nobody else can have picked, readable by this user alone.
  transfer->file.setFileName(QDir(options_.tempFolder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    const QString error = transfer->file.errorString();
    // Ended by hand, since fail() would remove whatever file already has this name. Here `done`
    // runs before fetch returns.
    transfer->ended = true;
    transfer->done({Outcome::Failure::other, {}, error});
    return;
  }
  transfer->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setTransferTimeout(options_.transferTimeoutMs);
  QNetworkReply* reply = manager_->get(request);
  // Copied so that the handlers capture the number and not the Downloader.
  const qint64 maxBytes = options_.maxBytes;

  // Under this policy the reply waits at each redirect until redirectAllowed is emitted.
  connect(reply, &QNetworkReply::redirected, reply, [reply, transfer](const QUrl& target) {
    if (target.scheme() == QLatin1String("https")) {
      Q_EMIT reply->redirectAllowed();
      return;
    }
    transfer->fail(Outcome::Failure::other, tr("the server redirected to an address that isn't secure"));
    reply->abort();
  });
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer, maxBytes] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Refuses an oversized body by its announced length; the header may be absent, so drainReply
    // counts as well.
    if (length.isValid() && length.toLongLong() > maxBytes) {
      transfer->fail(Outcome::Failure::other, tooLargeText());
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maxBytes] { drainReply(reply, *transfer, maxBytes); });
  connect(reply, &QNetworkReply::downloadProgress, reply, [transfer](qint64 received, qint64 total) {
    if (transfer->ended) return;
    // 50 of 200 bytes gives 0.25; an unknown total arrives as -1 and gives 0.
    transfer->progress(total > 0 ? std::min(1.0, double(received) / double(total)) : 0.0);
  });
  connect(reply, &QNetworkReply::finished, reply, [reply, transfer, maxBytes] {
    // Placed before the returns so every path frees the reply, and with it the handlers' hold on
    // the transfer. Deferred because the reply is still emitting.
    reply->deleteLater();
    if (transfer->ended) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any answer but 200, an error status too, is no file; a transfer that broke off is the
    // network's failure, told in its own words.
    if (status.isValid() && status.toInt() != 200) return transfer->fail(Outcome::Failure::badResponse, {});
    if (reply->error() != QNetworkReply::NoError) return transfer->fail(Outcome::Failure::other, reply->errorString());
    // No error and no status means the answer did not come over HTTP, as with a file URL.
    if (!status.isValid()) return transfer->fail(Outcome::Failure::badResponse, {});
    // Takes the bytes still buffered in the reply.
    if (!drainReply(reply, *transfer, maxBytes)) return;
    // QFile buffers writes, so a full disk may show only here.
    if (!transfer->file.flush()) return transfer->fail(Outcome::Failure::other, transfer->file.errorString());
    transfer->ended = true;
    transfer->file.close();
    transfer->done({Outcome::Failure::none, transfer->file.fileName(), {}});
  });
}
