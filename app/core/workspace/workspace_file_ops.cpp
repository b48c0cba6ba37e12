// The workspace's operations on the project folder: moves, new folders, groups, duplicates,
// renames and the Trash with its undo. All on the main thread, blocking it for the disk calls.
#include "core/workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSaveFile>

#include "core/workspace/file_ops.h"
#include "core/workspace/system_log.h"
#include "core/workspace/undo_manager.h"

namespace {

// Cleaning drops a trailing slash and folds "." and ".." by text alone, so "/p/a/" becomes "/p/a"
// and lastComponent gives "a" rather than an empty name. Links stay unresolved, which lets a link
// be handled as an item of its own.
QString itemPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

QString parentPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // An item directly under the root has its only slash at index 0, so "/a" gives "/" instead of an
  // empty string.
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Without a slash the index is -1, so mid(0) returns the whole text.
QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The first of "name", "name 2", "name 3" … that nothing in `folder` has.
QString freeItemPath(const QString& folder, const QString& name) {
  const QString base = folder + QLatin1Char('/') + name;
  QString candidate = base;
  // The number goes after the whole name: with "Figures" and "Figures 2" taken, the result is
  // "Figures 3".
  for (int n = 2; FileOps::exists(candidate); ++n) candidate = base + QLatin1Char(' ') + QString::number(n);
  return candidate;
}

// "Untitled.rnl", else "Untitled 2.rnl", "Untitled 3.rnl" …: the first that nothing in `folder` has.
QString freeFileName(const QString& folder) {
  QString name = QStringLiteral("Untitled.rnl");
  for (int n = 2; FileOps::exists(folder + QLatin1Char('/') + name); ++n) name = QStringLiteral("Untitled %1.rnl").arg(n);
  return name;
}

// The drop test compares paths without their leading and trailing slashes.
QString normalDropPath(const QUrl& url) {
  // cleanPath keeps the slash of the root itself, so the root becomes an empty string here.
  // canMoveItem puts a leading slash back before it asks the disk.
  QString path = QDir::cleanPath(url.toLocalFile());
  qsizetype start = 0, end = path.size();
  while (start < end && path[start] == QLatin1Char('/')) ++start;
  while (end > start && path[end - 1] == QLatin1Char('/')) --end;
  return path.mid(start, end - start);
}

QString canonicalProjectPath(const QUrl& root) {
  // canonicalFilePath is empty for a path that does not exist; the cleaned path then stands in, so
  // that later prefix tests never run against an empty root.
  const QString canonical = QFileInfo(root.toLocalFile()).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(root.toLocalFile()) : canonical;
}

// An item's own folder must lie in the project, so no operation reaches out through a link; the
// item itself may be a link, which is then handled as one. Made once per operation: items of one
// folder share one look-up.
class ProjectBounds {
public:
  explicit ProjectBounds(const QUrl& root) : rootPath_(QDir::cleanPath(root.toLocalFile())), canonical_(canonicalProjectPath(root)) {}

  // The folder that holds the item is resolved, not the item. With the project at /w/p and
  // /w/p/out linking to /x, the item /w/p/out is inside because its parent is /w/p, while
  // /w/p/out/a is not, because its parent resolves to /x.
  bool contains(const QUrl& item) {
    const QString path = itemPath(item);
    // The project folder is not an item of itself, so no caller can trash or duplicate it. A
    // caller that accepts it as a destination asks isRoot as well.
    if (path == rootPath_) return false;
    const QString parent = parentPath(path);
    auto found = parents_.constFind(parent);
    if (found != parents_.cend()) return *found;
    const QString folder = QFileInfo(parent).canonicalFilePath();
    // The added slash keeps a sibling out: /w/p2 starts with /w/p but not with /w/p/. A parent
    // that does not resolve counts as outside.
    const bool inside = !folder.isEmpty() && (folder == canonical_ || folder.startsWith(canonical_ + QLatin1Char('/')));
    parents_.insert(parent, inside);
    return inside;
  }
  bool isRoot(const QString& path) const { return path == rootPath_; }
  // Whether the path names something under the project folder, before any link is resolved.
  bool namesInside(const QString& path) const { return path.startsWith(rootPath_ + QLatin1Char('/')); }
  const QString& canonicalRoot() const { return canonical_; }

private:
  // The root as written, for comparison with item paths whose links are unresolved; canonical_ is
  // compared only with resolved folders. Mixing the two would fail when the project itself is
  // opened through a link.
  QString rootPath_;
  QString canonical_;
  // Answers of contains(), keyed by the parent's unresolved path.
  QHash<QString, bool> parents_;
};

}  // namespace

