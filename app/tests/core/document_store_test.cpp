/*
 * Runs the document store against real files in temporary folders: opening, editing, saving,
 * following outside changes, moving and trimming. A document carries its text, a diskSnapshot of
 * the text last matched with the file, and a dirty flag that the store mirrors in a set of URLs.
 * Most checks change the text or the file and then look at how these agree. Asking again for an
 * open URL gives the same shared object, so the tests keep their pointers across saves, reconciles
 * and moves.
 */
#include "core/workspace/document_store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/workspace/open_document.h"
#include "temp_folder.h"

namespace document_store_test {

using Folder = vorel_test::TempFolder;

// Types into a document as the editor would, one undo step.
void edit(OpenDocument& document, qint64 at, const QString& text) {
  document.undoManager().beginUndoGrouping();
  // The range has length 0, so the text is inserted and nothing is replaced: at 1, "b" turns "a"
  // into "ab".
  document.replaceCharacters({at, 0}, text);
  document.undoManager().endUndoGrouping();
}

TEST(DocumentStore, InvalidUtf8OpensNothingUntilTheFileIsFixed) {
  Folder folder;
  // The byte c3 opens a two-byte sequence, but "(" cannot continue it, so the file is not valid
  // UTF-8.
  const QUrl url = folder.write(QStringLiteral("main.rnl"), QByteArray("caf\xc3(", 5));
  DocumentStore store;
  EXPECT_EQ(store.document(url), nullptr);
  EXPECT_TRUE(store.documents().isEmpty());
  folder.write(QStringLiteral("main.rnl"), "caf\xc3\xa9");
  // The earlier failure must not be remembered, or the repaired file would stay closed.
  auto document = store.document(url);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->nativeText(), QString::fromUtf8("café"));
  EXPECT_EQ(document->diskSnapshot, document->nativeText());
  EXPECT_TRUE(document->diskModificationDate);
  EXPECT_EQ(store.document(url), document);
  EXPECT_EQ(store.document(folder.url(QStringLiteral("missing.rnl"))), nullptr);
}

TEST(DocumentStore, TheDirtySetReportsOnlyRealChanges) {
  Folder folder;
  const QUrl url = folder.write(QStringLiteral("a.rnl"), "a");
  DocumentStore store;
  std::vector<QSet<QUrl>> reports;
  store.onDirtyURLsChanged = [&](const QSet<QUrl>& urls) { reports.push_back(urls); };
  auto document = store.document(url);
  edit(*document, 1, QStringLiteral("b"));
  edit(*document, 2, QStringLiteral("c"));
  // The first edit makes the URL dirty and is reported; the second leaves the set as it was and is
  // not.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], QSet<QUrl>{url});
  // Clearing a URL that was never dirty changes nothing either.
  store.setDirty(false, folder.url(QStringLiteral("other.rnl")));
  EXPECT_EQ(reports.size(), 1u);

  // Saving writes UTF-8 without a byte-order mark and reports the clean set.
  EXPECT_TRUE(store.save(*document));
  EXPECT_EQ(folder.read(QStringLiteral("a.rnl")), "abc");
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_TRUE(store.dirtyURLs().isEmpty());
  EXPECT_FALSE(document->isDirty);
  EXPECT_EQ(document->diskSnapshot, QStringLiteral("abc"));

  // Undoing back to the saved text is clean once the workspace asks.
  store.activeDocument = document;
  edit(*document, 0, QStringLiteral("x"));
  document->undoManager().undo();
  // Undo alone does not compare the text with diskSnapshot. That happens in
  // refreshActiveDirtyState(), which works on activeDocument, so that has to be set first.
  EXPECT_TRUE(document->isDirty);
  store.refreshActiveDirtyState();
  EXPECT_FALSE(document->isDirty);
  EXPECT_TRUE(store.dirtyURLs().isEmpty());
}

TEST(DocumentStore, AFailedWriteIsLoggedAndStaysDirty) {
  Folder folder;
  const QUrl url = folder.write(QStringLiteral("a.rnl"), "a");
  DocumentStore store;
  auto document = store.document(url);
  edit(*document, 1, QStringLiteral("b"));
  // A folder in the file's place fails the write even for root.
  ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("a.rnl"))));
  ASSERT_TRUE(QDir().mkdir(folder.path(QStringLiteral("a.rnl"))));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.save(*document));
  EXPECT_FALSE(store.saveAllDirty());
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string expected = "Vorel: failed to save " + folder.path(QStringLiteral("a.rnl")).toStdString() + ": ";
  EXPECT_EQ(log.rfind(expected, 0), 0u) << log;
  // One character more than the prefix could be just the line end, so this asks for an actual
  // reason after the colon.
  EXPECT_GT(log.size(), expected.size() + 1);
  EXPECT_TRUE(document->isDirty);
  EXPECT_EQ(store.dirtyURLs(), QSet<QUrl>{url});
  // If the snapshot moved to "ab" after a failed write, the document would pass for saved at the
  // next comparison.
  EXPECT_EQ(document->diskSnapshot, QStringLiteral("a"));

  // A dirty URL without a document fails the flush too.
  store.setDirty(true, folder.url(QStringLiteral("never-opened.rnl")));
  // With the folder gone a.rnl can be written again. The flush still reports failure because of
  // the other URL, yet "ab" reaches the disk, so one failure does not keep the rest from being
  // saved.
  ASSERT_TRUE(QDir(folder.path(QStringLiteral("a.rnl"))).removeRecursively());
  EXPECT_FALSE(store.saveAllDirty());
  EXPECT_EQ(folder.read(QStringLiteral("a.rnl")), "ab");
}

