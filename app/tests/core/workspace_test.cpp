/*
 * Runs a workspace over a real temporary folder in fake time and checks its tabs, session file,
 * autosave, lock and reaction to changes on disk. A test usually lays out files through Project,
 * opens the workspace, acts on it and then compares the tabs and texts with what the disk holds.
 * Delayed saves and refreshes run when a test advances the fake timers, so waits are exact.
 * Changes by other programs are played by writing to the folder directly and then reporting them
 * to the workspace. Conflict questions go to a callback that notes the URL and returns a prepared
 * answer.
 */
#include "core/workspace/workspace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <vector>

#include "core/shell/app_lifecycle.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace workspace_test {

using vorel_test::FakeTimers;

// A project folder on disk and a workspace over it, in fake time.
struct Project : vorel_test::TempFolder {
  // Declared before the workspace, so the fake timers exist before it is created and are still
  // there while it is destroyed.
  FakeTimers timers;
  std::unique_ptr<Workspace> workspace;
  // One entry for each time the workspace asked, in order, so tests can check both how often and
  // about which file.
  std::vector<QUrl> alerts;
  // Read when the question comes, not when the workspace is opened, so a test can change it in
  // between.
  ConflictChoice answer = ConflictChoice::keepMyEdits;

  Workspace& open() {
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    // The callback holds a pointer to this Project, which must therefore stay where it is. Tests
    // that need to act during the alert replace it with their own.
    workspace->conflictAlert = [this](const QUrl& url) {
      alerts.push_back(url);
      return answer;
    };
    return *workspace;
  }
  // Types into the editor: the editor writes the model's text.
  void type(const QString& text) { workspace->document.setText(workspace->document.text() + text); }
  QList<QUrl> tabURLs() const {
    QList<QUrl> urls;
    for (const EditorTab& tab : workspace->tabs()) urls.append(tab.url);
    return urls;
  }
};

// main.rnl appears in the tree but is not opened: creating a workspace only lists files, and tabs
// are filled by restoreSession() or a selection.
TEST(Workspace, ANewWorkspaceHasOneEmptyActiveTab) {
  Project project;
  project.write(QStringLiteral("main.rnl"), "= Hi");
  Workspace& w = project.open();
  ASSERT_EQ(w.tabs().size(), 1);
  EXPECT_TRUE(w.tabs()[0].url.isEmpty());
  EXPECT_EQ(w.activeTabID(), w.tabs()[0].id);
  EXPECT_TRUE(w.activeFileIsText());
  EXPECT_EQ(w.fileStructureRevision(), 0);
  EXPECT_TRUE(w.selectedFileURL().isEmpty());
  EXPECT_EQ(w.root()->children->size(), 1);
}

