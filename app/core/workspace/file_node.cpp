#include "core/workspace/file_node.h"

#include <QCollator>
#include <QLocale>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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
  // readdir's entry types spare a lookup per entry, which in a folder of 100,000 entries costs
  // more than everything else together; only an entry of unknown type is asked about.
  const QString folder = url.toLocalFile();
  const QByteArray encoded = QFile::encodeName(folder);
  DIR* stream = ::opendir(encoded.constData());
  if (!stream) return {};
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  while (const dirent* entry = ::readdir(stream)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    const QString name = QFile::decodeName(entry->d_name);
    // A link counts as a file, so a folder it leads to is never listed through it.
    entries.push_back(Entry{std::make_shared<FileNode>(QUrl::fromLocalFile(prefix + name), type == DT_DIR),
                            collator.sortKey(foldFirst ? name.toCaseFolded() : name)});
  }
  ::closedir(stream);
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
