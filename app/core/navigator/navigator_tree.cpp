/*
 * Holds the file tree's interactive state: the selection, the open folders, the rename in progress
 * and the last click. Clicks and keys change that state, and rows() derives the visible list from
 * it by walking the open folders. Children are read from disk lazily, and findNode sees just what
 * has been loaded, so code that needs a deep node loads its ancestors from the outside in first.
 * Node lookups go by cleaned path, while the selection and the open folders are keyed by exact
 * URL.
 */
#include "core/navigator/navigator_tree.h"

#include <QDir>
#include <QHash>
#include <algorithm>

namespace {

// Lookups compare cleaned local paths, so "a/./b" and "a/b/" find the same node.
QString cleanPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

// Takes /p/a/x to /p/a. The slash has to go: removing the file name from /p/a/ gives /p/a/ again,
// and the walks up the tree would not advance.
QUrl parentURL(const QUrl& url) { return url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash); }

// Depth first through all loaded children, those of closed folders included. Null means no match
// among the loaded nodes; the item may still exist on disk.
std::shared_ptr<FileNode> findBelow(const std::shared_ptr<FileNode>& node, const QString& path) {
  if (cleanPath(node->url) == path) return node;
  if (!node->children) return nullptr;
  for (const auto& child : *node->children)
    if (auto found = findBelow(child, path)) return found;
  return nullptr;
}

std::optional<qsizetype> indexOf(const QList<FlatNode>& rows, const QUrl& url) {
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (rows[i].node->url == url) return i;
  return std::nullopt;
}

// Puts a folder directly before its children, one level deeper. A closed folder hides its
// descendants without removing them from `expanded`, so reopening it shows the inner folders as
// they were.
void appendFlattened(const QList<std::shared_ptr<FileNode>>& nodes, qint64 level, const QSet<QUrl>& expanded,
                     QList<FlatNode>& out) {
  for (const auto& node : nodes) {
    out.append(FlatNode{node, level});
    if (node->isDirectory && node->children && expanded.contains(node->url))
      appendFlattened(*node->children, level + 1, expanded, out);
  }
}

NavigatorTree::KeyResult handledKey(std::optional<qsizetype> scrollTo = std::nullopt) {
  NavigatorTree::KeyResult result;
  result.handled = true;
  result.scrollTo = scrollTo;
  return result;
}

}  // namespace

// The length of the name without its last extension: 4 for "main.rnl", 5 for "a.tar.gz". A leading
// dot does not start an extension, so ".config" gives its full 7, as does a name without a dot.
qsizetype renameStemLength(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? dot : name.size();
}

// The set and the list hold the same URLs: the set answers membership, the list keeps the order of
// insertion. A URL already present keeps its place.
void UrlSelection::insert(const QUrl& url) {
  if (m_members.contains(url)) return;
  m_members.insert(url);
  m_order.append(url);
}

void UrlSelection::remove(const QUrl& url) {
  if (!m_members.remove(url)) return;
  m_order.removeOne(url);
}

// The selection is cleared before the insert, so `url` must not refer into this selection's own
// list; pressEscape passes a copy for that reason.
void UrlSelection::setOnly(const QUrl& url) {
  clear();
  insert(url);
}

void UrlSelection::clear() {
  m_order.clear();
  m_members.clear();
}

// Rebuilds both containers in the old order. A URL that `map` declines stays as it is, and two
// that map to the same URL merge at the earlier place.
void UrlSelection::remap(const std::function<std::optional<QUrl>(const QUrl&)>& map) {
  QList<QUrl> before;
  before.swap(m_order);
  m_members.clear();
  for (const QUrl& url : std::as_const(before)) insert(map(url).value_or(url));
}

NavigatorTree::NavigatorTree(std::shared_ptr<FileNode> root, const QUrl& rootURL)
    : m_root(std::move(root)), m_rootURL(rootURL), m_rootPath(cleanPath(rootURL)) {}