TEST(DocumentStore, ReconcilingFollowsTheDisk) {
  Folder folder;
  DocumentStore store;
  auto open = [&](const char* name, const QByteArray& bytes) { return store.document(folder.write(name, bytes)); };
  auto touched = open("touched.rnl", "same");
  auto changed = open("changed.rnl", "old");
  auto edited = open("edited.rnl", "base");
  auto caughtUp = open("caught-up.rnl", "one");
  auto deleted = open("deleted.rnl", "kept");
  edit(*edited, 4, QStringLiteral(" mine"));
  edit(*caughtUp, 3, QStringLiteral(" two"));
  const auto touchedDate = touched->diskModificationDate;

  // Each file now stands for one outcome: same text, changed only on disk, changed on both sides,
  // changed on both sides to the same text, and deleted.
  folder.write(QStringLiteral("touched.rnl"), "same");
  folder.write(QStringLiteral("changed.rnl"), "new");
  folder.write(QStringLiteral("edited.rnl"), "theirs");
  folder.write(QStringLiteral("caught-up.rnl"), "one two");
  QFile::remove(folder.path(QStringLiteral("deleted.rnl")));
  store.reconcileWithDisk(std::nullopt);

  EXPECT_EQ(store.dirtyURLs(), QSet<QUrl>{edited->url});
  // Equal contents update the date but do not touch the text, so no revision is added.
  EXPECT_EQ(touched->textRevision(), 0u);
  EXPECT_NE(touched->diskModificationDate, touchedDate);
  EXPECT_FALSE(touched->isDirty);

  EXPECT_EQ(changed->nativeText(), QStringLiteral("new"));
  EXPECT_FALSE(changed->isDirty);
  EXPECT_EQ(changed->diskSnapshot, QStringLiteral("new"));
  // The reload is an undoable step, so the text from before the outside change can be brought
  // back.
  changed->undoManager().undo();
  EXPECT_EQ(changed->nativeText(), QStringLiteral("old"));

  // "base mine" and "theirs" both differ from "base", so neither side wins: the user's text stays,
  // the conflict is flagged, and the snapshot keeps the common starting point.
  EXPECT_TRUE(edited->hasDiskConflict);
  EXPECT_EQ(edited->nativeText(), QStringLiteral("base mine"));
  EXPECT_EQ(edited->diskSnapshot, QStringLiteral("base"));
  EXPECT_TRUE(edited->isDirty);

  // The disk caught up with the typed text, so there is nothing left to save and no conflict.
  EXPECT_FALSE(caughtUp->isDirty);
  EXPECT_EQ(caughtUp->diskSnapshot, QStringLiteral("one two"));

  EXPECT_EQ(deleted->nativeText(), QStringLiteral("kept"));

  // The same change is not flagged again, and an excluded file is left alone.
  edited->hasDiskConflict = false;
  folder.write(QStringLiteral("changed.rnl"), "newer");
  store.reconcileWithDisk(changed->url);
  EXPECT_FALSE(edited->hasDiskConflict);
  // "old" comes from the undo above; "newer" would mean that the exclusion was ignored.
  EXPECT_EQ(changed->nativeText(), QStringLiteral("old"));
}

TEST(DocumentStore, RelocatingAFolderMovesOnlyWhatIsBelowIt) {
  Folder folder;
  DocumentStore store;
  auto x = store.document(folder.write(QStringLiteral("a/x.rnl"), "x"));
  auto y = store.document(folder.write(QStringLiteral("a/sub/y.rnl"), "y"));
  // The name ab begins with a, so a plain comparison of path prefixes would wrongly move this file
  // along with the folder.
  auto z = store.document(folder.write(QStringLiteral("ab/z.rnl"), "z"));
  edit(*y, 0, QStringLiteral("!"));
  edit(*z, 0, QStringLiteral("!"));
  int reports = 0;
  store.onDirtyURLsChanged = [&](const QSet<QUrl>&) { ++reports; };

  auto mapping = store.relocate(folder.url(QStringLiteral("a")), folder.url(QStringLiteral("b")), true);
  EXPECT_EQ(x->url, folder.url(QStringLiteral("b/x.rnl")));
  EXPECT_EQ(y->url, folder.url(QStringLiteral("b/sub/y.rnl")));
  EXPECT_EQ(z->url, folder.url(QStringLiteral("ab/z.rnl")));
  EXPECT_EQ(store.existingDocument(y->url), y);
  EXPECT_EQ(store.existingDocument(folder.url(QStringLiteral("a/x.rnl"))), nullptr);
  // The dirty entry for y moves to its new URL and z keeps its own, all in a single report.
  EXPECT_EQ(store.dirtyURLs(), (QSet<QUrl>{y->url, z->url}));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(mapping(folder.url(QStringLiteral("a"))), folder.url(QStringLiteral("b")));
  EXPECT_EQ(mapping(folder.url(QStringLiteral("ab/z.rnl"))), std::nullopt);

  // A file's move maps only the file itself.
  auto fileMapping = store.relocate(x->url, folder.url(QStringLiteral("b/w.rnl")), false);
  EXPECT_EQ(x->url, folder.url(QStringLiteral("b/w.rnl")));
  EXPECT_EQ(fileMapping(folder.url(QStringLiteral("b/w.rnl/q"))), std::nullopt);
  // x was clean, so moving it leaves the dirty set alone and nothing is reported.
  EXPECT_EQ(reports, 1);
}