// The tree is reloaded before the signal and the new revision go out, so whoever reacts to them
// reads the new tree.
void Workspace::refreshTree() {
  root_->reload();
  Q_EMIT rootChanged();
  setFileStructureRevision(fileStructureRevision_ + 1);
}

// Items are handled one by one: one that cannot move is skipped and the rest go on. The result
// lists the new URLs of those that moved, so it can be shorter than the input.
QList<QUrl> Workspace::moveItem(const QList<QUrl>& items, const QUrl& folder) {
  QList<QUrl> moved;
  const QString destination = itemPath(folder);
  // Into a real folder of the project only, never through a link.
  if (!FileOps::isFolder(destination)) return moved;
  ProjectBounds bounds(rootURL);
  if (!bounds.isRoot(destination) && !bounds.contains(folder)) return moved;
  // Where the destination really is: a folder must not go into itself through a link either.
  const QString realDestination = QFileInfo(destination).canonicalFilePath();
  for (const QUrl& item : items) {
    const QString path = itemPath(item);
    const QString target = destination + QLatin1Char('/') + lastComponent(path);
    // Skipped are an item already in the folder, the folder itself, a folder dropped below itself
    // and a name already taken. For /p/a the test is against "/p/a/", so /p/a/b is refused as a
    // destination and /p/ab is not.
    if (parentPath(path) == destination || path == destination || destination.startsWith(path + QLatin1Char('/')) ||
        FileOps::exists(target))
      continue;
    // An item named under the project must also pass the link check. One from elsewhere may be
    // brought in, provided it is a local file that exists.
    if (bounds.namesInside(path) ? !bounds.contains(item) : (!item.isLocalFile() || !FileOps::exists(path))) continue;
    // The text comparison above misses a folder reached by two routes. If /w/p/l/a and the
    // destination /w/p/a/b both lead into the same real folder a, only the resolved paths show it.
    const QString realItem = QFileInfo(path).canonicalFilePath();
    if (FileOps::isFolder(path) && !realItem.isEmpty() &&
        (realDestination == realItem || realDestination.startsWith(realItem + QLatin1Char('/')))) {
      logSystemLine(QStringLiteral("failed to move ") + lastComponent(path) + QStringLiteral(": a folder cannot go into itself"));
      continue;
    }
    // The kind is read before the move, because nothing is left at the old path afterwards.
    const bool isDirectory = FileOps::isFolder(path);
    if (std::optional<QString> error = fileOps->move(path, target)) {
      logSystemLine(QStringLiteral("failed to move ") + lastComponent(path) + QStringLiteral(": ") + *error);
      continue;
    }
    const QUrl targetURL = QUrl::fromLocalFile(target);
    // Open documents and tabs follow each item at once, while the tree is reloaded a single time
    // after the loop.
    didMoveItem(item, targetURL, isDirectory);
    moved.append(targetURL);
  }
  if (!moved.isEmpty()) refreshTree();
  return moved;
}

// Answers whether at least one item could move, since moveItem skips the others. It looks at names
// and existence only, not at links or project bounds, so a yes may still end with nothing moved.
bool Workspace::canMoveItem(const QList<QUrl>& items, const QUrl& folder) const {
  const QString destination = normalDropPath(folder);
  if (!FileOps::isFolder(QLatin1Char('/') + destination)) return false;
  for (const QUrl& item : items) {
    const QString path = normalDropPath(item);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For an item directly under the root, "/a" is "a" here and its parent is empty, which equals
    // the normalized root, so a drop back onto the root is recognized as no move.
    const QString parent = slash < 0 ? QString() : path.left(slash);
    if (parent == destination || path == destination || destination.startsWith(path + QLatin1Char('/'))) continue;
    if (FileOps::exists(QLatin1Char('/') + destination + QLatin1Char('/') + path.mid(slash + 1))) continue;
    return true;
  }
  return false;
}

