// The workspace's file operations against a temporary project, with a fake disk for failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/workspace/file_ops.h"
#include "core/workspace/open_document.h"
#include "core/workspace/undo_manager.h"
#include "core/workspace/workspace.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace workspace_file_ops_test {

// The disk, but every call on an item whose name is in `failing` fails with "injected".
class FailingOps final : public FileOps {
public:
  // Names are matched on the last path component alone, so "bad.rnl" fails in whatever folder it
  // sits. The list starts empty, which leaves the real disk calls in place until a test fills it.
  QStringList failing;
  bool fails(const QString& path) const { return failing.contains(QFileInfo(path).fileName()); }
  // A returned string is the error and an empty optional means success. Only the source name is
  // checked, so moving or copying onto a listed name still goes through.
  std::optional<QString> move(const QString& from, const QString& to) override {
    return fails(from) ? std::optional<QString>(QStringLiteral("injected")) : FileOps::move(from, to);
  }
  std::optional<QString> copy(const QString& from, const QString& to) override {
    return fails(from) ? std::optional<QString>(QStringLiteral("injected")) : FileOps::copy(from, to);
  }
  // Here the path is the folder about to be made, so a failure is set up by listing the new
  // folder's own name, as "Broken" and "Group" are further down.
  std::optional<QString> makeFolder(const QString& path) override {
    return fails(path) ? std::optional<QString>(QStringLiteral("injected")) : FileOps::makeFolder(path);
  }
  // The error text goes in the first member. The second stays empty because nothing was moved to
  // the trash.
  Trashed trash(const QString& path) override {
    return fails(path) ? Trashed{QStringLiteral("injected"), {}} : FileOps::trash(path);
  }
};

// A temporary project with a workspace over it. Members are destroyed in reverse order, so the
// workspace goes first, while the timers and the file operations it points to still exist, and the
// folder in the base class goes last.
struct Project : vorel_test::TempFolder {
  vorel_test::FakeTimers timers;
  FailingOps ops;
  std::unique_ptr<Workspace> workspace;

  // Has to run before tabURLs(), which dereferences the workspace. The other helpers work on the
  // disk directly and can be used earlier to lay out files.
  Workspace& open() {
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    // The workspace gets only an address. A test can therefore change `failing` after opening and
    // the next operation sees it.
    workspace->fileOps = &ops;
    return *workspace;
  }
  void folder(const QString& name) const { QDir().mkpath(path(name)); }
  // Asks the disk through a static function, so the names in `failing` have no influence on the
  // answer.
  bool exists(const QString& name) const { return FileOps::exists(path(name)); }
  // Builds a fresh node from what is on disk at the time of the call, not one taken from the
  // workspace's tree. A missing item yields a file node, since isDir() is false for it.
  std::shared_ptr<FileNode> node(const QString& name) const {
    return std::make_shared<FileNode>(url(name), QFileInfo(path(name)).isDir());
  }
  // Tab order is kept, and a tab without a file gives an empty URL.
  QList<QUrl> tabURLs() const {
    QList<QUrl> urls;
    for (const EditorTab& tab : workspace->tabs()) urls.append(tab.url);
    return urls;
  }
};