TEST(Workspace, RestoringKeepsOnlyExistingFilesInsideTheProject) {
  // `tabs` holds the expected relative paths, with an empty string for a tab without a file. The
  // first row lists six entries, of which only main.rnl is an existing file inside the project, so
  // its index 3 is clamped to 0. An index of -2 becomes 0 too.
  struct Case {
    const char* name;
    QByteArray session;  // empty: no session file
    bool mainExists;
    QStringList tabs;
    int active;
  } cases[] = {
      {"clamped past the end", R"({"tabs": ["main.rnl", "", "../x.rnl", "sub", "missing.rnl", "out.rnl"], "activeTabIndex": 3})",
       true, {"main.rnl"}, 0},
      {"negative", R"({"tabs": ["a.rnl", "sub/b.rnl"], "activeTabIndex": -2})", true, {"a.rnl", "sub/b.rnl"}, 0},
      {"kept index", R"({"tabs": ["a.rnl", "sub/b.rnl"], "activeTabIndex": 1})", true, {"a.rnl", "sub/b.rnl"}, 1},
      {"nothing left: main", R"({"tabs": ["missing.rnl"]})", true, {"main.rnl"}, 0},
      {"no session: main", "", true, {"main.rnl"}, 0},
      {"no session, no main", "", false, {""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    QTemporaryDir outside;
    project.write(QStringLiteral("a.rnl"), "a");
    project.write(QStringLiteral("sub/b.rnl"), "b");
    if (c.mainExists) project.write(QStringLiteral("main.rnl"), "m");
    {
      QFile secret(outside.filePath(QStringLiteral("out.rnl")));
      ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    }
    // out.rnl lies in the project by its path, but the link leads outside. It must be dropped
    // although its name looks right and its target exists.
    QFile::link(outside.filePath(QStringLiteral("out.rnl")), project.path(QStringLiteral("out.rnl")));
    if (!c.session.isEmpty()) project.write(QStringLiteral(".vorel"), c.session);
    Workspace& w = project.open();
    // Restoring is a step of its own after construction, so the session file has to be on disk by
    // now.
    w.restoreSession();
    QStringList tabs;
    for (const EditorTab& tab : w.tabs()) tabs.append(tab.url.isEmpty() ? QString() : w.relativePath(tab.url));
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(w.activeTabIndex(), c.active);
    // The selection has to agree with the active tab, also when that tab is empty.
    EXPECT_EQ(w.selectedFileURL(), w.tabs()[c.active].url);
  }
}

// A selection made before restoring takes precedence, so the tabs of the session file are not
// opened. An unreadable file is reported and then treated as if there were none.
TEST(Workspace, RestoringAfterASelectionOrFromABadFileDoesNothingMore) {
  Project project;
  project.write(QStringLiteral("a.rnl"), "a");
  project.write(QStringLiteral("main.rnl"), "m");
  project.write(QStringLiteral(".vorel"), R"({"tabs": ["a.rnl"]})");
  Workspace& w = project.open();
  w.selectFile(project.url(QStringLiteral("main.rnl")));
  w.restoreSession();
  EXPECT_EQ(project.tabURLs(), QList<QUrl>{project.url(QStringLiteral("main.rnl"))});

  // Valid JSON, but an array where a session is an object.
  project.write(QStringLiteral(".vorel"), "[1]");
  // A second workspace over the same folder is needed, since the first already has a selection and
  // would not restore.
  Workspace fresh(QUrl::fromLocalFile(project.dir.path()));
  testing::internal::CaptureStderr();
  fresh.restoreSession();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("Vorel: ignoring unreadable session file " + project.path(QStringLiteral(".vorel")).toStdString() + ": ", 0), 0u) << log;
  EXPECT_EQ(fresh.selectedFileURL(), project.url(QStringLiteral("main.rnl")));
}

// Follows the tab order through opening, closing, moving and cycling. The positions passed as
// tabs()[n] are looked up at each call, so every step depends on the order the previous one left.
TEST(Workspace, TabsOpenCloseMoveAndCycle) {
  Project project;
  for (const char* name : {"a.rnl", "b.rnl", "c.rnl", "d.rnl"}) project.write(QString::fromLatin1(name), name);
  Workspace& w = project.open();
  const QUrl a = project.url(QStringLiteral("a.rnl")), b = project.url(QStringLiteral("b.rnl")),
             c = project.url(QStringLiteral("c.rnl")), d = project.url(QStringLiteral("d.rnl"));
  // Fills the empty tab the workspace starts with instead of adding one.
  w.selectFile(a);
  w.openInNewTab(b);
  // A new tab goes directly after the active one, so a is made active before c is opened.
  w.activateTab(w.tabs()[0].id);
  w.openInNewTab(c);  // lands between a and b
  EXPECT_EQ(project.tabURLs(), (QList<QUrl>{a, c, b}));
  EXPECT_EQ(w.selectedFileURL(), c);

  w.closeTab(w.tabs()[1].id);  // the active middle tab: its right neighbour follows
  EXPECT_EQ(w.selectedFileURL(), b);
  w.openInNewTab(d);
  w.closeTab(w.tabs()[2].id);  // the active last tab: the new last one follows
  EXPECT_EQ(project.tabURLs(), (QList<QUrl>{a, b}));
  EXPECT_EQ(w.selectedFileURL(), b);

  w.openInNewTab(c);
  // The moved tab takes the place of the target, and those between shift: a, b, c with a moved to
  // the third place gives b, c, a. Moving c onto b below works the same way to the left.
  w.moveTab(w.tabs()[0].id, w.tabs()[2].id);
  EXPECT_EQ(project.tabURLs(), (QList<QUrl>{b, c, a}));
  w.moveTab(w.tabs()[1].id, w.tabs()[0].id);
  EXPECT_EQ(project.tabURLs(), (QList<QUrl>{c, b, a}));

  w.activateTab(w.tabs()[0].id);
  // Cycling wraps at both ends: one step left from the first tab reaches the last, and one step
  // right leads back.
  w.selectAdjacentTab(-1);
  EXPECT_EQ(w.selectedFileURL(), a);
  w.selectAdjacentTab(1);
  EXPECT_EQ(w.selectedFileURL(), c);

  // Closing position 1 twice removes b and then a, which has moved up into its place.
  w.closeTab(w.tabs()[1].id);
  w.closeTab(w.tabs()[1].id);
  w.closeTab(w.tabs()[0].id);  // the only tab stays
  EXPECT_EQ(project.tabURLs(), QList<QUrl>{c});
  // An id that belongs to no tab is ignored.
  w.closeTab(QUuid::createUuid());
  EXPECT_EQ(w.tabs().size(), 1);
}

// Selecting another file would save the edited one. Selecting the same file again must have no
// effect at all.
TEST(Workspace, SelectingTheSelectedFileNeitherSavesNorSchedules) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "a");
  Workspace& w = project.open();
  w.selectFile(a);
  // Lets the session save started by the first selection run out, so one seen later could only
  // come from the second.
  project.timers.advance(5000);
  project.type(QStringLiteral("!"));
  ASSERT_FALSE(w.hasPendingSessionSave());
  w.selectFile(a);
  EXPECT_FALSE(w.hasPendingSessionSave());
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
  EXPECT_TRUE(w.isDirty());
}

