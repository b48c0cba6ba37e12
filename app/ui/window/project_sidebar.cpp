/*
 * Draws the workspace's file nodes as tree rows, each real row carrying its node's URL and no
 * pointer to it. Opening or activating a row goes through nodeOf, which finds the node again from
 * the root. expand reads a folder not loaded yet and swaps its placeholder for real rows.
 * expanded_ holds the open folders' URLs, so rebuild can discard the rows and addChildren can open
 * the same folders again.
 */
#include "ui/window/project_sidebar.h"


#include "core/workspace/file_node.h"
#include "core/workspace/workspace.h"

namespace {

// A folder not listed yet shows an expander through one empty child.
void addPlaceholder(QTreeWidgetItem* item) { item->addChild(new QTreeWidgetItem); }

}  // namespace

ProjectSidebar::ProjectSidebar(Workspace& workspace, QWidget* parent) : QTreeWidget(parent), workspace_(workspace) {
  setHeaderHidden(true);
  setColumnCount(1);
  setFrameShape(QFrame::NoFrame);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemExpanded, this, &ProjectSidebar::expand);
  connect(this, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { expanded_.remove(item->data(0, Qt::UserRole).toUrl()); });
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { activate(item); });
  connect(&workspace_, &Workspace::rootChanged, this, &ProjectSidebar::rebuild);
  connect(&workspace_, &Workspace::fileStructureRevisionChanged, this, &ProjectSidebar::rebuild);
  rebuild();
}

void ProjectSidebar::rebuild() {
  clear();
  if (const std::shared_ptr<FileNode>& root = workspace_.root()) addChildren(invisibleRootItem(), *root);
}

void ProjectSidebar::addChildren(QTreeWidgetItem* parent, const FileNode& folder) {
  if (!folder.children) return;
  for (const std::shared_ptr<FileNode>& node : *folder.children) {
    auto* item = new QTreeWidgetItem(parent, {node->url.fileName()});
    item->setData(0, Qt::UserRole, node->url);
    if (!node->isDirectory) continue;
    if (node->didLoad)
      addChildren(item, *node);
    else
      addPlaceholder(item);
    // This emits itemExpanded, so expand runs here and reads a folder not loaded yet. The row must
    // already have a child, or there would be nothing to open.
    if (expanded_.contains(node->url)) item->setExpanded(true);
  }
}

std::shared_ptr<FileNode> ProjectSidebar::nodeOf(QTreeWidgetItem* item) const {
  // Walk from the root along the URLs: the tree's nodes own themselves, the items only name them.
  const QUrl url = item->data(0, Qt::UserRole).toUrl();
  std::shared_ptr<FileNode> node = workspace_.root();
  QList<QTreeWidgetItem*> chain;
  // Ends with the top-level row first: for src/main.rnl the chain is src, then main.rnl. A
  // placeholder has no URL to match, so it yields null.
  for (QTreeWidgetItem* at = item; at; at = at->parent()) chain.prepend(at);
  for (QTreeWidgetItem* step : chain) {
    if (!node || !node->children) return nullptr;
    const QUrl stepURL = step->data(0, Qt::UserRole).toUrl();
    std::shared_ptr<FileNode> next;
    for (const std::shared_ptr<FileNode>& child : *node->children)
      if (child->url == stepURL) next = child;
    node = next;
  }
  return node && node->url == url ? node : nullptr;
}

void ProjectSidebar::expand(QTreeWidgetItem* item) {
  std::shared_ptr<FileNode> node = nodeOf(item);
  if (!node || !node->isDirectory) return;
  expanded_.insert(node->url);
  if (node->didLoad) return;
  node->children = node->loadChildren();
  // Later openings stop at the check above, so the folder is not read again for this node.
  node->didLoad = true;
  qDeleteAll(item->takeChildren());
  addChildren(item, *node);
}

void ProjectSidebar::activate(QTreeWidgetItem* item) {
  std::shared_ptr<FileNode> node = nodeOf(item);
  if (!node || node->isDirectory) return;
  // The local shared pointer keeps the node's URL valid through the selection and the signal, even
  // if the rows are rebuilt.
  workspace_.selectFile(node->url);
  Q_EMIT fileOpened(node->url);
}

QTreeWidgetItem* ProjectSidebar::itemFor(const QUrl& url) const {
  for (QTreeWidgetItemIterator it(const_cast<ProjectSidebar*>(this)); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toUrl() == url) return *it;
  return nullptr;
}
