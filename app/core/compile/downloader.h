// Downloader: one file over HTTP(S) into a new file of a temporary folder, streamed so memory
// stays bounded whatever the size. Only status 200 counts; a redirect is followed only to https;
// a body over the size limit, or a stall longer than the transfer timeout, ends the transfer.
// Owns its network manager and every reply, so whoever asked may go away. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

class Downloader : public QObject {
  Q_OBJECT
public:
  struct Options {
    QString tempFolder;
    qint64 maxBytes = qint64(256) << 20;
    int transferTimeoutMs = 30000;
  };

  struct Outcome {
    enum class Failure { none, badResponse, other };
    Failure failure = Failure::none;
    QString file;   // the downloaded file, the caller's to delete; empty on failure
    QString error;  // the platform's or our own text, for Failure::other
  };

  explicit Downloader(Options options, QObject* parent = nullptr);
  ~Downloader() override;

  // `progress` gets the fraction received (0 while the total is unknown); `done` runs once.
  void fetch(const QUrl& url, std::function<void(double)> progress, std::function<void(Outcome)> done);

private:
  Options options_;
  QNetworkAccessManager* manager_;
};
