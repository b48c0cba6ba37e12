/*
 * Supplies the wording of the conflict question, translated anew on each call in the "Workspace"
 * context.
 */
#include "core/workspace/conflict_alert.h"

#include <QCoreApplication>

QString conflictAlertMessage(const QUrl& url) {
  // The name goes in after translation, so the lookup key stays the same for every file and a
  // translation can place %1 freely.
  return QCoreApplication::translate("Workspace", "“%1” was changed on disk").arg(url.fileName());
}

QString conflictAlertInformativeText() {
  return QCoreApplication::translate(
      "Workspace",
      "This file was modified by another application while you were editing it. Keep your edits (they'll overwrite "
      "the on-disk version when saved), or reload the version on disk and discard your edits?");
}

QString keepMyEditsTitle() { return QCoreApplication::translate("Workspace", "Keep My Edits"); }
QString reloadFromDiskTitle() { return QCoreApplication::translate("Workspace", "Reload from Disk"); }