// Reads a folder once; didLoad also keeps an empty folder from being read again at each opening.
void NavigatorTree::load(FileNode& folder) {
  if (!folder.isDirectory || folder.didLoad) return;
  folder.children = folder.loadChildren();
  folder.didLoad = true;
}

QList<FlatNode> NavigatorTree::flatten(const QList<std::shared_ptr<FileNode>>& nodes, qint64 level) const {
  QList<FlatNode> out;
  appendFlattened(nodes, level, expandedFolders, out);
  return out;
}

QList<FlatNode> NavigatorTree::rows() const {
  if (!m_root || !m_root->children) return {};
  return flatten(*m_root->children, 0);
}

// Neighbours count by visible position, whatever their level. With rows a, b, c and a, b drawn
// selected, `lower` holds a and `upper` holds b.
NavigatorTree::Joins NavigatorTree::selectionJoins(const QList<FlatNode>& rows, const UrlSelection& drawn) const {
  Joins joins;
  if (drawn.size() < 2) return joins;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QUrl& url = rows[i].node->url;
    if (!drawn.contains(url)) continue;
    if (i > 0 && drawn.contains(rows[i - 1].node->url)) joins.upper.insert(url);
    if (i + 1 < rows.size() && drawn.contains(rows[i + 1].node->url)) joins.lower.insert(url);
  }
  return joins;
}

std::shared_ptr<FileNode> NavigatorTree::findNode(const QUrl& url) const {
  if (!m_root) return nullptr;
  return findBelow(m_root, cleanPath(url));
}

// One walk serves all the URLs. The result lines up with `urls` by index, with null where nothing
// matched, and a URL given twice fills both places.
QList<std::shared_ptr<FileNode>> NavigatorTree::findNodes(const QList<QUrl>& urls) const {
  QList<std::shared_ptr<FileNode>> found(urls.size());
  if (!m_root || urls.isEmpty()) return found;
  QHash<QString, QList<qsizetype>> wanted;
  wanted.reserve(urls.size());
  for (qsizetype i = 0; i < urls.size(); ++i) wanted[cleanPath(urls[i])].append(i);
  // Depth first, as findNode, so the first match wins for a path listed twice.
  QList<std::shared_ptr<FileNode>> pending{m_root};
  while (!pending.isEmpty() && !wanted.isEmpty()) {
    std::shared_ptr<FileNode> node = pending.takeLast();
    if (auto hit = wanted.find(cleanPath(node->url)); hit != wanted.end()) {
      for (qsizetype i : std::as_const(*hit)) found[i] = node;
      // A path that was found is dropped, so a later match cannot replace it and the walk ends
      // once nothing is left to find.
      wanted.erase(hit);
    }
    if (node->children)
      for (auto it = node->children->crbegin(); it != node->children->crend(); ++it) pending.append(*it);
  }
  return found;
}

// An ancestor at or above the project folder: shorter paths than the root's stop the walk too, so
// a URL outside the project never climbs to the file system's root.
bool NavigatorTree::isAboveRoot(const QUrl& url) const {
  const QString path = cleanPath(url);
  return path == m_rootPath || path.size() < m_rootPath.size();
}

// The ancestors are gathered innermost first and loaded in reverse, since a folder can be found
// only after its parent is loaded. For /p/a/b/x in project /p, the order is /p, /p/a, /p/a/b.
void NavigatorTree::loadPath(const QUrl& url) {
  QList<QUrl> ancestors;
  for (QUrl up = parentURL(url); !isAboveRoot(up); up = parentURL(up)) ancestors.append(up);
  if (!m_root) return;
  load(*m_root);
  for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it)
    if (auto node = findNode(*it)) load(*node);
}

void NavigatorTree::expandAncestors(const QUrl& url) {
  for (QUrl up = parentURL(url); !isAboveRoot(up); up = parentURL(up)) expandedFolders.insert(up);
}

