/*
 * Sends the items to the desktop's file manager over the session bus without waiting for the
 * answer, and opens a folder if the bus is not connected or the call fails.
 */
#include "ui/shell/file_manager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

void showInFileManager(const QList<QUrl>& items) {
  if (items.isEmpty()) return;
  const QUrl first = items.front();
  // Captures a copy of the URL, because the lambda may run after this function has returned.
  auto openFolder = [first] {
    const QFileInfo info(first.toLocalFile());
    // A folder is opened itself; for a file such as /a/b.txt it is /a.
    QDesktopServices::openUrl(info.isDir() ? first : QUrl::fromLocalFile(info.absolutePath()));
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return openFolder();
  QStringList uris;
  for (const QUrl& url : items) uris.append(url.toString(QUrl::FullyEncoded));
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  // No reply within 2000 ms counts as an error and leads to the fallback.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), qApp);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [openFolder](QDBusPendingCallWatcher* done) {
    if (done->isError()) openFolder();
    done->deleteLater();
  });
}
