// The navigator's context menus as data: which items a row's menu and the empty area's menu
// offer, in order, with their labels; the Trash confirmation's title;
// and what a drag carries. The view turns the items into a QMenu and runs them through the
// controller. Pure; main thread.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "core/navigator/navigator_tree.h"

enum class NavigatorMenuItem {
  divider,
  showInFileManager,
  openInNewTab,
  lockPreview,
  unlockPreview,
  newFile,
  newFileFromClipboard,
  newFolder,
  newFolderFromSelection,
  rename,
  duplicate,
  moveToTrash,
};

namespace NavigatorMenus {

inline const QString newFolderBaseName = QStringLiteral("Untitled Folder");
inline const QString groupBaseName = QStringLiteral("New Folder");

// A source file's lower-cased extension is "rnl".
bool isSourceFile(const QUrl& url);
// The menu of a row, for its item; `locked` when the preview is locked to it.
QList<NavigatorMenuItem> rowMenu(const QUrl& url, bool isDirectory, bool locked, bool hasSelection);
// The menu of the area below the rows.
QList<NavigatorMenuItem> emptyAreaMenu(bool hasSelection);
QString label(NavigatorMenuItem item);
// The symbol shown with the lock items; empty for the others.
QString symbol(NavigatorMenuItem item);

// "Do you want to move “name” to the Trash?" for one item, "… N items …" for several.
QString trashConfirmationTitle(const QList<QUrl>& items);
// A row dragged out of a multiple selection carries the whole selection; any other drag carries
// what was dragged.
QList<QUrl> expandPayload(const QList<QUrl>& dropped, const UrlSelection& selection);

}  // namespace NavigatorMenus