TEST(DocumentStore, TrimmingDropsTheOldestParkedLayoutsOutsideTheTabs) {
  Folder folder;
  DocumentStore store;
  std::vector<std::shared_ptr<OpenDocument>> parked;
  for (int i = 0; i < 10; ++i) {
    auto document = store.document(folder.write(QStringLiteral("f%1.rnl").arg(i), "x"));
    document->setParkedLayout(EditorLayoutCache{});
    parked.push_back(document);
  }
  QSet<QUrl> tabs;
  for (int i = 0; i < 3; ++i) {
    auto tab = store.document(folder.write(QStringLiteral("tab%1.rnl").arg(i), "t"));
    tab->setParkedLayout(EditorLayoutCache{});
    tabs.insert(tab->url);
  }
  testing::internal::CaptureStdout();
  store.trimParkedLayouts(tabs, 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the cache log switch is off
  // The three tabs do not count towards the limit: of the ten others the newest 8 stay, so f0 and
  // f1 lose their layouts. Counting all 13 would have dropped five.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bool(parked[i]->parkedLayout()), i >= 2) << i;
  for (const QUrl& url : tabs) EXPECT_TRUE(store.existingDocument(url)->parkedLayout());
}

TEST(DocumentStore, TextsAndSetTextGoThroughTheDocuments) {
  Folder folder;
  DocumentStore store;
  const QUrl url = folder.write(QStringLiteral("a.rnl"), "a");
  // text() does not open a file, although this one exists on disk; setText() below does.
  EXPECT_EQ(store.text(url), std::nullopt);
  store.setText(QStringLiteral("b"), url);
  EXPECT_EQ(store.text(url), QStringLiteral("b"));
  EXPECT_EQ(store.dirtyURLs(), QSet<QUrl>{url});
  // Setting the text back to what is on disk makes the URL clean again without a save.
  store.setText(QStringLiteral("a"), url);
  EXPECT_TRUE(store.dirtyURLs().isEmpty());
  EXPECT_EQ(store.textsByURL(), (QHash<QUrl, QString>{{url, QStringLiteral("a")}}));

  store.activeDocument = store.existingDocument(url);
  store.updateActiveText(QStringLiteral("a"));  // equal, still marked dirty
  EXPECT_TRUE(store.activeDocument->isDirty);
  EXPECT_EQ(store.dirtyURLs(), QSet<QUrl>{url});
  // Three assignments leave only two undo steps.
  EXPECT_EQ(store.activeDocument->undoManager().undoCount(), 2);
}

TEST(DocumentStore, OversizedFilesAndLinksOutOfTheProjectDoNotOpen) {
  Folder project, outside;
  // The temporary folder may itself be reached through a link. A resolved root can be compared
  // with resolved link targets.
  const QString root = QFileInfo(project.dir.path()).canonicalFilePath();
  DocumentStore store(root);
  {
    QFile big(project.path(QStringLiteral("big.rnl")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(big.resize(DocumentStore::maximumTextFileSize + 1));  // sparse, cheap
  }
  EXPECT_EQ(store.document(project.url(QStringLiteral("big.rnl"))), nullptr);

  outside.write(QStringLiteral("secret.rnl"), "secret");
  ASSERT_TRUE(QFile::link(outside.path(QStringLiteral("secret.rnl")), project.path(QStringLiteral("link.rnl"))));
  EXPECT_EQ(store.document(project.url(QStringLiteral("link.rnl"))), nullptr);
  project.write(QStringLiteral("inside.rnl"), "in");
  ASSERT_TRUE(QFile::link(project.path(QStringLiteral("inside.rnl")), project.path(QStringLiteral("alias.rnl"))));
  // Links are not refused as such; what counts is whether the target lies inside the project.
  EXPECT_NE(store.document(project.url(QStringLiteral("alias.rnl"))), nullptr);
  EXPECT_TRUE(store.document(project.url(QStringLiteral("inside.rnl"))));
}

}  // namespace document_store_test
