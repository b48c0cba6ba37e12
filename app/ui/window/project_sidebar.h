// ProjectSidebar: the project window's file list until the navigator exists: a tree over the
// workspace's root, each folder listed when first expanded, a file activated (double click or
// Return) selected in the workspace. It rebuilds itself when the root changes, keeping the
// folders that were open. Main thread.
#pragma once

#include <QSet>
#include <QTreeWidget>
#include <QString>
#include <QUrl>
#include <memory>

class FileNode;
class Workspace;

class ProjectSidebar : public QTreeWidget {
  Q_OBJECT
public:
  explicit ProjectSidebar(Workspace& workspace, QWidget* parent = nullptr);

  // The row of `url`, when it is listed.
  QTreeWidgetItem* itemFor(const QUrl& url) const;

Q_SIGNALS:
  // A file was opened from its row; the window then hands the keyboard to its content.
  void fileOpened(const QUrl& url);

private:
  void rebuild();
  void addChildren(QTreeWidgetItem* parent, const FileNode& folder);
  void expand(QTreeWidgetItem* item);
  void activate(QTreeWidgetItem* item);
  std::shared_ptr<FileNode> nodeOf(QTreeWidgetItem* item) const;

  Workspace& workspace_;
  QSet<QUrl> expanded_;
};
