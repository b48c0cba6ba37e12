/*
 * Tests the tree model behind the navigator without a controller: which rows are shown, and what
 * clicks, keys and renames do to the selection, the open folders and the running rename. A test
 * builds a project folder on disk, acts on the tree and reads the outcome back through shown() and
 * selected(). Key methods answer whether the key was taken, which row to scroll to and whether the
 * focus is wanted, which leaves those steps to the caller. The last two tests cover helpers for
 * names and key combinations.
 */
#include "core/navigator/navigator_tree.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/shell/keys.h"
#include "temp_folder.h"

namespace navigator_tree_test {

using vorel_test::TempFolder;

// chapters/{part/deep.rnl, one.rnl}, figures/plot.svg, a.rnl, b.rnl, c.rnl, main.rnl; the root
// loaded as the workspace leaves it, every folder closed.
struct Project {
  // Declared first so that it is destroyed last: the files stay on disk as long as the root and
  // the tree that describe them.
  TempFolder folder;
  std::shared_ptr<FileNode> root;
  std::unique_ptr<NavigatorTree> tree;

  explicit Project(bool empty = false) {
    if (!empty)
      for (const char* name : {"chapters/part/deep.rnl", "chapters/one.rnl", "figures/plot.svg", "a.rnl", "b.rnl",
                               "c.rnl", "main.rnl"})
        folder.write(QString::fromLatin1(name), "x");
    const QUrl rootURL = QUrl::fromLocalFile(folder.dir.path());
    root = std::make_shared<FileNode>(rootURL, true);
    // rows() loads nothing, so the top level has to be read here, after the files are written;
    // otherwise the tree would start out without rows.
    root->children = root->loadChildren();
    root->didLoad = true;
    tree = std::make_unique<NavigatorTree>(root, rootURL);
  }
  QUrl url(const char* name) const { return folder.url(QString::fromLatin1(name)); }
  // Writes the visible rows as one string with two spaces for each level, so order and depth are
  // checked together: deep.rnl at level 2 gets four spaces.
  QString shown() const {
    QStringList names;
    for (const FlatNode& row : tree->rows())
      names.append(QString(row.level * 2, QLatin1Char(' ')) + row.node->url.fileName());
    return names.join(QLatin1Char('|'));
  }
  // Sorted, so expected lists are in name order, not in row or click order; figures comes after
  // b.rnl.
  QStringList selected() const {
    QStringList names;
    for (const QUrl& url : tree->selection.items()) names.append(url.fileName());
    names.sort();
    return names;
  }
};

TEST(NavigatorTree, EmptyProjectHasNoRowsAndUpIsStillHandled) {
  Project project(true);
  EXPECT_TRUE(project.tree->rows().isEmpty());
  const auto up = project.tree->pressArrow(-1);
  // Being handled is separate from having an effect: the key is taken, yet there is no row to
  // select or scroll to.
  EXPECT_TRUE(up.handled);
  EXPECT_FALSE(up.scrollTo);
  EXPECT_TRUE(project.tree->selection.isEmpty());
}

TEST(NavigatorTree, FlattenShowsOnlyOpenFoldersAndNeverLoads) {
  Project project;
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
  auto chapters = project.tree->findNode(project.url("chapters"));
  ASSERT_TRUE(chapters);
  // Marked open but never loaded: flattening shows no children and loads nothing.
  project.tree->expandedFolders.insert(chapters->url);
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
  EXPECT_FALSE(chapters->didLoad);
  // The mark is removed so that toggleExpand starts from a closed folder, the case in which it
  // loads the children and opens.
  project.tree->expandedFolders.clear();
  project.tree->toggleExpand(*chapters);
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|  part|  one.rnl|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
  project.tree->toggleExpand(*chapters);
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
}

TEST(NavigatorTree, UpAndDownMoveAndClampAtTheEnds) {
  struct Case {
    const char* selected;  // null: nothing
    int delta;
    const char* expected;
  };
  // With no visible selection, Down starts at the first row and Up at the last; at either end the
  // selection stays where it is.
  for (const Case& c : {Case{nullptr, +1, "chapters"}, Case{nullptr, -1, "main.rnl"}, Case{"chapters", -1, "chapters"},
                        Case{"main.rnl", +1, "main.rnl"}, Case{"a.rnl", +1, "b.rnl"}, Case{"a.rnl", -1, "figures"},
                        Case{"chapters/one.rnl", +1, "chapters"}}) {  // a hidden row counts as none
    SCOPED_TRACE(std::string(c.selected ? c.selected : "none") + " by " + std::to_string(c.delta));
    Project project;
    if (c.selected) project.tree->selection.setOnly(project.url(c.selected));
    const auto result = project.tree->pressArrow(c.delta);
    EXPECT_TRUE(result.handled);
    EXPECT_EQ(project.selected(), QStringList{QString::fromLatin1(c.expected).section(QLatin1Char('/'), -1)});
    // A row to scroll to is given even when the selection was already at the end. Its index refers
    // to rows() as it stands after the key.
    ASSERT_TRUE(result.scrollTo);
    EXPECT_EQ(project.tree->rows()[*result.scrollTo].node->url, project.url(c.expected));
    EXPECT_TRUE(project.tree->arrowNavigating);
  }
}

TEST(NavigatorTree, ASecondClickWithinTheWindowOnTheSameRowStartsRenaming) {
  struct Case {
    const char* first;
    const char* second;
    double apart;
    bool renames;
  };
  // Clicks 0.39 apart rename, and 0.4 is already too late. A quick click on another row only moves
  // the selection there.
  for (const Case& c : {Case{"a.rnl", "a.rnl", 0.39, true}, Case{"a.rnl", "a.rnl", 0.4, false},
                        Case{"a.rnl", "b.rnl", 0.1, false}}) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second + " after " + std::to_string(c.apart));
    Project project;
    EXPECT_EQ(project.tree->handleRowTap(project.url(c.first), {}, 10.0), NavigatorTree::Tap::Selected);
    const auto second = project.tree->handleRowTap(project.url(c.second), {}, 10.0 + c.apart);
    EXPECT_EQ(second == NavigatorTree::Tap::RenameStarted, c.renames);
    EXPECT_EQ(project.tree->renamingURL.has_value(), c.renames);
    EXPECT_EQ(project.selected(), QStringList{QString::fromLatin1(c.second)});
  }
  // A third quick click starts a new pair instead of renaming again.
  Project project;
  project.tree->handleRowTap(project.url("a.rnl"), {}, 1.0);
  // The rename uses up the pair at 1.0 and 1.1, so the click at 1.2 counts as a first one although
  // it comes only 0.1 later.
  project.tree->handleRowTap(project.url("a.rnl"), {}, 1.1);
  project.tree->cancelRename();
  EXPECT_EQ(project.tree->handleRowTap(project.url("a.rnl"), {}, 1.2), NavigatorTree::Tap::Selected);
}

