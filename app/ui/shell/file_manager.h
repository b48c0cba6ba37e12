// Showing items in the desktop's file manager: its org.freedesktop.FileManager1 call, selecting
// the items; without a session bus or an answer, the first item's folder opens instead. Main
// thread.
#pragma once

#include <QList>
#include <QUrl>

void showInFileManager(const QList<QUrl>& items);