// The folder may come out with a number after its name, so callers should use the returned URL
// rather than build one from the name they gave.
std::optional<QUrl> Workspace::createFolder(const QUrl& parent, const QString& name) {
  const QString path = freeItemPath(itemPath(parent), name);
  if (std::optional<QString> error = fileOps->makeFolder(path)) {
    logSystemLine(QStringLiteral("failed to create folder ") + path + QStringLiteral(": ") + *error);
    return std::nullopt;
  }
  refreshTree();
  return QUrl::fromLocalFile(path);
}

std::optional<QUrl> Workspace::createFile(const QUrl& folder, const QString& content) {
  const QString parent = itemPath(folder);
  ProjectBounds bounds(rootURL);
  // The destination must exist as a folder and be the project root or pass the bounds check; this
  // refusal is silent, unlike a failed write.
  if (!FileOps::isFolder(parent) || (!bounds.isRoot(parent) && !bounds.contains(folder))) return std::nullopt;
  const QString path = parent + QLatin1Char('/') + freeFileName(parent);
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // no half-written file under the new name.
  QSaveFile file(path);
  // The steps run in order and stop at the first failure, so errorString describes that step. An
  // empty content writes 0 bytes, which is not below zero and still makes a file.
  if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit()) {
    logSystemLine(QStringLiteral("failed to create file ") + path + QStringLiteral(": ") + file.errorString());
    return std::nullopt;
  }
  refreshTree();
  return QUrl::fromLocalFile(path);
}

// The new folder is placed beside the first item, and items from other folders are gathered into
// it too. Its URL is returned even when some items stayed where they were.
std::optional<QUrl> Workspace::groupIntoFolder(const QList<QUrl>& items, const QString& name) {
  if (items.isEmpty()) return std::nullopt;
  const QString folder = freeItemPath(parentPath(itemPath(items.front())), name);
  if (std::optional<QString> error = fileOps->makeFolder(folder)) {
    logSystemLine(QStringLiteral("failed to create group folder: ") + *error);
    return std::nullopt;
  }
  ProjectBounds bounds(rootURL);
  for (const QUrl& item : items) {
    const QString path = itemPath(item);
    if (!bounds.contains(item)) continue;
    // This has to come before the move, for didMoveItem needs to know whether paths below the item
    // changed as well.
    const bool isDirectory = FileOps::isFolder(path);
    const QString target = folder + QLatin1Char('/') + lastComponent(path);
    if (std::optional<QString> error = fileOps->move(path, target)) {
      logSystemLine(QStringLiteral("failed to move ") + lastComponent(path) + QStringLiteral(" into group: ") + *error);
      continue;
    }
    didMoveItem(item, QUrl::fromLocalFile(target), isDirectory);
  }
  refreshTree();
  return QUrl::fromLocalFile(folder);
}

std::optional<QUrl> Workspace::duplicateItem(const QUrl& item) {
  const QString path = itemPath(item);
  if (!ProjectBounds(rootURL).contains(item)) return std::nullopt;
  const QString parent = parentPath(path);
  const QString name = lastComponent(path);
  QString base = name, extension;
  // A leading dot starts a name, not an extension (".latexmkrc" has none).
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The dot must be neither first nor last, and folders keep their name whole. "a.tar.gz" splits
  // into "a.tar" and ".gz" and is copied as "a.tar copy.gz"; a folder "v1.2" becomes "v1.2 copy".
  if (!FileOps::isFolder(path) && dot > 0 && dot + 1 < name.size()) {
    base = name.left(dot);
    extension = name.mid(dot);
  }
  QString target = parent + QLatin1Char('/') + base + QStringLiteral(" copy") + extension;
  // The first copy has no number, the next ones count from 2: "notes copy.rnl", then "notes copy
  // 2.rnl".
  for (int n = 2; FileOps::exists(target); ++n)
    target = parent + QLatin1Char('/') + base + QStringLiteral(" copy ") + QString::number(n) + extension;
  if (std::optional<QString> error = fileOps->copy(path, target)) {
    logSystemLine(QStringLiteral("failed to duplicate ") + path + QStringLiteral(": ") + *error);
    return std::nullopt;
  }
  refreshTree();
  return QUrl::fromLocalFile(target);
}