TEST(Workspace, LockPathsAndOwnWrites) {
  Project project;
  // The capital extension shows that case does not matter when a file is accepted for the lock.
  const QUrl main = project.write(QStringLiteral("MAIN.RNL"), "m");
  const QUrl other = project.write(QStringLiteral("b.rnl"), "b");
  Workspace& w = project.open();
  w.toggleLock(main);
  EXPECT_TRUE(w.isLocked(main));
  w.toggleLock(main);
  EXPECT_FALSE(w.isLocked(main));
  // Only some kinds of file can be locked; for this one the call leaves the lock empty.
  w.toggleLock(project.url(QStringLiteral("figure.png")));
  EXPECT_TRUE(w.lockedFileURL().isEmpty());

  EXPECT_EQ(w.relativePath(project.url(QStringLiteral("chapters/one.rnl"))), QStringLiteral("chapters/one.rnl"));
  // A file outside the project has no relative path, so its bare name is used.
  EXPECT_EQ(w.relativePath(QUrl::fromLocalFile(QStringLiteral("/elsewhere/notes.rnl"))), QStringLiteral("notes.rnl"));
  EXPECT_EQ(w.selectedRelativePath(), std::nullopt);

  // Opening a file and replacing texts are the workspace's own writes: no edit, no autosave.
  w.selectFile(main);
  EXPECT_EQ(w.selectedRelativePath(), QStringLiteral("MAIN.RNL"));
  w.setText(QStringLiteral("m"), main);
  // This file has no tab. It is listed in dirtyURLs(), but isDirty() speaks of the selected file
  // only and stays false.
  w.setText(QStringLiteral("changed"), other);
  EXPECT_FALSE(w.hasPendingAutosave());
  EXPECT_FALSE(w.isDirty());
  EXPECT_EQ(w.dirtyURLs(), QSet<QUrl>{other});
  EXPECT_EQ(w.loadedText(other), QStringLiteral("changed"));
  // A file that was never loaded has no text, which is different from an empty one.
  EXPECT_EQ(w.text(project.url(QStringLiteral("never.rnl"))), std::nullopt);
  // Replacing the text of the selected file also updates the editor's model. It counts as unsaved,
  // yet no autosave starts as it would after typing.
  w.setText(QStringLiteral("mine"), main);
  EXPECT_EQ(w.document.text(), QStringLiteral("mine"));
  EXPECT_TRUE(w.isDirty());
  EXPECT_FALSE(w.hasPendingAutosave());
  EXPECT_EQ(w.textsByURL().value(main), QStringLiteral("mine"));
}

