// The one question the workspace asks: a file shown with unsaved edits changed on disk. The
// window shows it (a modal alert); tests answer it. Main thread.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

enum class ConflictChoice { keepMyEdits, reloadFromDisk };

// Asks about `url` and returns the choice once the user made it.
using ConflictAlert = std::function<ConflictChoice(const QUrl& url)>;

// “a.rnl” was changed on disk
QString conflictAlertMessage(const QUrl& url);
QString conflictAlertInformativeText();
QString keepMyEditsTitle();
QString reloadFromDiskTitle();
