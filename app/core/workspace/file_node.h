// FileNode: one entry of a project's file tree. A folder lists its children lazily: it starts
// with none loaded, and whoever needs them sets `children` to loadChildren() and `didLoad`; after
// that only reload() changes them, keeping the nodes of entries still there. Entries whose names
// start with a period (the session file, ".git") are never listed. A symbolic link is listed as
// a file, so the tree never follows one, inside the project or out of it. Nodes are equal when
// their URLs are. Main thread only; listing is synchronous.
#pragma once

#include <QList>
#include <QUrl>
#include <memory>
#include <optional>

class FileNode {
public:
  FileNode(const QUrl& url, bool isDirectory);

  const QUrl url;
  const bool isDirectory;
  // A folder's children in display order (empty until loaded); none for a file.
  std::optional<QList<std::shared_ptr<FileNode>>> children;
  bool didLoad = false;

  // The folder's entries now, as new unloaded nodes: folders first, then by name in the locale's
  // case-insensitive order, listing order among equals. Empty for a file or an unreadable folder.
  QList<std::shared_ptr<FileNode>> loadChildren() const;
  // Refreshes the loaded part of the subtree; a folder never loaded does nothing.
  void reload();

  bool operator==(const FileNode& other) const { return url == other.url; }
};
