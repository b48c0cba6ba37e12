/*
 * Carries requests to open files from one process to another over a local socket.
 * sendOpenRequest() encodes the paths, connects and blocks for the reply; the server collects
 * bytes from its event loop until a line feed, decodes them, answers "ok" or "refused" with a
 * reason, and passes the paths to its callback. A connection carries one request and one reply
 * line.
 */
#include "ui/shell/open_request_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

#include "core/shell/finder_file_open.h"
#include "core/workspace/system_log.h"

namespace {

// What one peer has sent so far; it goes away with the peer's socket.
struct OpenRequestBuffer : QObject {
  using QObject::QObject;
  QByteArray bytes;
};

}  // namespace

QString OpenRequestServer::serverName() {
  // The user id keeps the names of different users apart. User 1000 gets vorel-1000, inside the
  // runtime folder when that is usable.
  const QString name = QStringLiteral("vorel-") + QString::number(::getuid());
  // The runtime folder is the user's alone; a name in /tmp could be taken first by anyone.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(name);
  return name;
}

OpenRequestServer::OpenRequestServer(std::function<void(const QStringList&)> onPaths, QObject* parent)
    : QObject(parent), onPaths_(std::move(onPaths)) {
  // Takes effect when the socket is created, so it has to be set before listen().
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &OpenRequestServer::accept);
}

bool OpenRequestServer::listen(const QString& name) {
  if (server_.listen(name)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) {
    logSystemLine(QStringLiteral("cannot listen for open requests: ") + server_.errorString());
    return false;
  }
  QLocalSocket probe;
  probe.connectToServer(name);
  // The name is in use either by a live server or by a leftover socket file, and only a live one
  // accepts a connection. In that case listen() returns false without logging.
  if (probe.waitForConnected(answerWithinMs)) {
    probe.abort();
    return false;
  }
  // Left behind by a process that was killed.
  QLocalServer::removeServer(name);
  if (server_.listen(name)) return true;
  logSystemLine(QStringLiteral("cannot listen for open requests: ") + server_.errorString());
  return false;
}

void OpenRequestServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The buffer is a child of the socket, so this pointer is valid as long as the socket is,
    // which covers the handlers below.
    QByteArray* buffer = &(new OpenRequestBuffer(socket))->bytes;
    // A peer gets this long for its whole request.
    QTimer::singleShot(dropAfterMs, socket, [socket] { socket->abort(); });
    auto refuse = [socket](const QString& reason) {
      logSystemLine(reason);
      socket->write("refused " + reason.toUtf8() + '\n');
      // Closes after the pending reply is written; abort() would discard it.
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, refuse] {
      // Once a reply has been sent the socket is closing, so bytes that still arrive cannot
      // trigger a second answer.
      if (socket->state() != QLocalSocket::ConnectedState) return;
      // Reads at most one byte past the limit, enough to detect an oversized request without
      // storing the rest. With 10 bytes held, up to maximumBytes - 9 more are taken.
      buffer->append(socket->read(OpenRequestLimits::maximumBytes + 1 - buffer->size()));
      const qsizetype end = buffer->indexOf('\n');
      if (end < 0) {
        if (buffer->size() > OpenRequestLimits::maximumBytes) refuse(QStringLiteral("open request refused: larger than 64 KiB"));
        return;
      }
      QString error;
      // The line feed must be the last byte received: "abc\nx" has it at index 3 of 5 bytes, so it
      // is refused without being decoded.
      std::optional<QStringList> paths = end + 1 == buffer->size() ? decodeOpenRequest(*buffer, &error) : std::nullopt;
      if (!paths) {
        refuse(error.isEmpty() ? QStringLiteral("open request refused: bytes after the request") : error);
        return;
      }
      socket->write("ok\n");
      socket->disconnectFromServer();
      // Runs after the reply is queued: "ok" means the request was understood, not that the files
      // have been opened.
      onPaths_(*paths);
    });
  }
}

// The error pointer must not be null, since it is written through when the reply is anything but
// "ok".
OpenRequestResult sendOpenRequest(const QStringList& paths, QString* error, const QString& name) {
  std::optional<QByteArray> message = encodeOpenRequest(paths, error);
  if (!message) return OpenRequestResult::refused;
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(OpenRequestServer::answerWithinMs)) return OpenRequestResult::noInstance;
  socket.write(*message);
  // One deadline covers writing and reading together; each wait gets only the time that remains.
  QDeadlineTimer deadline(OpenRequestServer::dropAfterMs);
  QByteArray reply;
  while (!reply.contains('\n') && !deadline.hasExpired()) {
    if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(int(deadline.remainingTime()));
    if (socket.waitForReadyRead(int(deadline.remainingTime()))) reply += socket.readAll();
    else if (socket.state() != QLocalSocket::ConnectedState) {
      // The server closes right after replying, so its last bytes may still be unread here.
      reply += socket.readAll();
      break;
    }
  }
  if (reply == "ok\n") return OpenRequestResult::delivered;
  // Skips the 8 characters of "refused " and trims the line feed, leaving the server's reason.
  if (reply.startsWith("refused ")) *error = QString::fromUtf8(reply.mid(8).trimmed());
  else *error = QStringLiteral("the running Vorel did not answer the open request");
  return OpenRequestResult::refused;
}
