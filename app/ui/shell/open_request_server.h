// One Vorel per user: the first process listens on a local socket of the user's own («vorel-»
// and the uid, in the runtime folder when there is one), and a later `vorel FILE…` hands its
// paths over and exits. The peer is another process of the same user, but its bytes are still
// outside input: sizes are checked, the message parsed strictly, and a peer that sends garbage or
// stalls is dropped. Main thread; the socket is read as data arrives, never waited on.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class OpenRequestServer : public QObject {
  Q_OBJECT
public:
  static constexpr int dropAfterMs = 2000;
  static constexpr int answerWithinMs = 500;

  static QString serverName();

  // `onPaths` gets the absolute paths of each accepted request, after the sender was answered.
  explicit OpenRequestServer(std::function<void(const QStringList&)> onPaths, QObject* parent = nullptr);

  // Becomes the instance. False when a live instance holds the name; a stale name (its process
  // gone) is removed and taken over.
  bool listen(const QString& name = serverName());

private:
  void accept();

  QLocalServer server_;
  std::function<void(const QStringList&)> onPaths_;
};

enum class OpenRequestResult { delivered, refused, noInstance };
// Hands `paths` (absolute) to the running instance and waits for its answer. `error` tells why a
// request was refused.
OpenRequestResult sendOpenRequest(const QStringList& paths, QString* error,
                                  const QString& name = OpenRequestServer::serverName());