// The workspace writes its session file itself, so news about it alone must not cause a refresh.
TEST(Workspace, ABatchNamingOnlyTheSessionFileRefreshesNothing) {
  Project project;
  Workspace& w = project.open();
  // Takes an event the whole way. The posted calls must be delivered before time moves on, since
  // the refresh delay starts with them and would otherwise not have begun.
  auto deliver = [&](const QStringList& paths) {
    w.handleWatcherEvent(paths);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    project.timers.advance(Workspace::refreshDelayMs);
  };
  deliver({project.path(QStringLiteral(".vorel")), project.path(QStringLiteral(".vorel.tmp"))});
  EXPECT_EQ(w.fileStructureRevision(), 0);
  project.write(QStringLiteral("new.rnl"), "n");
  // One other path in the batch is enough to refresh, even next to the session file.
  deliver({project.path(QStringLiteral(".vorel")), project.path(QStringLiteral("new.rnl"))});
  EXPECT_EQ(w.fileStructureRevision(), 1);
  EXPECT_EQ(w.root()->children->size(), 1);
}

// The wait is 1500 ms after the last edit. Three edits lie 1000 ms apart, so each starts it again;
// afterwards 1000 + 499 is still too early and one more millisecond saves all three at once.
TEST(Workspace, EditsSaveAfterAPauseOrWhenTheFileIsLeft) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "a");
  const QUrl b = project.write(QStringLiteral("b.rnl"), "b");
  Workspace& w = project.open();
  w.selectFile(a);
  for (int i = 0; i < 3; ++i) {
    project.type(QStringLiteral("!"));
    project.timers.advance(1000);
  }
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");  // 1.0 s after the third edit
  project.timers.advance(499);
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
  project.timers.advance(1);
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a!!!");
  EXPECT_FALSE(w.isDirty());
  // Keeps the stamp of the saved file. If it is the same ten seconds later, nothing has written
  // the file again.
  const auto saved = FileStamp::of(project.path(QStringLiteral("a.rnl")));
  project.timers.advance(10000);
  EXPECT_EQ(FileStamp::of(project.path(QStringLiteral("a.rnl"))), saved);

  // Leaving the file saves it at once, and the pending autosave goes.
  project.type(QStringLiteral("?"));
  // Stays short of the 1500 ms, so the save seen next comes from leaving the file and not from the
  // timer.
  project.timers.advance(1000);
  w.selectFile(b);
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a!!!?");
  EXPECT_FALSE(w.hasPendingAutosave());
  EXPECT_TRUE(w.dirtyURLs().isEmpty());
}

// When the application is about to lose focus, waiting for the delays could lose work, so both the
// text and the session are written at once.
TEST(Workspace, GoingInactiveWritesEverythingAtOnce) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "a");
  Workspace& w = project.open();
  w.selectFile(a);
  project.timers.advance(5000);
  project.type(QStringLiteral("!"));
  // The empty tab leaves a.rnl and schedules a session save. Going back and typing again makes
  // both kinds of save pending together.
  w.openInNewTab(QUrl());
  w.activateTab(w.tabs()[0].id);
  project.type(QStringLiteral("?"));
  ASSERT_TRUE(w.hasPendingAutosave() && w.hasPendingSessionSave());
  // The checks follow directly, without advancing time: the writing has to be finished when the
  // signal returns.
  Q_EMIT AppLifecycle::shared().willResignActive();
  EXPECT_FALSE(w.hasPendingAutosave());
  EXPECT_FALSE(w.hasPendingSessionSave());
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a!?");
  // The empty tab is left out of the list, so a single path remains and the index is 0.
  EXPECT_EQ(ProjectSession::decode(project.read(QStringLiteral(".vorel"))), (ProjectSession{1, {"a.rnl"}, 0}));

  // A released workspace is no longer told.
  QFile::remove(project.path(QStringLiteral(".vorel")));
  // The session file was removed just before, so if the destroyed workspace still reacted to the
  // signal, the file would be back.
  project.workspace.reset();
  Q_EMIT AppLifecycle::shared().willTerminate();
  EXPECT_EQ(project.read(QStringLiteral(".vorel")), "<missing>");
}