TEST(NavigatorTree, ShiftExtendsARangeEitherWayAndCtrlTogglesOneItem) {
  for (bool downwards : {true, false}) {
    SCOPED_TRACE(downwards ? "downwards" : "upwards");
    Project project;
    // This click sets the anchor, and the Shift-click takes the rows between in either direction:
    // figures to b.rnl gives figures, a.rnl and b.rnl.
    project.tree->clickSelect(project.url(downwards ? "figures" : "c.rnl"), {});
    project.tree->clickSelect(project.url(downwards ? "b.rnl" : "a.rnl"), Qt::ShiftModifier);
    EXPECT_EQ(project.selected(), downwards ? (QStringList{QStringLiteral("a.rnl"), QStringLiteral("b.rnl"), QStringLiteral("figures")})
                                            : (QStringList{QStringLiteral("a.rnl"), QStringLiteral("b.rnl"), QStringLiteral("c.rnl")}));
  }
  Project project;
  project.tree->clickSelect(project.url("a.rnl"), {});
  project.tree->clickSelect(project.url("main.rnl"), Qt::ControlModifier);
  // The anchor is the first item selected; the earlier items stay.
  project.tree->clickSelect(project.url("c.rnl"), Qt::ShiftModifier);
  EXPECT_EQ(project.selected(), (QStringList{QStringLiteral("a.rnl"), QStringLiteral("b.rnl"), QStringLiteral("c.rnl"), QStringLiteral("main.rnl")}));
  project.tree->clickSelect(project.url("b.rnl"), Qt::ControlModifier);
  EXPECT_EQ(project.selected(), (QStringList{QStringLiteral("a.rnl"), QStringLiteral("c.rnl"), QStringLiteral("main.rnl")}));
  // Ctrl wins over Shift; a plain click selects only the row.
  project.tree->clickSelect(project.url("a.rnl"), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(project.selected(), (QStringList{QStringLiteral("c.rnl"), QStringLiteral("main.rnl")}));
  project.tree->clickSelect(project.url("figures"), {});
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("figures")});
}

TEST(NavigatorTree, EscapeKeepsTheLastClickedOfSeveral) {
  Project project;
  project.tree->handleRowTap(project.url("a.rnl"), {}, 1.0);
  // With one item there is nothing to reduce, so Escape is left unhandled. With three it goes down
  // to c.rnl, the row of the Shift-click, and not to the anchor a.rnl.
  EXPECT_FALSE(project.tree->pressEscape().handled);
  project.tree->handleRowTap(project.url("c.rnl"), Qt::ShiftModifier, 2.0);
  ASSERT_EQ(project.selected().size(), 3);
  EXPECT_TRUE(project.tree->pressEscape().handled);
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("c.rnl")});
}

