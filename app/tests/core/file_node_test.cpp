/*
 * Checks how FileNode lists a folder and refreshes that listing, using real files in temporary
 * folders. Each test builds a small tree on disk, loads it into nodes, and compares names, order
 * and node identity. Loading one level takes two steps, storing the result of loadChildren and
 * setting didLoad, and reload then works on what was loaded.
 */
#include "core/workspace/file_node.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace file_node_test {

// Creates an empty file, or empties an existing one. A failed ASSERT_TRUE returns from this helper
// only, so the calling test runs on.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The trailing slash marks folders, so one list comparison checks order and kind together.
QStringList names(const QList<std::shared_ptr<FileNode>>& nodes) {
  QStringList list;
  for (const auto& node : nodes) list.append(node->url.fileName() + (node->isDirectory ? QStringLiteral("/") : QString()));
  return list;
}

std::shared_ptr<FileNode> loadedRoot(const QTemporaryDir& dir) {
  auto root = std::make_shared<FileNode>(QUrl::fromLocalFile(dir.path()), true);
  root->children = root->loadChildren();
  root->didLoad = true;
  return root;
}

TEST(FileNode, FoldersComeFirstAndNamesIgnoreCaseAndHiddenEntriesNeverShow) {
  QTemporaryDir dir;
  for (const char* file : {"b.rnl", "A.rnl", ".vorel"}) touch(dir.filePath(QString::fromLatin1(file)));
  // By character code "Zeta" would sort before "docs", so this pair shows that case is ignored.
  for (const char* folder : {"docs", "Zeta", ".git"}) QDir(dir.path()).mkdir(QString::fromLatin1(folder));
  EXPECT_EQ(names(loadedRoot(dir)->children.value()),
            (QStringList{QStringLiteral("docs/"), QStringLiteral("Zeta/"), QStringLiteral("A.rnl"), QStringLiteral("b.rnl")}));
  EXPECT_TRUE(FileNode(QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.rnl"))), false).loadChildren().isEmpty());
  EXPECT_TRUE(FileNode(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone"))), true).loadChildren().isEmpty());
}

TEST(FileNode, ReloadKeepsSurvivingNodesAndReplacesChangedKinds) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("chapters"));
  touch(dir.filePath(QStringLiteral("chapters/one.rnl")));
  touch(dir.filePath(QStringLiteral("notes")));
  touch(dir.filePath(QStringLiteral("old.rnl")));
  auto root = loadedRoot(dir);
  auto chapters = root->children->at(0);
  // Loaded by hand so that the reload of the root has a loaded subfolder to refresh.
  chapters->children = chapters->loadChildren();
  chapters->didLoad = true;
  auto notes = root->children->at(1);
  ASSERT_FALSE(notes->isDirectory);

  // The name stays but the kind changes from file to folder, which must give a new node.
  QFile::remove(dir.filePath(QStringLiteral("notes")));
  QDir(dir.path()).mkdir(QStringLiteral("notes"));
  QFile::remove(dir.filePath(QStringLiteral("old.rnl")));
  touch(dir.filePath(QStringLiteral("new.rnl")));
  touch(dir.filePath(QStringLiteral("chapters/two.rnl")));
  root->reload();

  EXPECT_EQ(names(*root->children), (QStringList{QStringLiteral("chapters/"), QStringLiteral("notes/"), QStringLiteral("new.rnl")}));
  EXPECT_EQ(root->children->at(0), chapters);  // the same node, its children refreshed
  EXPECT_EQ(names(*chapters->children), (QStringList{QStringLiteral("one.rnl"), QStringLiteral("two.rnl")}));
  // The test still holds the old node, so its address cannot be reused and the comparison is
  // reliable.
  EXPECT_NE(root->children->at(1), notes);
  EXPECT_TRUE(root->children->at(1)->isDirectory);
  EXPECT_FALSE(root->children->at(1)->didLoad);
}

TEST(FileNode, ReloadingAFolderNeverExpandedDoesNothing) {
  QTemporaryDir dir;
  touch(dir.filePath(QStringLiteral("a.rnl")));
  // The folder does contain a file, so an empty list afterwards shows that reload did not read it.
  FileNode folder(QUrl::fromLocalFile(dir.path()), true);
  folder.reload();
  EXPECT_TRUE(folder.children->isEmpty());
  EXPECT_FALSE(folder.didLoad);
}

TEST(FileNode, ALinkToAFolderIsListedAsAFileAndNeverFollowed) {
  QTemporaryDir project, outside;
  touch(outside.filePath(QStringLiteral("secret.rnl")));
  ASSERT_TRUE(QFile::link(outside.path(), project.filePath(QStringLiteral("elsewhere"))));
  // The target does not exist, yet the link must still be listed.
  ASSERT_TRUE(QFile::link(project.filePath(QStringLiteral("nowhere")), project.filePath(QStringLiteral("broken"))));
  auto root = loadedRoot(project);
  EXPECT_EQ(names(*root->children), (QStringList{QStringLiteral("broken"), QStringLiteral("elsewhere")}));
  // Index 1 is "elsewhere"; its target holds a file, so following the link would give a non-empty
  // list.
  EXPECT_TRUE(root->children->at(1)->loadChildren().isEmpty());
}

}  // namespace file_node_test