// The index counts only tabs with files. The tabs are empty, a, b: with a active the tab position
// is 1 but the saved index 0, with b active it is 2 and 1. An active empty tab gives 0.
TEST(Workspace, TheSessionListsTheTabsWithFiles) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "a");
  const QUrl b = project.write(QStringLiteral("b.rnl"), "b");
  Workspace& w = project.open();
  w.openInNewTab(a);
  w.openInNewTab(b);
  w.activateTab(w.tabs()[1].id);
  EXPECT_EQ(w.buildSession(), (ProjectSession{1, {"a.rnl", "b.rnl"}, 0}));
  w.activateTab(w.tabs()[2].id);
  EXPECT_EQ(w.buildSession(), (ProjectSession{1, {"a.rnl", "b.rnl"}, 1}));
  w.activateTab(w.tabs()[0].id);
  EXPECT_EQ(w.buildSession(), (ProjectSession{1, {"a.rnl", "b.rnl"}, 0}));
  project.timers.advance(Workspace::sessionSaveDelayMs);
  EXPECT_EQ(project.read(QStringLiteral(".vorel")), w.buildSession().encode());
}

// Goes through the ways the disk and the editor can differ, on one file. Each part starts from the
// text the one before it left, so their order matters.
TEST(Workspace, TheSelectedFileFollowsTheDiskOrAsks) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "one");
  Workspace& w = project.open();
  w.selectFile(a);

  // Changed without edits: reloaded silently, clean, and undo brings the old text back.
  project.write(QStringLiteral("a.rnl"), "two");
  w.refreshAfterDiskChange();
  EXPECT_EQ(w.document.text(), QStringLiteral("two"));
  EXPECT_FALSE(w.isDirty());
  EXPECT_TRUE(project.alerts.empty());
  EXPECT_FALSE(w.hasPendingAutosave());
  // The reload is an ordinary step in the undo history. The redo below returns to the text on
  // disk, which the next part needs.
  w.store.activeDocument->undoManager().undo();
  EXPECT_EQ(w.store.activeDocument->nativeText(), QStringLiteral("one"));
  w.store.activeDocument->undoManager().redo();

  // Touched: nothing.
  const quint64 revision = w.store.activeDocument->textRevision();
  project.write(QStringLiteral("a.rnl"), "two");
  w.refreshAfterDiskChange();
  EXPECT_EQ(w.store.activeDocument->textRevision(), revision);
  EXPECT_FALSE(w.isDirty());

  // The unsaved text itself written to disk: clean, no alert.
  project.type(QStringLiteral("!"));
  // The disk now holds just what the editor has, so there is nothing left to save and nothing to
  // ask.
  project.write(QStringLiteral("a.rnl"), "two!");
  w.refreshAfterDiskChange();
  EXPECT_FALSE(w.isDirty());
  EXPECT_TRUE(project.alerts.empty());

  // Changed under edits: one alert, also when more events come while it shows.
  project.type(QStringLiteral(" mine"));
  project.write(QStringLiteral("a.rnl"), "theirs");
  // Reports another change while the question is still open. Without a guard against this the
  // callback would call itself again and again.
  w.conflictAlert = [&](const QUrl& url) {
    project.alerts.push_back(url);
    w.refreshAfterDiskChange();
    return ConflictChoice::keepMyEdits;
  };
  w.refreshAfterDiskChange();
  ASSERT_EQ(project.alerts.size(), 1u);
  EXPECT_EQ(conflictAlertMessage(project.alerts[0]), QStringLiteral("“a.rnl” was changed on disk"));
  EXPECT_EQ(w.document.text(), QStringLiteral("two! mine"));
  EXPECT_TRUE(w.isDirty());
  // Keeping the edits does not start a save that would overwrite the other version later. That
  // takes the explicit save below.
  EXPECT_FALSE(w.hasPendingAutosave());
  w.refreshAfterDiskChange();  // the disk version is known now: no second alert
  EXPECT_EQ(project.alerts.size(), 1u);
  EXPECT_TRUE(w.saveActiveDocument());
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "two! mine");

  // Reload from Disk drops the edits.
  project.type(QStringLiteral("?"));
  project.write(QStringLiteral("a.rnl"), "disk");
  w.conflictAlert = [&](const QUrl& url) {
    project.alerts.push_back(url);
    return ConflictChoice::reloadFromDisk;
  };
  w.refreshAfterDiskChange();
  EXPECT_EQ(project.alerts.size(), 2u);
  EXPECT_EQ(w.document.text(), QStringLiteral("disk"));
  EXPECT_FALSE(w.isDirty());
  EXPECT_TRUE(w.dirtyURLs().isEmpty());

  // Deleted: no alert, and the tab and its text stay.
  project.type(QStringLiteral("?"));
  // The unsaved text may now be the only copy, so the tab must keep it although the file has left
  // the tree.
  QFile::remove(project.path(QStringLiteral("a.rnl")));
  w.refreshAfterDiskChange();
  EXPECT_EQ(project.alerts.size(), 2u);
  EXPECT_EQ(project.tabURLs(), QList<QUrl>{a});
  EXPECT_EQ(w.document.text(), QStringLiteral("disk?"));
  EXPECT_TRUE(w.root()->children->isEmpty());
}

