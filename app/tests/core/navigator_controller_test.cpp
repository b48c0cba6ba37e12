/*
 * Drives a navigator controller over a workspace on temporary files, with time moved by hand, to
 * check when a choice in the tree takes effect. Taps, keys and renames go into the controller,
 * which changes its tree and leaves the open, the scroll or the focus for later; turn() then runs
 * those queued calls. Many checks therefore come in pairs, before and after a turn. Two selections
 * are compared: the tree's own, and the drawn one, which can lag until the workspace has switched
 * files.
 */
#include "core/navigator/navigator_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "core/workspace/workspace.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace navigator_controller_test {

// Delivers queued calls for all receivers in this thread and no other posted events, such as
// deferred deletes. Fake timers do not move here, so a test advances them first.
void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

// a.rnl, b.rnl, main.rnl and chapters/part/deep.rnl under a workspace in fake time, with a gate
// that can freeze (its cover is a plain object).
struct Navigator : vorel_test::TempFolder {
  // Members are destroyed in reverse order, so the controller goes before the workspace it was
  // built on, and the workspace before the cover host.
  vorel_test::FakeTimers timers;
  QObject coverHost;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<NavigatorController> navigator;
  QList<QUrl> scrolls;

  Navigator() {
    for (const char* name : {"a.rnl", "b.rnl", "main.rnl", "chapters/part/deep.rnl"}) write(QString::fromLatin1(name), "x");
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    workspace->switchFreezeGate.setCoverHost(&coverHost, [this]() -> QObject* { return new QObject(&coverHost); });
    navigator = std::make_unique<NavigatorController>(*workspace);
    QObject::connect(navigator.get(), &NavigatorController::scrollRequested, [this](const QUrl& url) { scrolls.append(url); });
  }
  QUrl at(const char* name) const { return url(QString::fromLatin1(name)); }
  void freeze() { workspace->switchFreezeGate.freeze(SwitchFreezeGate::Release::grace(60)); }
  // Names what is drawn, unsorted; this can differ from tree().selection while a switch is pending
  // or frozen.
  QStringList drawn() const {
    QStringList names;
    for (const QUrl& url : navigator->displayedSelection().items()) names.append(url.fileName());
    return names;
  }
};

TEST(NavigatorController, ArrowsOpenTheFileOnlyAfterTheKeyIsReleased) {
  Navigator n;
  // With nothing selected the first press lands on the folder chapters, since folders come before
  // files, and the repeat on a.rnl.
  n.navigator->pressArrow(+1);
  n.navigator->pressArrow(+1);  // held: repeats
  n.timers.advance(1000);
  turn();
  EXPECT_TRUE(n.workspace->selectedFileURL().isEmpty());

  n.navigator->releaseArrow();
  n.timers.advance(149);
  // Without this turn, an open that came too early could still sit in the queue unseen. The delay
  // counts from the release: 149 opens nothing, one more makes 150 and opens a.rnl.
  turn();
  EXPECT_TRUE(n.workspace->selectedFileURL().isEmpty());
  n.timers.advance(1);
  turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("a.rnl"));

  // Another arrow within the delay cancels the open it would have made.
  n.navigator->pressArrow(+1);
  n.navigator->releaseArrow();
  n.timers.advance(100);
  // This comes at 100 of the 150 and moves on from b.rnl to main.rnl, so b.rnl is never opened.
  // The 500 that follow change nothing because the key is still down.
  n.navigator->pressArrow(+1);
  n.timers.advance(500);
  turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("a.rnl"));
  n.navigator->releaseArrow();
  n.timers.advance(150);
  turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("main.rnl"));
}

TEST(NavigatorController, AClickOpensOnTheNextTurnAndTheDrawnSelectionWaitsForTheSwitch) {
  Navigator n;
  n.navigator->tapRow(n.at("a.rnl"), {}, 1.0);
  turn();
  ASSERT_EQ(n.workspace->selectedFileURL(), n.at("a.rnl"));
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("a.rnl")});

  n.navigator->tapRow(n.at("b.rnl"), {}, 5.0);
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("a.rnl"));
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("a.rnl")});
  EXPECT_EQ(n.navigator->pendingHighlightURL(), n.at("b.rnl"));
  turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("b.rnl"));
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("b.rnl")});
  EXPECT_FALSE(n.navigator->pendingHighlightURL());

  // A folder is only selected.
  n.navigator->tapRow(n.at("chapters"), {}, 9.0);
  turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("b.rnl"));
}