// The answer for a list is yes as soon as one item could go. With a/x.rnl and y.rnl onto ab, the
// first is blocked by ab/x.rnl, but y.rnl is free to move, so the drop is allowed.
TEST(WorkspaceFileOps, ADropIsAllowedOnlyWhereSomethingWouldMove) {
  Project project;
  project.write(QStringLiteral("a/x.rnl"), "x");
  project.folder(QStringLiteral("a/sub"));
  project.folder(QStringLiteral("ab"));
  project.write(QStringLiteral("ab/x.rnl"), "other x");
  project.write(QStringLiteral("y.rnl"), "y");
  Workspace& w = project.open();
  // Items and folder are relative to the project root. The pair a and ab guards against comparing
  // paths as bare strings: "ab" starts with "a" without lying inside it.
  struct Case {
    const char* name;
    QStringList items;
    const char* folder;
    bool allowed;
  } cases[] = {
      {"a file onto its own folder", {"a/x.rnl"}, "a", false},
      {"a folder onto itself", {"a"}, "a", false},
      {"a folder onto its subfolder", {"a"}, "a/sub", false},
      {"a onto ab, which only shares the prefix", {"a"}, "ab", true},
      {"a namesake is there", {"a/x.rnl"}, "ab", false},
      {"one of two can go", {"a/x.rnl", "y.rnl"}, "ab", true},
      {"onto a file", {"y.rnl"}, "a/x.rnl", false},
      {"an empty list", {}, "a", false},
  };
  // The cases can share one project because asking moves nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<QUrl> items;
    for (const QString& item : c.items) items.append(project.url(item));
    EXPECT_EQ(w.canMoveItem(items, project.url(QString::fromUtf8(c.folder))), c.allowed);
  }
}