// Also serves as the redo of undoTrash. Each run records new Trash locations and registers its own
// undo, so undo and redo can alternate.
void Workspace::trashItem(const QList<QUrl>& items, UndoManager* undoManager) {
  QList<TrashRecord> records;
  ProjectBounds bounds(rootURL);
  for (const QUrl& item : items) {
    const QString path = itemPath(item);
    if (!bounds.contains(item)) continue;
    FileOps::Trashed trashed = fileOps->trash(path);
    if (trashed.error) {
      logSystemLine(QStringLiteral("failed to trash ") + path + QStringLiteral(": ") + *trashed.error);
      continue;
    }
    // A record pairs the old URL with the place in the Trash; without that place there is nothing
    // to restore from.
    if (!trashed.location.isEmpty()) records.append(TrashRecord{item, trashed.location});
  }
  if (records.isEmpty()) return;
  QList<QUrl> former;
  former.reserve(records.size());
  for (const TrashRecord& record : std::as_const(records)) former.append(record.former);
  if (!lockedFileURL_.isEmpty()) {
    const QString locked = lockedFileURL_.path();
    for (const QUrl& url : std::as_const(former))
      if (url == lockedFileURL_ || locked.startsWith(url.path() + QLatin1Char('/'))) {
        // The lock is released when the locked file or a folder above it went, and before the tabs
        // are handled. One match is enough.
        setLockedFileURL(QUrl());
        break;
      }
  }
  handleRemovedItems(former);
  refreshTree();
  registerTrashUndo(records, undoManager);
}

void Workspace::handleRemovedItems(const QList<QUrl>& removed) {
  QSet<QString> paths;
  paths.reserve(removed.size());
  for (const QUrl& url : removed) paths.insert(url.path());
  // A URL is removed with itself or with any folder above it: one look-up per level.
  auto contained = [&paths](const QUrl& url) {
    // For /p/a/b.rnl the set is asked for /p/a/b.rnl, /p/a and /p, then the walk ends. The cost
    // depends on the depth of the path, not on how many items were removed.
    QString path = url.path();
    for (;;) {
      if (paths.contains(path)) return true;
      const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
      if (slash <= 0) return false;
      path.truncate(slash);
    }
  };
  // The loop runs over a copy, because closeTab and setTabs change tabs_ while it is under way.
  const QList<EditorTab> before = tabs_;
  for (const EditorTab& tab : before) {
    if (tab.url.isEmpty() || !contained(tab.url)) continue;
    // Nothing may write the text back where the file was.
    store.setDirty(false, tab.url);
    if (tab.url == selectedFileURL_) setIsDirty(false);
    // The last tab is emptied instead of closed, so the window keeps one tab. At that point it is
    // the only entry, hence index 0 below.
    if (tabs_.size() > 1) {
      closeTab(tab.id);
      continue;
    }
    QList<EditorTab> next = tabs_;
    next[0].url = QUrl();
    setTabs(next);
    switchContent(QUrl());
    scheduleSessionSave();
  }
}

void Workspace::registerTrashUndo(const QList<TrashRecord>& records, UndoManager* undoManager) {
  if (!undoManager) return;
  // The undo entry may outlive the workspace; the guarded pointer then turns it into a no-op. The
  // records are captured by value, as the caller's list is gone by then.
  QPointer<Workspace> self(this);
  undoManager->registerUndo(this, [self, records, undoManager] {
    if (self) self->undoTrash(records, undoManager);
  });
  undoManager->setActionName(records.size() == 1
                                 ? QCoreApplication::translate("Workspace", "Delete %1").arg(records.front().former.fileName())
                                 : QCoreApplication::translate("Workspace", "Delete %n Items", nullptr, int(records.size())));
}