// A conflict in a file that is not in front is only noted on its document. The question waits
// until the user turns to that tab.
TEST(Workspace, ABackgroundConflictAsksWhenItsTabIsActivated) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "a");
  const QUrl pdf = project.write(QStringLiteral("figure.pdf"), "%PDF-1.7\n\xff\xfe");
  Workspace& w = project.open();
  w.selectFile(a);
  project.type(QStringLiteral("!"));
  project.answer = ConflictChoice::keepMyEdits;
  w.openInNewTab(pdf);
  // The edit was saved on leaving; edit it again in the background.
  w.setText(QStringLiteral("a! bg"), a);
  project.write(QStringLiteral("a.rnl"), "theirs");
  project.write(QStringLiteral("figure.pdf"), "%PDF-1.7\n\xff\xfd");
  w.refreshAfterDiskChange();
  EXPECT_FALSE(w.activeFileIsText());
  EXPECT_TRUE(project.alerts.empty());  // a PDF is never checked, a background file never asks
  EXPECT_TRUE(w.store.existingDocument(a)->hasDiskConflict);
  // Activating the tab raises the question that was put off, just once, and the answer keeps the
  // edited text.
  w.activateTab(w.tabs()[0].id);
  EXPECT_EQ(project.alerts, std::vector<QUrl>{a});
  EXPECT_EQ(w.document.text(), QStringLiteral("a! bg"));
  EXPECT_TRUE(w.isDirty());
}

// Neither refreshing nor saving can reach the files any more, and the workspace has to come
// through both with the text intact.
TEST(Workspace, AProjectFolderDeletedWhileOpenKeepsTheTexts) {
  Project project;
  const QUrl a = project.write(QStringLiteral("a.rnl"), "a");
  Workspace& w = project.open();
  w.selectFile(a);
  project.type(QStringLiteral("!"));
  ASSERT_TRUE(QDir(project.dir.path()).removeRecursively());
  w.refreshAfterDiskChange();
  EXPECT_TRUE(w.root()->children->isEmpty());
  testing::internal::CaptureStderr();
  // Tries to save into the missing folder. The failure is logged and the file stays marked as
  // unsaved, so a later save can still try again.
  w.flush();
  const std::string log = testing::internal::GetCapturedStderr();
  // Searches for the message instead of comparing the whole log, which leaves room for the reason
  // and for other lines.
  EXPECT_NE(log.find("Vorel: failed to save " + project.path(QStringLiteral("a.rnl")).toStdString()), std::string::npos) << log;
  EXPECT_EQ(w.document.text(), QStringLiteral("a!"));
  EXPECT_TRUE(w.isDirty());
}

}  // namespace workspace_test