TEST(NavigatorTree, ReturnRenamesOneItemOnlyAndNotTwice) {
  Project project;
  project.tree->clickSelect(project.url("a.rnl"), {});
  project.tree->clickSelect(project.url("b.rnl"), Qt::ControlModifier);
  EXPECT_FALSE(project.tree->pressReturn().handled);
  project.tree->clickSelect(project.url("main.rnl"), {});
  EXPECT_TRUE(project.tree->pressReturn().handled);
  EXPECT_EQ(project.tree->renamingURL, project.url("main.rnl"));
  EXPECT_EQ(project.tree->renameText, QStringLiteral("main.rnl"));
  EXPECT_FALSE(project.tree->pressReturn().handled);  // the field has it

  project.tree->renameText = QStringLiteral("intro.rnl");
  // The tree hands back the node and the new name and ends its own rename. The node still has its
  // old URL, so renaming the file is up to the caller.
  const auto commit = project.tree->commitRename();
  ASSERT_TRUE(commit);
  EXPECT_EQ(commit->node->url, project.url("main.rnl"));
  EXPECT_EQ(commit->name, QStringLiteral("intro.rnl"));
  // The end of editing that follows a Return commits nothing.
  EXPECT_FALSE(project.tree->commitRename());
}

TEST(NavigatorTree, AnArrowCancelsARenameAndAsksForTheFocus) {
  Project project;
  project.tree->startRename(project.url("a.rnl"));
  // Down goes to b.rnl and not to the first row, so the move starts from the row being renamed,
  // though the test itself selected nothing.
  const auto down = project.tree->pressArrow(+1);
  EXPECT_TRUE(down.refocus);
  EXPECT_FALSE(project.tree->renamingURL);
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("b.rnl")});
  // Right and Left leave a running rename alone.
  project.tree->startRename(project.url("chapters"));
  EXPECT_FALSE(project.tree->pressRight().handled);
  EXPECT_FALSE(project.tree->pressLeft().handled);
}

TEST(NavigatorTree, RightAndLeftOpenCloseAndClimbFolders) {
  Project project;
  project.tree->clickSelect(project.url("a.rnl"), {});
  EXPECT_TRUE(project.tree->pressLeft().handled);  // top-level file: nothing
  EXPECT_TRUE(project.tree->pressRight().handled);
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("a.rnl")});
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|figures|a.rnl|b.rnl|c.rnl|main.rnl"));

  project.tree->clickSelect(project.url("chapters"), {});
  EXPECT_TRUE(project.tree->pressRight().handled);  // loads and opens
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|  part|  one.rnl|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
  EXPECT_TRUE(project.tree->pressRight().handled);  // open: into the first child
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("part")});
  // part is still closed, so the first press opens it and the second steps into deep.rnl.
  EXPECT_TRUE(project.tree->pressRight().handled);
  EXPECT_TRUE(project.tree->pressRight().handled);
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("deep.rnl")});

  auto left = project.tree->pressLeft();  // a file climbs to its folder and scrolls to it
  EXPECT_TRUE(left.handled);
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("part")});
  EXPECT_EQ(left.scrollTo, 1);
  left = project.tree->pressLeft();  // an open folder closes
  EXPECT_FALSE(left.scrollTo);
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|  part|  one.rnl|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
  // part is closed by now, so this press climbs to its parent instead of closing it.
  project.tree->pressLeft();
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("chapters")});

  // A selection that is no longer in the tree leaves the keys to others.
  project.tree->selection.setOnly(project.url("gone.rnl"));
  EXPECT_FALSE(project.tree->pressRight().handled);
  EXPECT_FALSE(project.tree->pressLeft().handled);
}

