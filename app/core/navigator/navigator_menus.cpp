/*
 * Builds the navigator's context menus as ordered lists of item values, gives those values their
 * labels and symbol names, and works out the Trash prompt's title and what a drag carries. The row
 * menu and the empty area's menu take their New items from one shared helper, so that block has
 * the same order in both. Results are computed from the arguments; no state is kept between calls.
 */
#include "core/navigator/navigator_menus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace NavigatorMenus {

// Goes by the name alone, and by its last suffix: "a.b.RNL" counts, "a.rnl.txt" does not.
bool isSourceFile(const QUrl& url) { return QFileInfo(url.fileName()).suffix().toLower() == QLatin1String("rnl"); }

namespace {

QList<NavigatorMenuItem> newItems(bool hasSelection) {
  QList<NavigatorMenuItem> items{NavigatorMenuItem::newFile, NavigatorMenuItem::newFileFromClipboard,
                                 NavigatorMenuItem::newFolder};
  if (hasSelection) items.append(NavigatorMenuItem::newFolderFromSelection);
  return items;
}

}  // namespace

QList<NavigatorMenuItem> rowMenu(const QUrl& url, bool isDirectory, bool locked, bool hasSelection) {
  using I = NavigatorMenuItem;
  QList<I> items{I::showInFileManager};
  if (!isDirectory) items.append(I::openInNewTab);
  // The lock item brings its own divider, so a folder or another kind of file does not get two
  // dividers in a row. For a folder without a selection the result has 9 entries; for a source
  // file it has 12.
  if (!isDirectory && isSourceFile(url)) items << I::divider << (locked ? I::unlockPreview : I::lockPreview);
  items << I::divider << newItems(hasSelection) << I::divider << I::rename << I::duplicate << I::moveToTrash;
  return items;
}

QList<NavigatorMenuItem> emptyAreaMenu(bool hasSelection) {
  return QList<NavigatorMenuItem>{NavigatorMenuItem::showInFileManager, NavigatorMenuItem::divider} << newItems(hasSelection);
}

QString label(NavigatorMenuItem item) {
  auto tr = [](const char* text) { return QCoreApplication::translate("ProjectNavigatorView", text); };
  // There is no default case, so a compiler that checks enum switches can point out a new item
  // without a label.
  switch (item) {
    case NavigatorMenuItem::divider: return {};
    case NavigatorMenuItem::showInFileManager: return tr("Show in File Manager");
    case NavigatorMenuItem::openInNewTab: return tr("Open in New Tab");
    case NavigatorMenuItem::lockPreview: return tr("Lock Preview to This File");
    case NavigatorMenuItem::unlockPreview: return tr("Unlock Preview");
    case NavigatorMenuItem::newFile: return tr("New File");
    case NavigatorMenuItem::newFileFromClipboard: return tr("New File from Clipboard");
    case NavigatorMenuItem::newFolder: return tr("New Folder");
    case NavigatorMenuItem::newFolderFromSelection: return tr("New Folder from Selection");
    case NavigatorMenuItem::rename: return tr("Rename");
    case NavigatorMenuItem::duplicate: return tr("Duplicate");
    case NavigatorMenuItem::moveToTrash: return tr("Move to Trash");
  }
  return {};
}

QString symbol(NavigatorMenuItem item) {
  if (item == NavigatorMenuItem::lockPreview) return QStringLiteral("lock");
  if (item == NavigatorMenuItem::unlockPreview) return QStringLiteral("lock.open");
  return {};
}

QString trashConfirmationTitle(const QList<QUrl>& items) {
  // Shown as written: the name is the item's, not a text to translate.
  if (items.size() == 1)
    return QStringLiteral("Do you want to move “") + items.front().fileName() + QStringLiteral("” to the Trash?");
  return QStringLiteral("Do you want to move ") + QString::number(items.size()) + QStringLiteral(" items to the Trash?");
}

QList<QUrl> expandPayload(const QList<QUrl>& dropped, const UrlSelection& selection) {
  // Several dropped items are taken as they are; only a single one can stand for a selection of
  // two or more.
  if (dropped.size() != 1 || selection.size() < 2) return dropped;
  // Cleaned paths are compared, so a folder URL with a trailing slash still matches its selected
  // row.
  const QString path = QDir::cleanPath(dropped.front().toLocalFile());
  for (const QUrl& selected : selection.items())
    if (QDir::cleanPath(selected.toLocalFile()) == path) return selection.items();
  return dropped;
}

}  // namespace NavigatorMenus