void NavigatorTree::reveal(const std::optional<QUrl>& url) {
  // A URL that is already selected changes nothing, so revealing it does not collapse a multiple
  // selection.
  if (!url || url->isEmpty() || selection.contains(*url)) return;
  loadPath(*url);
  selection.setOnly(*url);
  expandAncestors(*url);
}

// Closing removes just the entry in expandedFolders; the children stay loaded for the next
// opening.
void NavigatorTree::toggleExpand(FileNode& folder) {
  if (expandedFolders.remove(folder.url)) return;
  load(folder);
  expandedFolders.insert(folder.url);
}

NavigatorTree::Tap NavigatorTree::handleRowTap(const QUrl& url, Qt::KeyboardModifiers modifiers, double seconds) {
  // Both times come from the caller's clock, so successive taps must use the same one.
  if (seconds - lastClickTime < doubleClickSeconds && lastClickedURL == url) {
    startRename(url);
    // A third click starts a new pair.
    lastClickTime = -std::numeric_limits<double>::infinity();
    return Tap::RenameStarted;
  }
  clickSelect(url, modifiers);
  lastClickTime = seconds;
  lastClickedURL = url;
  return Tap::Selected;
}

// Control toggles one row and takes precedence over Shift. Shift adds the visible range between
// the first selected row and the clicked one, and removes nothing: with b selected in a, b, c, d,
// a Shift click on d gives b, c, d, and one on a then adds a.
void NavigatorTree::clickSelect(const QUrl& url, Qt::KeyboardModifiers modifiers) {
  arrowNavigating = false;
  if (modifiers & Qt::ControlModifier) {
    if (selection.contains(url))
      selection.remove(url);
    else
      selection.insert(url);
    return;
  }
  if (!(modifiers & Qt::ShiftModifier)) {
    selection.setOnly(url);
    return;
  }
  if (selection.isEmpty()) {
    selection.insert(url);
    return;
  }
  const QList<FlatNode> shown = rows();
  const auto anchor = indexOf(shown, selection.first());
  const auto clicked = indexOf(shown, url);
  // The first selected item may sit in a closed folder and have no row; then there is no range and
  // the clicked row is simply added.
  if (!anchor || !clicked) {
    selection.insert(url);
    return;
  }
  const auto [low, high] = std::minmax(*anchor, *clicked);
  for (qsizetype i = low; i <= high; ++i) selection.insert(shown[i].node->url);
}

// Moves from the first selected row and leaves one row selected. Without a visible starting row,
// down enters at the top and up at the bottom. The ends do not wrap: in 5 rows, +1 from index 4
// stays at 4.
std::optional<qsizetype> NavigatorTree::moveSelection(int delta) {
  const QList<FlatNode> shown = rows();
  if (shown.isEmpty()) return std::nullopt;
  const auto current = selection.isEmpty() ? std::nullopt : indexOf(shown, selection.first());
  qsizetype target = delta < 0 ? shown.size() - 1 : 0;
  if (current) target = std::clamp<qsizetype>(*current + delta, 0, shown.size() - 1);
  selection.setOnly(shown[target].node->url);
  return target;
}

NavigatorTree::KeyResult NavigatorTree::pressArrow(int delta) {
  KeyResult result = handledKey();
  // An arrow key drops the rename without committing it and asks for the focus back.
  if (renamingURL) {
    cancelRename();
    result.refocus = true;
  }
  arrowNavigating = true;
  result.scrollTo = moveSelection(delta);
  return result;
}

// A closed folder opens, an open one passes the selection to its first child, and a file takes the
// key without effect.
NavigatorTree::KeyResult NavigatorTree::pressRight() {
  if (renamingURL || selection.isEmpty()) return {};
  const auto node = findNode(selection.first());
  if (!node) return {};
  if (!node->isDirectory) return handledKey();
  if (expandedFolders.contains(node->url)) {
    if (node->children && !node->children->isEmpty()) selection.setOnly(node->children->first()->url);
    return handledKey();
  }
  toggleExpand(*node);
  return handledKey();
}