TEST(NavigatorTree, RevealLoadsAndOpensClosedFoldersAndSelectsTheFile) {
  Project project;
  const QUrl deep = project.url("chapters/part/deep.rnl");
  // Nothing below the top level is loaded yet, so chapters has to be loaded before part can be
  // found, and part before deep.rnl.
  project.tree->reveal(deep);
  EXPECT_EQ(project.selected(), QStringList{QStringLiteral("deep.rnl")});
  EXPECT_EQ(project.shown(), QStringLiteral("chapters|  part|    deep.rnl|  one.rnl|figures|a.rnl|b.rnl|c.rnl|main.rnl"));
  // The root has no row of its own, so the walk up from the file must stop below it and not mark
  // it as open.
  EXPECT_FALSE(project.tree->expandedFolders.contains(QUrl::fromLocalFile(project.folder.dir.path())));
  // A path spelled differently finds the same node.
  EXPECT_EQ(project.tree->findNode(QUrl::fromLocalFile(project.folder.path(QStringLiteral("chapters/./part/deep.rnl")))),
            project.tree->findNode(deep));
  // Many at once, in one walk: the same answers, unloaded and missing ones null.
  const QList<QUrl> wanted{QUrl::fromLocalFile(project.folder.path(QStringLiteral("chapters/./part/deep.rnl"))),
                           project.url("figures/plot.svg"), project.url("a.rnl"), project.url("gone.rnl"), project.url("a.rnl")};
  // The answers keep the order and length of the request, so a repeated URL gives the same node
  // twice.
  const auto nodes = project.tree->findNodes(wanted);
  ASSERT_EQ(nodes.size(), wanted.size());
  EXPECT_EQ(nodes[0], project.tree->findNode(deep));
  EXPECT_FALSE(nodes[1]);  // figures was never loaded
  EXPECT_EQ(nodes[2], project.tree->findNode(project.url("a.rnl")));
  EXPECT_FALSE(nodes[3]);
  EXPECT_EQ(nodes[4], nodes[2]);
  // Outside the project: nothing climbs past the root.
  project.tree->reveal(QUrl::fromLocalFile(QStringLiteral("/elsewhere/x.rnl")));
  EXPECT_EQ(project.tree->expandedFolders.size(), 2);
}

TEST(NavigatorTree, JoinsMergeAdjacentSelectedRowsOnly) {
  Project project;
  const auto rows = project.tree->rows();
  // The drawn selection is passed in apart from the tree's own, because the two can differ while a
  // switch is pending.
  UrlSelection drawn;
  drawn.insert(project.url("a.rnl"));
  EXPECT_TRUE(project.tree->selectionJoins(rows, drawn).upper.isEmpty());
  for (const char* name : {"b.rnl", "c.rnl", "chapters"}) drawn.insert(project.url(name));  // a b c adjacent, chapters apart
  // upper holds the rows with a selected row directly above, lower those with one directly below,
  // so b.rnl is in both. figures lies between chapters and a.rnl, which keeps chapters out of
  // either set.
  const auto joins = project.tree->selectionJoins(rows, drawn);
  EXPECT_EQ(joins.upper, (QSet<QUrl>{project.url("b.rnl"), project.url("c.rnl")}));
  EXPECT_EQ(joins.lower, (QSet<QUrl>{project.url("a.rnl"), project.url("b.rnl")}));
}

TEST(NavigatorTree, RenamePreselectsTheNameBeforeItsLastExtension) {
  struct Case {
    const char* name;
    const char* stem;
  };
  // The result is a length, equal to the index of the last dot: 11 for archive.tar.gz. A dot at
  // index 0 starts no extension, so .latexmkrc is taken whole, as is a name without a dot.
  for (const Case& c : {Case{"main.rnl", "main"}, Case{"archive.tar.gz", "archive.tar"}, Case{"figures", "figures"},
                        Case{".latexmkrc", ".latexmkrc"}, Case{"notes.", "notes"}, Case{"", ""}}) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(name.left(renameStemLength(name)), QString::fromUtf8(c.stem));
  }
}

TEST(NavigatorTree, KeysMapArrowsReturnAndEscapeAloneAndGroupAndDuplicateWithCtrl) {
  using K = Keys::NavigatorKey;
  struct Case {
    QKeyCombination keys;
    std::optional<K> expected;
  };
  // Shift makes no difference to Up or Ctrl+D here, but turns Ctrl+Z from undo into redo. Enter on
  // the keypad carries a modifier of its own, which must not keep it from acting as Return. G and
  // Z do nothing without Ctrl, while Backspace deletes only without it.
  for (const Case& c : {Case{Qt::Key_Down, K::down}, Case{Qt::ShiftModifier | Qt::Key_Up, K::up},
                        Case{Qt::Key_Right, K::right}, Case{Qt::Key_Left, K::left}, Case{Qt::Key_Escape, K::escape},
                        Case{Qt::Key_Return, K::return_}, Case{Qt::KeypadModifier | Qt::Key_Enter, K::return_},
                        Case{Qt::ControlModifier | Qt::Key_G, K::groupIntoFolder},
                        Case{Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_D, K::duplicate},
                        Case{Qt::Key_Delete, K::delete_}, Case{Qt::Key_Backspace, K::delete_},
                        Case{Qt::ControlModifier | Qt::Key_Backspace, std::nullopt},
                        Case{Qt::ControlModifier | Qt::Key_Z, K::undo},
                        Case{Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, K::redo},
                        Case{Qt::Key_Z, std::nullopt},
                        Case{Qt::Key_G, std::nullopt}, Case{Qt::AltModifier | Qt::Key_D, std::nullopt},
                        Case{Qt::ControlModifier | Qt::Key_X, std::nullopt}}) {
    SCOPED_TRACE(c.keys.toCombined());
    EXPECT_EQ(Keys::navigatorKey(c.keys), c.expected);
  }
}

}  // namespace navigator_tree_test