TEST(NavigatorController, AnActiveFileInClosedFoldersIsRevealedAndScrolledToNextTurn) {
  Navigator n;
  const QUrl deep = n.at("chapters/part/deep.rnl");
  n.workspace->selectFile(deep);
  // Both closed ancestors are opened within selectFile itself, before any turn, because deep.rnl
  // has a row only when both are open.
  EXPECT_TRUE(n.navigator->tree().expandedFolders.contains(n.at("chapters")));
  EXPECT_TRUE(n.navigator->tree().expandedFolders.contains(n.at("chapters/part")));
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("deep.rnl")});
  EXPECT_TRUE(n.scrolls.isEmpty());
  turn();
  EXPECT_EQ(n.scrolls, QList<QUrl>{deep});
}

TEST(NavigatorController, AFrozenSwitchKeepsTheSettledSelectionDrawnUntilTheGateOpens) {
  Navigator n;
  n.workspace->selectFile(n.at("a.rnl"));
  turn();
  n.freeze();
  ASSERT_TRUE(n.workspace->switchFreezeGate.isFrozen());
  n.workspace->selectFile(n.at("b.rnl"));  // from the tab bar
  EXPECT_EQ(n.navigator->tree().selection.items(), QList<QUrl>{n.at("b.rnl")});
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("a.rnl")});
  EXPECT_EQ(n.navigator->pendingHighlightURL(), n.at("b.rnl"));

  n.workspace->switchFreezeGate.unfreeze();
  // No turn comes in between: opening the gate updates the drawn selection directly.
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("b.rnl")});
  EXPECT_FALSE(n.navigator->pendingHighlightURL());
}

TEST(NavigatorController, ReturnAndCommitRenameThroughTheWorkspaceAndRefocusLater) {
  Navigator n;
  int focus = 0;
  QObject::connect(n.navigator.get(), &NavigatorController::focusRequested, [&focus] { ++focus; });
  n.navigator->tapRow(n.at("main.rnl"), {}, 1.0);
  turn();
  ASSERT_TRUE(n.navigator->pressReturn().handled);
  n.navigator->setRenameText(QStringLiteral("intro.rnl"));
  // The argument says whether the tree gets the focus back. This call ends the rename, so the next
  // one finds nothing to commit and the count stops at 1.
  n.navigator->commitRename(true);
  n.navigator->commitRename(false);  // the end of editing after Return
  EXPECT_EQ(focus, 0);
  turn();
  EXPECT_EQ(focus, 1);
  EXPECT_EQ(n.read(QStringLiteral("intro.rnl")), QByteArray("x"));
  EXPECT_EQ(n.read(QStringLiteral("main.rnl")), QByteArray("<missing>"));

  // Escape renames nothing and gives the focus back.
  n.navigator->pressReturn();
  n.navigator->setRenameText(QStringLiteral("other.rnl"));
  n.navigator->cancelRename(true);
  turn();
  EXPECT_EQ(focus, 2);
  EXPECT_EQ(n.read(QStringLiteral("other.rnl")), QByteArray("<missing>"));

  // A row whose file is deleted while it is renamed renames nothing, and the tree gets the focus.
  n.navigator->pressReturn();
  QFile::remove(n.path(QStringLiteral("intro.rnl")));
  // Reloading here lets the tree learn of the deletion while the rename is still running; the
  // focus request comes all the same.
  n.workspace->root()->reload();
  n.navigator->setRenameText(QStringLiteral("late.rnl"));
  n.navigator->commitRename(true);
  turn();
  EXPECT_EQ(focus, 3);
  EXPECT_EQ(n.read(QStringLiteral("late.rnl")), QByteArray("<missing>"));
}

