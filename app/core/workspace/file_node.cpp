#include "core/workspace/file_node.h"

#include <QCollator>
#include <QLocale>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <vector>

FileNode::FileNode(const QUrl& url, bool isDirectory) : url(url), isDirectory(isDirectory) {
  if (isDirectory) children.emplace();
}

QList<std::shared_ptr<FileNode>> FileNode::loadChildren() const {
  if (!isDirectory) return {};
  struct Entry {
    std::shared_ptr<FileNode> node;
    QCollatorSortKey key;
  };
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The C locale's collator compares code units and ignores the case setting: fold first.
  const bool foldFirst = collator.locale().language() == QLocale::C;
  std::vector<Entry> entries;
  // Hidden entries are skipped by name below, so listing asks for all of them.
  QDirIterator it(url.toLocalFile(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    const QString name = info.fileName();
    if (name.startsWith(QLatin1Char('.'))) continue;
    const bool folder = !info.isSymLink() && info.isDir();
    // A sort key per entry makes the sort compare bytes, not run the collator n log n times.
    entries.push_back(Entry{std::make_shared<FileNode>(QUrl::fromLocalFile(info.filePath()), folder),
                            collator.sortKey(foldFirst ? name.toCaseFolded() : name)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.node->isDirectory != b.node->isDirectory) return a.node->isDirectory;
    return a.key.compare(b.key) < 0;
  });
  QList<std::shared_ptr<FileNode>> nodes;
  nodes.reserve(qsizetype(entries.size()));
  for (Entry& entry : entries) nodes.append(std::move(entry.node));
  return nodes;
}

void FileNode::reload() {
  if (!isDirectory || !didLoad) return;
  QHash<QUrl, std::shared_ptr<FileNode>> old;
  old.reserve(children->size());
  for (const auto& child : *children) old.insert(child->url, child);
  QList<std::shared_ptr<FileNode>> result = loadChildren();
  for (auto& node : result) {
    auto found = old.constFind(node->url);
    if (found == old.cend() || (*found)->isDirectory != node->isDirectory) continue;
    (*found)->reload();
    node = *found;
  }
  children = std::move(result);
}