// Moves the items back and registers the opposite step. The redo carries only the former URLs,
// because the Trash locations in the records are used up once the items are restored.
void Workspace::undoTrash(const QList<TrashRecord>& records, UndoManager* undoManager) {
  QList<QUrl> former;
  former.reserve(records.size());
  for (const TrashRecord& record : records) {
    // A failed move back leaves the item in the Trash, silently.
    (void)fileOps->restore(record.location, itemPath(record.former));
    former.append(record.former);
  }
  refreshTree();
  if (!undoManager) return;
  QPointer<Workspace> self(this);
  undoManager->registerUndo(this, [self, former, undoManager] {
    if (self) self->trashItem(former, undoManager);
  });
}

// The name is checked in full before the disk is touched. An empty or unchanged name returns
// nothing without a log line, since there is nothing to report.
std::optional<QUrl> Workspace::renameItem(const FileNode& node, const QString& name) {
  const QString trimmed = name.trimmed();
  const QString path = itemPath(node.url);
  if (trimmed.isEmpty() || trimmed == lastComponent(path)) return std::nullopt;
  // A slash would turn the rename into a move to another folder, and "." and ".." already name
  // folders.
  if (trimmed.contains(QLatin1Char('/')) || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) {
    logSystemLine(QStringLiteral("rename failed: a name cannot be \"") + trimmed + QStringLiteral("\""));
    return std::nullopt;
  }
  // File calls that take C strings end the path at a NUL, so the item would get a shortened name.
  if (trimmed.contains(QChar(0))) {
    logSystemLine(QStringLiteral("rename failed: a name cannot hold a NUL character"));
    return std::nullopt;
  }
  // The file system's encoding would turn a lone surrogate into some other name.
  if (!trimmed.isValidUtf16()) {
    logSystemLine(QStringLiteral("rename failed: a name cannot hold an unpaired surrogate"));
    return std::nullopt;
  }
  if (!ProjectBounds(rootURL).contains(node.url)) return std::nullopt;
  const QString destination = parentPath(path) + QLatin1Char('/') + trimmed;
  if (FileOps::exists(destination)) {
    logSystemLine(QStringLiteral("rename skipped — ") + trimmed + QStringLiteral(" already exists"));
    return std::nullopt;
  }
  if (std::optional<QString> error = fileOps->move(path, destination)) {
    logSystemLine(QStringLiteral("rename failed: ") + *error);
    return std::nullopt;
  }
  const QUrl renamed = QUrl::fromLocalFile(destination);
  didMoveItem(node.url, renamed, node.isDirectory);
  refreshTree();
  return renamed;
}

void Workspace::didMoveItem(const QUrl& from, const QUrl& to, bool isDirectory) {
  // relocate runs first and yields the mapping that the caches, selection, lock and tabs then
  // share, so they agree on the new URLs. The mapping gives no value for a URL the move did not
  // touch.
  const DocumentStore::URLMapping mapping = store.relocate(from, to, isDirectory);
  viewerCache.pdf.remapURLs(mapping);
  viewerCache.bib.remapURLs(mapping);
  viewerCache.media.remapURLs(mapping);
  if (!selectedFileURL_.isEmpty())
    if (std::optional<QUrl> moved = mapping(selectedFileURL_)) setSelectedFileURL(*moved);
  if (!lockedFileURL_.isEmpty())
    if (std::optional<QUrl> moved = mapping(lockedFileURL_)) setLockedFileURL(*moved);
  // The tabs are changed in a copy and set once, so setTabs does not run for each tab of a moved
  // folder.
  QList<EditorTab> next = tabs_;
  bool changed = false;
  for (EditorTab& tab : next) {
    if (tab.url.isEmpty()) continue;
    if (std::optional<QUrl> moved = mapping(tab.url)) {
      tab.url = *moved;
      changed = true;
    }
  }
  if (changed) {
    setTabs(next);
    pinOpenTabs();
  }
  scheduleSessionSave();
}

// Walks depth first and appends in the order of the children; `into` is not cleared, so results of
// several calls can be collected in one list.
void Workspace::collectFileURLs(const FileNode& node, QList<QUrl>& into) {
  if (!node.isDirectory) {
    into.append(node.url);
    return;
  }
  // A folder whose child list is absent adds nothing; the disk is not read here.
  if (!node.children) return;
  for (const auto& child : *node.children) collectFileURLs(*child, into);
}