// An open folder closes; anything else passes the selection to its parent folder.
NavigatorTree::KeyResult NavigatorTree::pressLeft() {
  if (renamingURL || selection.isEmpty()) return {};
  const auto node = findNode(selection.first());
  if (!node) return {};
  if (node->isDirectory && expandedFolders.contains(node->url)) {
    toggleExpand(*node);
    return handledKey();
  }
  const QUrl up = parentURL(node->url);
  // The project folder has no row of its own, so a top-level item keeps the selection.
  if (cleanPath(up) == m_rootPath) return handledKey();
  const auto parent = findNode(up);
  if (!parent) return handledKey();
  selection.setOnly(parent->url);
  return handledKey(indexOf(rows(), parent->url));
}

// Reduces a multiple selection to the row last clicked, if still selected, else to the first one.
// With fewer than two items the key is left unhandled.
NavigatorTree::KeyResult NavigatorTree::pressEscape() {
  if (selection.size() < 2) return {};
  if (lastClickedURL && selection.contains(*lastClickedURL))
    selection.setOnly(*lastClickedURL);
  else
    selection.setOnly(QUrl(selection.first()));
  return handledKey();
}

NavigatorTree::KeyResult NavigatorTree::pressReturn() {
  if (selection.size() != 1 || renamingURL) return {};
  startRename(QUrl(selection.first()));
  return handledKey();
}

// Uses the found node's own URL, so the rename and the selection match the row even if `url` was
// spelled differently. An unknown URL leaves everything as it was.
void NavigatorTree::startRename(const QUrl& url) {
  const auto node = findNode(url);
  if (!node) return;
  renameText = node->url.fileName();
  renamingURL = node->url;
  selection.setOnly(node->url);
}

// Carries the state over a move or rename of `from`, including everything below it. The nodes
// should already have their new URLs, because reopened folders are looked up by them.
void NavigatorTree::remap(const QUrl& from, const QUrl& to) {
  const QString old = cleanPath(from);
  const QString renamed = cleanPath(to);
  auto map = [&](const QUrl& url) -> std::optional<QUrl> {
    const QString path = cleanPath(url);
    if (path == old) return to;
    // The added slash keeps siblings apart: moving /p/a to /p/b turns /p/a/x into /p/b/x but
    // leaves /p/ab alone.
    if (path.startsWith(old + QLatin1Char('/'))) return QUrl::fromLocalFile(renamed + path.mid(old.size()));
    return std::nullopt;
  };
  selection.remap(map);
  // Moved folders are collected here and inserted after the loop, as inserting into the set during
  // the walk could invalidate its iterator.
  QList<QUrl> reopened;
  for (auto it = expandedFolders.begin(); it != expandedFolders.end();) {
    if (const auto moved = map(*it)) {
      reopened.append(*moved);
      it = expandedFolders.erase(it);
    } else {
      ++it;
    }
  }
  // Outer folders first, so each inner one is found once its parent is loaded.
  std::sort(reopened.begin(), reopened.end(),
            [](const QUrl& a, const QUrl& b) { return a.path().size() < b.path().size(); });
  for (const QUrl& url : std::as_const(reopened)) {
    expandedFolders.insert(url);
    if (auto node = findNode(url)) load(*node);
  }
  if (lastClickedURL)
    if (const auto moved = map(*lastClickedURL)) lastClickedURL = *moved;
}

// Ends the rename and hands back the node with the typed name; the caller does the renaming on
// disk. Empty when no rename is running or its node is gone.
std::optional<NavigatorTree::Commit> NavigatorTree::commitRename() {
  if (!renamingURL) return std::nullopt;
  const QString name = renameText;
  const QUrl old = *renamingURL;
  // Cleared first, so the end of editing that follows a Return commits nothing twice.
  renamingURL.reset();
  const auto node = findNode(old);
  if (!node) return std::nullopt;
  return Commit{node, name};
}