TEST(NavigatorController, ARenamedOpenDirtyFileKeepsItsEditsTabAndSelection) {
  Navigator n;
  n.navigator->tapRow(n.at("main.rnl"), {}, 1.0);
  turn();
  // The edit is never saved, so a rename that read the file back from disk would show x in place
  // of edited.
  n.workspace->document.setText(QStringLiteral("edited"));
  n.navigator->tapRow(n.at("main.rnl"), {}, 1.2);  // the second click starts renaming
  ASSERT_TRUE(n.navigator->tree().renamingURL);
  n.navigator->setRenameText(QStringLiteral("intro.rnl"));
  n.navigator->commitRename(false);  // a click elsewhere ends the editing
  turn();
  const QUrl intro = n.at("intro.rnl");
  EXPECT_EQ(n.workspace->selectedFileURL(), intro);
  EXPECT_EQ(n.workspace->document.text(), QStringLiteral("edited"));
  EXPECT_TRUE(n.workspace->isDirty());
  EXPECT_EQ(n.navigator->tree().selection.items(), QList<QUrl>{intro});
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("intro.rnl")});
  EXPECT_TRUE(n.navigator->tree().findNode(intro));
  EXPECT_FALSE(n.navigator->tree().findNode(n.at("main.rnl")));
}

TEST(NavigatorController, TwoSwitchesInOneTurnSettleOnTheLaterOne) {
  Navigator n;
  n.workspace->selectFile(n.at("a.rnl"));
  n.workspace->selectFile(n.at("b.rnl"));
  // Several turns are run so that a late effect of the first switch, or a call queued by another
  // call, has time to show.
  for (int i = 0; i < 4; ++i) turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("b.rnl"));
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("b.rnl")});
  // A click, then the tab bar's choice before the click's open ran.
  n.navigator->tapRow(n.at("main.rnl"), {}, 1.0);
  n.workspace->selectFile(n.at("a.rnl"));
  for (int i = 0; i < 4; ++i) turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("a.rnl"));
  // A click and a Shift-click before its open ran: the open is dropped, and so is its pending mark.
  n.navigator->tapRow(n.at("b.rnl"), {}, 5.0);
  // The range from b.rnl to main.rnl covers two rows and opens neither, yet the drawn selection
  // still catches up with it.
  n.navigator->tapRow(n.at("main.rnl"), Qt::ShiftModifier, 6.0);
  turn();
  EXPECT_EQ(n.workspace->selectedFileURL(), n.at("a.rnl"));
  EXPECT_FALSE(n.navigator->pendingHighlightURL());
  EXPECT_EQ(n.drawn().size(), 2);
}

TEST(NavigatorController, ARenamedFolderStaysSelectedAndOpenWithWhatItHolds) {
  Navigator n;
  auto chapters = n.navigator->tree().findNode(n.at("chapters"));
  ASSERT_TRUE(chapters);
  // Opening chapters loads its children, and only then can findNode return part, so the folders
  // are opened from the outside in.
  n.navigator->toggleExpand(*chapters);
  auto part = n.navigator->tree().findNode(n.at("chapters/part"));
  ASSERT_TRUE(part);
  n.navigator->toggleExpand(*part);
  n.navigator->tapRow(n.at("chapters"), {}, 1.0);
  ASSERT_TRUE(n.navigator->pressReturn().handled);
  n.navigator->setRenameText(QStringLiteral("book"));
  n.navigator->commitRename(true);
  turn();
  EXPECT_EQ(n.navigator->tree().selection.items(), QList<QUrl>{n.at("book")});
  EXPECT_EQ(n.drawn(), QStringList{QStringLiteral("book")});
  // The rename replaces the leading part of both open URLs, so chapters/part becomes book/part and
  // no old URL stays behind.
  EXPECT_EQ(n.navigator->tree().expandedFolders, (QSet<QUrl>{n.at("book"), n.at("book/part")}));
  QStringList shown;
  for (const FlatNode& row : n.navigator->tree().rows()) shown.append(row.node->url.fileName());
  EXPECT_EQ(shown, (QStringList{"book", "part", "deep.rnl", "a.rnl", "b.rnl", "main.rnl"}));
  // A refused rename leaves everything where it was.
  n.navigator->pressReturn();
  // a.rnl already exists beside book, so this name is taken.
  n.navigator->setRenameText(QStringLiteral("a.rnl"));
  n.navigator->commitRename(false);
  EXPECT_EQ(n.navigator->tree().selection.items(), QList<QUrl>{n.at("book")});
}

}  // namespace navigator_controller_test