// Three files go to dest, where b.rnl is already taken. The namesake is passed over without a log
// line, the result lists the new URLs of the other two in the order given, and the existing
// dest/b.rnl keeps its content.
TEST(WorkspaceFileOps, AMoveSkipsANamesakeAndRefreshesOnceForTheRest) {
  Project project;
  project.write(QStringLiteral("a.rnl"), "a");
  project.write(QStringLiteral("b.rnl"), "b");
  project.write(QStringLiteral("c.rnl"), "c");
  project.write(QStringLiteral("dest/b.rnl"), "kept");
  Workspace& w = project.open();
  // Gives a.rnl the active tab, so the checks below can tell that the tab and the selection follow
  // the file to its new place.
  w.selectFile(project.url(QStringLiteral("a.rnl")));
  testing::internal::CaptureStderr();
  const QList<QUrl> moved = w.moveItem({project.url(QStringLiteral("a.rnl")), project.url(QStringLiteral("b.rnl")),
                                        project.url(QStringLiteral("c.rnl"))},
                                       project.url(QStringLiteral("dest")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(moved, (QList<QUrl>{project.url(QStringLiteral("dest/a.rnl")), project.url(QStringLiteral("dest/c.rnl"))}));
  // Two files moved but the revision rose by one: the refresh belongs to the whole call, not to
  // each item.
  EXPECT_EQ(w.fileStructureRevision(), 1);
  EXPECT_EQ(project.read(QStringLiteral("dest/b.rnl")), "kept");
  EXPECT_TRUE(project.exists(QStringLiteral("b.rnl")));
  EXPECT_EQ(w.selectedFileURL(), project.url(QStringLiteral("dest/a.rnl")));
  EXPECT_EQ(project.tabURLs(), QList<QUrl>{project.url(QStringLiteral("dest/a.rnl"))});
  // Nothing moves: no refresh.
  EXPECT_TRUE(w.moveItem({project.url(QStringLiteral("b.rnl"))}, project.url(QStringLiteral("dest"))).isEmpty());
  EXPECT_EQ(w.fileStructureRevision(), 1);
}

// Numbering starts at 2 and goes up to the first free name: "Untitled Folder" and "Untitled Folder
// 2" exist, so the new one is number 3.
TEST(WorkspaceFileOps, NewFoldersAndCopiesTakeTheFirstFreeName) {
  Project project;
  project.folder(QStringLiteral("Untitled Folder"));
  project.folder(QStringLiteral("Untitled Folder 2"));
  project.write(QStringLiteral("Makefile"), "all:");
  project.write(QStringLiteral("a.tar.gz"), "gz");
  project.write(QStringLiteral(".latexmkrc"), "rc");
  project.write(QStringLiteral("Figures/f.png"), "png");
  Workspace& w = project.open();
  // An empty relative name stands for the project root here.
  EXPECT_EQ(w.createFolder(project.url(QString()), QStringLiteral("Untitled Folder")),
            project.url(QStringLiteral("Untitled Folder 3")));
  EXPECT_TRUE(QFileInfo(project.path(QStringLiteral("Untitled Folder 3"))).isDir());
  // The suffix goes before the last dot, so a.tar.gz becomes "a.tar copy.gz", while a leading dot
  // starts no extension and .latexmkrc gets it at the end. The rows must run in this order:
  // "Figures copy 2" comes out only because an earlier row made "Figures copy".
  struct Case {
    const char* item;
    const char* copy;
  } cases[] = {
      {"Makefile", "Makefile copy"},   {"a.tar.gz", "a.tar copy.gz"},     {".latexmkrc", ".latexmkrc copy"},
      {"Figures", "Figures copy"},     {"Figures", "Figures copy 2"},     {"a.tar.gz", "a.tar copy 2.gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy);
    EXPECT_EQ(w.duplicateItem(project.url(QString::fromUtf8(c.item))), project.url(QString::fromUtf8(c.copy)));
  }
  // Reading a file inside the copy shows that the folder was copied with its contents.
  EXPECT_EQ(project.read(QStringLiteral("Figures copy 2/f.png")), "png");
  // One new folder and six copies, with one refresh for each.
  EXPECT_EQ(w.fileStructureRevision(), 7);
  EXPECT_TRUE(project.tabURLs().front().isEmpty());  // a copy is not opened
}

// The first item decides the place: sub/a.rnl puts the group in sub, although b.rnl comes from the
// root. "New Folder" is taken there, so the group becomes "New Folder 2".
TEST(WorkspaceFileOps, AGroupIsMadeBesideTheFirstItemAndTakesTheTabs) {
  Project project;
  project.write(QStringLiteral("sub/a.rnl"), "a");
  project.write(QStringLiteral("b.rnl"), "b");
  project.folder(QStringLiteral("sub/New Folder"));
  Workspace& w = project.open();
  w.selectFile(project.url(QStringLiteral("b.rnl")));
  const std::optional<QUrl> group =
      w.groupIntoFolder({project.url(QStringLiteral("sub/a.rnl")), project.url(QStringLiteral("b.rnl"))}, QStringLiteral("New Folder"));
  EXPECT_EQ(group, project.url(QStringLiteral("sub/New Folder 2")));
  EXPECT_EQ(project.read(QStringLiteral("sub/New Folder 2/b.rnl")), "b");
  EXPECT_EQ(w.selectedFileURL(), project.url(QStringLiteral("sub/New Folder 2/b.rnl")));
  // Making the folder and moving two files into it count as a single change of the structure.
  EXPECT_EQ(w.fileStructureRevision(), 1);
  // With no first item there is no place for a group, and the result is empty.
  EXPECT_FALSE(w.groupIntoFolder({}, QStringLiteral("New Folder")));
}

// Leaving a file normally saves its edits. Here that would bring the trashed file back, so the
// edits have to be dropped when the tab closes.
TEST(WorkspaceFileOps, TrashingTheSelectedFileClosesItsTabWithoutWritingItBack) {
  // The two runs differ in what remains. With another tab open, that one becomes active; the only
  // tab cannot go away, so it stays and loses its file and text.
  for (bool otherTab : {true, false}) {
    SCOPED_TRACE(otherTab ? "another tab" : "the only tab");
    Project project;
    project.write(QStringLiteral("a.rnl"), "a");
    project.write(QStringLiteral("b.rnl"), "b");
    Workspace& w = project.open();
    if (otherTab) w.selectFile(project.url(QStringLiteral("b.rnl")));
    if (otherTab) w.openInNewTab(project.url(QStringLiteral("a.rnl")));
    else w.selectFile(project.url(QStringLiteral("a.rnl")));
    w.document.setText(QStringLiteral("unsaved"));
    ASSERT_TRUE(w.isDirty());
    // Without an undo manager the items are still trashed, there is just no step to take back.
    w.trashItem({project.url(QStringLiteral("a.rnl"))}, nullptr);
    EXPECT_FALSE(project.exists(QStringLiteral("a.rnl")));
    EXPECT_FALSE(w.isDirty());
    EXPECT_TRUE(w.dirtyURLs().isEmpty());
    if (otherTab) {
      EXPECT_EQ(project.tabURLs(), QList<QUrl>{project.url(QStringLiteral("b.rnl"))});
      EXPECT_EQ(w.selectedFileURL(), project.url(QStringLiteral("b.rnl")));
    } else {
      EXPECT_EQ(project.tabURLs(), QList<QUrl>{QUrl()});
      EXPECT_TRUE(w.selectedFileURL().isEmpty());
      EXPECT_EQ(w.document.text(), QString());
    }
    // A flush writes whatever is still unsaved. If the dropped edit were still held anywhere,
    // a.rnl would reappear on disk at this point.
    w.flush();
    EXPECT_FALSE(project.exists(QStringLiteral("a.rnl")));
    EXPECT_EQ(w.fileStructureRevision(), 1);
  }
}

// Two separate deletions are undone, redone and undone again. The count of trash records shows
// that an undo also clears the record of each item it brings back.
TEST(WorkspaceFileOps, UndoBringsTrashedItemsBackAndRedoTrashesThemAgain) {
  Project project;
  project.write(QStringLiteral("a.rnl"), "a");
  project.write(QStringLiteral("b.rnl"), "b");
  project.write(QStringLiteral("doc/main.rnl"), "main");
  Workspace& w = project.open();
  UndoManager undo;
  // Other tests trash namesakes too, so records are counted, not named.
  auto records = [] { return QDir(FileOps::homeTrash() + QStringLiteral("/info")).entryList(QDir::Files).size(); };
  // The trash is shared with whatever else has used it, so later counts are compared with this
  // starting value.
  const qsizetype before = records();
  // Locks a file inside the folder that is trashed next, to show that the lock goes even when only
  // a parent folder is named.
  w.toggleLock(project.url(QStringLiteral("doc/main.rnl")));
  w.trashItem({project.url(QStringLiteral("doc"))}, &undo);
  EXPECT_TRUE(w.lockedFileURL().isEmpty());
  EXPECT_EQ(undo.undoActionName(), "Delete doc");
  w.trashItem({project.url(QStringLiteral("a.rnl")), project.url(QStringLiteral("b.rnl"))}, &undo);
  // One item is named in the action, several are counted.
  EXPECT_EQ(undo.undoActionName(), "Delete 2 Items");
  EXPECT_EQ(w.fileStructureRevision(), 2);
  // The folder doc makes one record, whatever it contains, and the two files make one each.
  EXPECT_EQ(records(), before + 3);

  undo.undo();
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
  EXPECT_EQ(project.read(QStringLiteral("b.rnl")), "b");
  // Only the last deletion was undone, so the record of doc is the one still left.
  EXPECT_EQ(records(), before + 1);
  // An undo changes the tree as well and refreshes once for both files: two deletions and one undo
  // make 3.
  EXPECT_EQ(w.fileStructureRevision(), 3);
  ASSERT_TRUE(undo.canRedo());
  EXPECT_EQ(undo.redoActionName(), "Delete 2 Items");
  EXPECT_TRUE(project.tabURLs().front().isEmpty());  // restored files are not reopened

  undo.redo();
  EXPECT_FALSE(project.exists(QStringLiteral("a.rnl")));
  EXPECT_FALSE(project.exists(QStringLiteral("b.rnl")));
  EXPECT_EQ(undo.undoActionName(), "Delete 2 Items");

  // Steps come back in reverse order: first the two files, then doc.
  undo.undo();
  undo.undo();
  EXPECT_EQ(project.read(QStringLiteral("doc/main.rnl")), "main");
  // Undo restores the file but not the lock that its deletion cleared.
  EXPECT_TRUE(w.lockedFileURL().isEmpty());
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
}

// Six names are tried and refused, and the revision still stands at 0 at the end. White space at
// both ends is cut first, so " b.rnl\n" meets the existing b.rnl and "  \n" is left with nothing.
TEST(WorkspaceFileOps, RenamesThatNameNothingNewChangeNothing) {
  Project project;
  project.write(QStringLiteral("a.rnl"), "a");
  project.write(QStringLiteral("b.rnl"), "b");
  Workspace& w = project.open();
  // `log` is everything written to stderr. An unchanged or blank name is no mistake and stays
  // silent, the others say why nothing happened.
  struct Case {
    const char* name;
    const char* log;
  } cases[] = {
      {"a.rnl", ""},
      {"  \n", ""},
      {" b.rnl\n", "Vorel: rename skipped — b.rnl already exists\n"},
      {"x/y.rnl", "Vorel: rename failed: a name cannot be \"x/y.rnl\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    w.renameItem(*project.node(QStringLiteral("a.rnl")), QString::fromUtf8(c.name));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
    EXPECT_EQ(project.read(QStringLiteral("b.rnl")), "b");
  }
  // The file system would cut the name at the NUL and rename to what comes before it.
  testing::internal::CaptureStderr();
  w.renameItem(*project.node(QStringLiteral("a.rnl")), QStringLiteral("c.rnl") + QChar(0) + QStringLiteral("x"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vorel: rename failed: a name cannot hold a NUL character\n");
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
  // read() gives "<missing>" for a file that is not there, so this shows that no shortened name
  // was created.
  EXPECT_EQ(project.read(QStringLiteral("c.rnl")), "<missing>");
  testing::internal::CaptureStderr();
  // 0xD800 is the first half of a surrogate pair. Without its second half it has no valid UTF-8
  // form, so it cannot become a file name unchanged.
  w.renameItem(*project.node(QStringLiteral("a.rnl")), QStringLiteral("c") + QChar(0xD800) + QStringLiteral(".rnl"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vorel: rename failed: a name cannot hold an unpaired surrogate\n");
  EXPECT_EQ(project.read(QStringLiteral("a.rnl")), "a");
  EXPECT_EQ(w.fileStructureRevision(), 0);
}

// A rename must carry over everything kept under the old URL: the tab, the selection, the unsaved
// text, the lock and the stored document.
TEST(WorkspaceFileOps, RenamedFilesAndFoldersKeepTheirTabsAndEdits) {
  Project project;
  project.write(QStringLiteral("a.rnl"), "a");
  project.write(QStringLiteral("ch/one.rnl"), "one");
  project.write(QStringLiteral("ch/two.rnl"), "two");
  Workspace& w = project.open();
  w.selectFile(project.url(QStringLiteral("a.rnl")));
  w.document.setText(QStringLiteral("edited"));
  w.renameItem(*project.node(QStringLiteral("a.rnl")), QStringLiteral(" b.rnl "));
  EXPECT_EQ(w.selectedFileURL(), project.url(QStringLiteral("b.rnl")));
  EXPECT_EQ(project.tabURLs(), QList<QUrl>{project.url(QStringLiteral("b.rnl"))});
  // The rename neither saves nor drops the edit. The file is still unsaved, now listed under its
  // new URL.
  EXPECT_TRUE(w.isDirty());
  EXPECT_EQ(w.dirtyURLs(), QSet<QUrl>{project.url(QStringLiteral("b.rnl"))});
  EXPECT_EQ(w.document.text(), "edited");
  // Saving must write to the new path. A document that still held the old one would create a.rnl
  // again, which the check below rules out.
  ASSERT_TRUE(w.saveActiveDocument());
  EXPECT_EQ(project.read(QStringLiteral("b.rnl")), "edited");
  EXPECT_FALSE(project.exists(QStringLiteral("a.rnl")));

  w.openInNewTab(project.url(QStringLiteral("ch/one.rnl")));
  w.openInNewTab(project.url(QStringLiteral("ch/two.rnl")));
  w.toggleLock(project.url(QStringLiteral("ch/one.rnl")));
  // Only the folder is named, yet the URLs below it change too: ch/one.rnl becomes
  // chapters/one.rnl in the tabs, the lock and the store.
  w.renameItem(*project.node(QStringLiteral("ch")), QStringLiteral("chapters"));
  EXPECT_EQ(project.tabURLs(), (QList<QUrl>{project.url(QStringLiteral("b.rnl")), project.url(QStringLiteral("chapters/one.rnl")),
                                            project.url(QStringLiteral("chapters/two.rnl"))}));
  EXPECT_EQ(w.selectedFileURL(), project.url(QStringLiteral("chapters/two.rnl")));
  EXPECT_EQ(w.lockedFileURL(), project.url(QStringLiteral("chapters/one.rnl")));
  // The store must find the document under its new URL, or the next access would not reach the
  // text already open.
  EXPECT_TRUE(w.store.existingDocument(project.url(QStringLiteral("chapters/one.rnl"))));
  EXPECT_EQ(w.fileStructureRevision(), 2);
}

// Runs each operation against an item that fails. Where a list has a second item, that one must
// still be handled, and the log must hold exactly one line for the failure.
TEST(WorkspaceFileOps, EachFailureIsLoggedAndTheOtherItemsGoOn) {
  Project project;
  project.write(QStringLiteral("bad.rnl"), "bad");
  project.write(QStringLiteral("good.rnl"), "good");
  project.folder(QStringLiteral("dest"));
  Workspace& w = project.open();
  project.ops.failing = {QStringLiteral("bad.rnl"), QStringLiteral("Broken"), QStringLiteral("Group")};
  const QString root = QDir::cleanPath(project.dir.path());
  // The work is wrapped in a function so that it starts only after stderr is being captured. The
  // rows build on each other: good.rnl goes to dest, from there into Set, and is trashed from Set,
  // so they cannot be reordered.
  struct Case {
    const char* name;
    std::function<void()> run;
    QString log;
  } cases[] = {
      {"move",
       [&] { w.moveItem({project.url("bad.rnl"), project.url("good.rnl")}, project.url("dest")); },
       "Vorel: failed to move bad.rnl: injected\n"},
      {"group, an item",
       [&] { w.groupIntoFolder({project.url("bad.rnl"), project.url("dest/good.rnl")}, "Set"); },
       "Vorel: failed to move bad.rnl into group: injected\n"},
      {"group, the folder", [&] { w.groupIntoFolder({project.url("bad.rnl")}, "Group"); },
       "Vorel: failed to create group folder: injected\n"},
      {"create folder", [&] { w.createFolder(project.url(""), "Broken"); },
       "Vorel: failed to create folder " + root + "/Broken: injected\n"},
      {"duplicate", [&] { w.duplicateItem(project.url("bad.rnl")); },
       "Vorel: failed to duplicate " + root + "/bad.rnl: injected\n"},
      {"trash",
       [&] { w.trashItem({project.url("bad.rnl"), project.url("Set/good.rnl")}, nullptr); },
       "Vorel: failed to trash " + root + "/bad.rnl: injected\n"},
      {"rename", [&] { w.renameItem(*project.node("bad.rnl"), "worse.rnl"); }, "Vorel: rename failed: injected\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    c.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr().c_str(), c.log);
  }
  // The failing file took part in every operation that names it and is still in its first place
  // with its content.
  EXPECT_EQ(project.read("bad.rnl"), "bad");
  EXPECT_FALSE(project.exists("good.rnl"));  // moved, grouped, then trashed
  EXPECT_FALSE(project.exists("Set/good.rnl"));
}

// The folder holds one ordinary file and one pipe, so its copy cannot be completed.
TEST(WorkspaceFileOps, AFailedFolderCopyLeavesNothingBehind) {
  Project project;
  project.write("Figures/a.png", "png");
  // A pipe is no file to copy, whoever runs the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(project.path("Figures/z.pipe")).constData(), 0600), 0);
  Workspace& w = project.open();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.duplicateItem(project.url("Figures")));
  const std::string log = testing::internal::GetCapturedStderr();
  // rfind with position 0 tests for a prefix. The reason after the colon is left open and printed
  // if the check fails.
  EXPECT_EQ(log.rfind("Vorel: failed to duplicate " + project.path("Figures").toStdString() + ": ", 0), 0u) << log;
  // Whether or not a.png was copied before the pipe stopped the work, no partial folder may
  // remain.
  EXPECT_FALSE(project.exists("Figures copy"));
  EXPECT_EQ(w.fileStructureRevision(), 0);
}

// A link to a folder outside the project is treated as an item of its own: the operations act on
// the link, and what it points to stays as it was.
TEST(WorkspaceFileOps, ALinkLeadingOutIsMovedAndTrashedAsALink) {
  Project project;
  QTemporaryDir outside;
  // Opening for writing creates the empty file, and the temporary object closes it at the end of
  // the statement.
  QFile(outside.filePath("keep.rnl")).open(QIODevice::WriteOnly);
  project.folder("dest");
  ASSERT_TRUE(QFile::link(outside.path(), project.path("out")));
  Workspace& w = project.open();
  EXPECT_FALSE(w.canMoveItem({project.url("dest")}, project.url("out")));  // not into a link
  EXPECT_TRUE(w.moveItem({project.url("dest")}, project.url("out")).isEmpty());
  EXPECT_EQ(w.moveItem({project.url("out")}, project.url("dest")), QList<QUrl>{project.url("dest/out")});
  // The moved item still points outside, so the link itself went to dest and not the content
  // behind it.
  EXPECT_EQ(QFileInfo(project.path("dest/out")).symLinkTarget(), outside.path());
  EXPECT_EQ(w.duplicateItem(project.url("dest/out")), project.url("dest/out copy"));
  EXPECT_TRUE(QFileInfo(project.path("dest/out copy")).isSymLink());
  // The node is built by hand because node() asks isDir(), which follows the link and would call
  // it a folder.
  w.renameItem(FileNode(project.url("dest/out copy"), false), "renamed");
  EXPECT_EQ(QFileInfo(project.path("dest/renamed")).symLinkTarget(), outside.path());
  w.trashItem({project.url("dest/out"), project.url("dest/renamed")}, nullptr);
  EXPECT_FALSE(project.exists("dest/out"));
  EXPECT_FALSE(project.exists("dest/renamed"));
  // Both links are in the trash by now, and the file behind them is still there.
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.rnl")));
  // Nothing is reached through a link.
  ASSERT_TRUE(QFile::link(outside.path(), project.path("again")));
  // The path passes through the link to a file outside. Both the rename and the trashing below
  // have to leave that file alone.
  w.renameItem(FileNode(project.url("again/keep.rnl"), false), "gone.rnl");
  w.trashItem({project.url("again/keep.rnl")}, nullptr);
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.rnl")));
}

// A single name can hold 255 bytes on the usual Linux file systems. 251 letters and ".rnl" just
// fit, while 252 make 256 and the rename fails.
TEST(WorkspaceFileOps, LongNamesAndLineFeedsEndInARenameOrItsFailureLine) {
  Project project;
  project.write(QStringLiteral("a.rnl"), "a");
  Workspace& w = project.open();
  const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".rnl");  // 255 bytes
  EXPECT_EQ(w.renameItem(*project.node(QStringLiteral("a.rnl")), longest), project.url(longest));
  testing::internal::CaptureStderr();
  // A failed rename returns an empty optional, whereas a successful one returns the new URL.
  EXPECT_FALSE(w.renameItem(*project.node(longest), QString(252, QLatin1Char('n')) + QStringLiteral(".rnl")));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("Vorel: rename failed: ", 0), 0u) << log;
  EXPECT_TRUE(project.exists(longest));
  // A line feed inside a name is kept; only white space at the ends is cut.
  EXPECT_EQ(w.renameItem(*project.node(longest), QStringLiteral("two\nlines.rnl")), project.url(QStringLiteral("two\nlines.rnl")));
}

// The second argument is the text of the new file. Names are Untitled, Untitled 2, Untitled 3, and
// each call looks for the first free one.
TEST(WorkspaceFileOps, NewFilesTakeTheFirstFreeUntitledName) {
  Project project;
  project.folder(QStringLiteral("ch"));
  Workspace& w = project.open();
  EXPECT_EQ(w.createFile(project.url(QStringLiteral("ch")), QString()), project.url(QStringLiteral("ch/Untitled.rnl")));
  EXPECT_EQ(w.createFile(project.url(QStringLiteral("ch")), QString::fromUtf8("é")), project.url(QStringLiteral("ch/Untitled 2.rnl")));
  // The text is written as UTF-8, so the one character gives two bytes, with nothing before or
  // after them.
  EXPECT_EQ(project.read(QStringLiteral("ch/Untitled 2.rnl")), "\xC3\xA9");
  // Frees the first name behind the workspace's back. The next call takes it again, and the one
  // after that skips 2, which still exists, and gets 3.
  QFile::remove(project.path(QStringLiteral("ch/Untitled.rnl")));
  EXPECT_EQ(w.createFile(project.url(QStringLiteral("ch")), QString()), project.url(QStringLiteral("ch/Untitled.rnl")));
  EXPECT_EQ(w.createFile(project.url(QStringLiteral("ch")), QString()), project.url(QStringLiteral("ch/Untitled 3.rnl")));
  // Four files were created. The removal made directly on disk adds nothing to the count.
  EXPECT_EQ(w.fileStructureRevision(), 4);
  // Not outside the project, and not into a folder that is not there.
  QTemporaryDir outside;
  EXPECT_FALSE(w.createFile(QUrl::fromLocalFile(outside.path()), QString()));
  EXPECT_FALSE(w.createFile(project.url(QStringLiteral("gone")), QString()));
  EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

// An item may come from outside the project, but a folder may not end up below itself, not even
// when the target path looks unrelated.
TEST(WorkspaceFileOps, ItemsFromOutsideAreMovedInButNoFolderGoesIntoItselfThroughALink) {
  Project project;
  project.folder(QStringLiteral("book/part"));
  project.folder(QStringLiteral("dest"));
  // dest/shortcut leads to book, so book/part has a second path whose text does not start with
  // book.
  ASSERT_TRUE(QFile::link(project.path(QStringLiteral("book")), project.path(QStringLiteral("dest/shortcut"))));
  Workspace& w = project.open();
  QTemporaryDir outside;
  QFile(outside.filePath("dropped.rnl")).open(QIODevice::WriteOnly);
  const QUrl dropped = QUrl::fromLocalFile(outside.filePath("dropped.rnl"));
  EXPECT_EQ(w.moveItem({dropped}, project.url(QStringLiteral("dest"))), QList<QUrl>{project.url(QStringLiteral("dest/dropped.rnl"))});
  // The file was moved and not copied, so it is gone from its old place. That also makes `dropped`
  // a missing item for the next check.
  EXPECT_FALSE(QFile::exists(outside.filePath("dropped.rnl")));
  // Missing items and other schemes are skipped.
  EXPECT_TRUE(w.moveItem({dropped, QUrl(QStringLiteral("https://example.com/a.rnl"))}, project.url(QStringLiteral("dest"))).isEmpty());
  // book/part reached as dest/shortcut/part: the folder would go into itself.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(w.moveItem({project.url(QStringLiteral("book"))}, project.url(QStringLiteral("book/part"))).isEmpty());
  EXPECT_TRUE(w.moveItem({project.url(QStringLiteral("book"))}, project.url(QStringLiteral("dest/shortcut/part"))).isEmpty());
  // Both moves are refused, but together they write just one line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vorel: failed to move book: a folder cannot go into itself\n");
  EXPECT_TRUE(project.exists(QStringLiteral("book/part")));
}

}  // namespace workspace_file_ops_test
