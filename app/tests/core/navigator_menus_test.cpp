/*
 * Checks the functions behind the navigator's menus, trash prompt and drag payload against
 * expected results. A menu is turned into one string by labels() and compared whole, so an item
 * that is missing, added or out of place fails. The paths need not exist on disk: they only become
 * URLs, and the caller passes in whether a row is a folder.
 */
#include "core/navigator/navigator_menus.h"

#include <gtest/gtest.h>

namespace navigator_menus_test {

using I = NavigatorMenuItem;

// Writes a divider as --, so its place between the groups is compared along with the labels.
QStringList labels(const QList<NavigatorMenuItem>& items) {
  QStringList out;
  for (NavigatorMenuItem item : items) out.append(item == I::divider ? QStringLiteral("--") : NavigatorMenus::label(item));
  return out;
}

QUrl at(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }

TEST(NavigatorMenus, RowsAndTheEmptyAreaOfferTheirItems) {
  struct Case {
    const char* name;
    QList<NavigatorMenuItem> menu;
    const char* expected;
  };
  // Going by the rows, the flags after the URL mean a folder, a preview already locked to this
  // file, and a selection that can be grouped. Both .RNL and .rnl get a lock item, while .bib gets
  // only the tab item.
  const Case cases[] = {
      {"source file", NavigatorMenus::rowMenu(at("/p/Notes.RNL"), false, false, true),
       "Show in File Manager|Open in New Tab|--|Lock Preview to This File|--|New File|New File from Clipboard|New Folder|"
       "New Folder from Selection|--|Rename|Duplicate|Move to Trash"},
      {"locked source file", NavigatorMenus::rowMenu(at("/p/main.rnl"), false, true, false),
       "Show in File Manager|Open in New Tab|--|Unlock Preview|--|New File|New File from Clipboard|New Folder|--|Rename|"
       "Duplicate|Move to Trash"},
      {"bibliography", NavigatorMenus::rowMenu(at("/p/refs.bib"), false, false, false),
       "Show in File Manager|Open in New Tab|--|New File|New File from Clipboard|New Folder|--|Rename|Duplicate|Move to Trash"},
      // A folder named like a source file is still a folder: no tab, no lock.
      {"folder", NavigatorMenus::rowMenu(at("/p/book.rnl"), true, false, false),
       "Show in File Manager|--|New File|New File from Clipboard|New Folder|--|Rename|Duplicate|Move to Trash"},
      {"empty area", NavigatorMenus::emptyAreaMenu(false), "Show in File Manager|--|New File|New File from Clipboard|New Folder"},
      {"empty area, selection", NavigatorMenus::emptyAreaMenu(true),
       "Show in File Manager|--|New File|New File from Clipboard|New Folder|New Folder from Selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labels(c.menu).join(QLatin1Char('|')), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(NavigatorMenus::symbol(I::lockPreview), QStringLiteral("lock"));
  EXPECT_EQ(NavigatorMenus::symbol(I::unlockPreview), QStringLiteral("lock.open"));
  EXPECT_EQ(NavigatorMenus::newFolderBaseName, QStringLiteral("Untitled Folder"));
  EXPECT_EQ(NavigatorMenus::groupBaseName, QStringLiteral("New Folder"));
}

TEST(NavigatorMenus, TheTrashTitleNamesOneItemAndCountsSeveral) {
  EXPECT_EQ(NavigatorMenus::trashConfirmationTitle({at("/p/old.rnl")}),
            QString::fromUtf8("Do you want to move “old.rnl” to the Trash?"));
  EXPECT_EQ(NavigatorMenus::trashConfirmationTitle({at("/p/a"), at("/p/b"), at("/p/c")}),
            QStringLiteral("Do you want to move 3 items to the Trash?"));
}

TEST(NavigatorMenus, ARowOfASelectionCarriesTheWholeSelection) {
  UrlSelection three;
  for (const char* path : {"/p/a.rnl", "/p/b.rnl", "/p/c.rnl"}) three.insert(at(path));
  UrlSelection one;
  one.insert(at("/p/a.rnl"));
  struct Case {
    const char* name;
    QList<QUrl> dropped;
    // A reference, so three and one have to be declared before the table and outlive it.
    const UrlSelection& selection;
    QList<QUrl> expected;
  };
  const Case cases[] = {
      {"selected row", {at("/p/./b.rnl")}, three, three.items()},
      {"unselected row", {at("/p/d.rnl")}, three, {at("/p/d.rnl")}},
      {"one selected", {at("/p/a.rnl")}, one, {at("/p/a.rnl")}},
      {"two dropped", {at("/p/a.rnl"), at("/p/d.rnl")}, three, {at("/p/a.rnl"), at("/p/d.rnl")}},
  };
  // A single dropped row that belongs to the selection grows into the whole of it: b.rnl gives all
  // three, even when spelled /p/./b.rnl. Two dropped URLs stay as they are, although a.rnl is
  // selected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NavigatorMenus::expandPayload(c.dropped, c.selection), c.expected);
  }
}

}  // namespace navigator_menus_test
