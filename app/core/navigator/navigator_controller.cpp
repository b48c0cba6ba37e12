/*
 * Sits between the navigator's tree, the workspace and the views. A handler that may move the
 * selection copies it, lets m_tree act and passes the copy to selectionMaybeChanged, which can
 * open a lone selected file and emits changed(). Opening is queued: m_pendingOpenURL marks the
 * wanted file and displayedSelection keeps showing m_settledSelection until the switch is over.
 * Commands that make or move items let the workspace act first, then load the resulting path into
 * the tree and select it.
 */
#include "core/navigator/navigator_controller.h"

#include "core/shell/timer_source.h"
#include "core/navigator/navigator_menus.h"
#include "core/workspace/undo_manager.h"
#include "core/workspace/workspace.h"

NavigatorController::NavigatorController(Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_tree(workspace.root(), workspace.rootURL) {
  connect(&workspace, &Workspace::rootChanged, this, [this] {
    m_tree.setRoot(m_workspace.root());
    Q_EMIT changed();
  });
  connect(&workspace, &Workspace::fileStructureRevisionChanged, this, &NavigatorController::changed);
  connect(&workspace, &Workspace::lockedFileURLChanged, this, &NavigatorController::changed);
  connect(&workspace, &Workspace::selectedFileURLChanged, this, &NavigatorController::selectedFileChanged);
  connect(&workspace.switchFreezeGate, &SwitchFreezeGate::isFrozenChanged, this, &NavigatorController::frozenChanged);
}

NavigatorController::~NavigatorController() = default;

// While a switch is under way the old selection stays drawn, although m_tree.selection, on which
// the commands work, has already moved on.
const UrlSelection& NavigatorController::displayedSelection() const {
  return m_workspace.switchFreezeGate.isFrozen() || m_pendingOpenURL ? m_settledSelection : m_tree.selection;
}

// Before the freeze the mark is the chosen file; during it, when frozenChanged has cleared
// m_pendingOpenURL, the workspace's active file is used unless it is drawn as selected already.
std::optional<QUrl> NavigatorController::pendingHighlightURL() const {
  if (!m_workspace.switchFreezeGate.isFrozen()) return m_pendingOpenURL;
  const QUrl& active = m_workspace.selectedFileURL();
  if (active.isEmpty() || displayedSelection().contains(active)) return std::nullopt;
  return active;
}

// The copy in before must be taken ahead of the tree's action. With an equal selection changed()
// still goes out, as the action may have altered something else, such as expansion.
void NavigatorController::selectionMaybeChanged(const UrlSelection& before) {
  if (m_tree.selection == before) {
    Q_EMIT changed();
    return;
  }
  // While an arrow is held the rows passed would otherwise be opened; releaseArrow opens the last
  // one after a delay. openFile comes before settleIfOpen because the mark it sets keeps the old
  // selection drawn.
  if (!m_tree.arrowNavigating && m_tree.selection.size() == 1) openFile(m_tree.selection.first());
  settleIfOpen();
  Q_EMIT changed();
}

void NavigatorController::settleIfOpen() {
  if (!m_workspace.switchFreezeGate.isFrozen() && !m_pendingOpenURL) m_settledSelection = m_tree.selection;
}

NavigatorTree::Tap NavigatorController::tapRow(const QUrl& url, Qt::KeyboardModifiers modifiers, double seconds) {
  const UrlSelection before = m_tree.selection;
  m_arrowOpenWork.reset();  // a click wins over a pending arrow open
  const NavigatorTree::Tap tap = m_tree.handleRowTap(url, modifiers, seconds);
  selectionMaybeChanged(before);
  return tap;
}

void NavigatorController::tapEmptyArea() {
  const UrlSelection before = m_tree.selection;
  m_tree.selection.clear();
  selectionMaybeChanged(before);
}

NavigatorTree::KeyResult NavigatorController::pressArrow(int delta) {
  const UrlSelection before = m_tree.selection;
  // A further press cancels the open left by the last release, so quick steps through the list do
  // not open the files in between.
  m_arrowOpenWork.reset();
  const NavigatorTree::KeyResult result = m_tree.pressArrow(delta);
  if (result.refocus) requestFocusLater();
  selectionMaybeChanged(before);
  if (result.scrollTo) Q_EMIT scrollRequested(m_tree.selection.first());
  return result;
}

void NavigatorController::releaseArrow() {
  m_tree.releaseArrow();
  scheduleArrowOpen();
}

void NavigatorController::scheduleArrowOpen() {
  // Opens what is selected when the delay is over, not what was selected at the release.
  m_arrowOpenWork = TimerSource::current().singleShot(arrowOpenDelayMs, this, [this] {
    // The timer is still running this callback, so it is released from its owner and deleted later
    // by the event loop instead of being destroyed under the code it calls.
    if (QObject* fired = m_arrowOpenWork.release()) fired->deleteLater();
    if (m_tree.selection.size() == 1) openFile(m_tree.selection.first());
  });
}

NavigatorTree::KeyResult NavigatorController::pressRight() {
  const UrlSelection before = m_tree.selection;
  const NavigatorTree::KeyResult result = m_tree.pressRight();
  if (result.handled) selectionMaybeChanged(before);
  return result;
}

NavigatorTree::KeyResult NavigatorController::pressLeft() {
  const UrlSelection before = m_tree.selection;
  const NavigatorTree::KeyResult result = m_tree.pressLeft();
  if (!result.handled) return result;
  selectionMaybeChanged(before);
  if (result.scrollTo) Q_EMIT scrollRequested(m_tree.selection.first());
  return result;
}

NavigatorTree::KeyResult NavigatorController::pressEscape() {
  const UrlSelection before = m_tree.selection;
  const NavigatorTree::KeyResult result = m_tree.pressEscape();
  if (result.handled) selectionMaybeChanged(before);
  return result;
}

NavigatorTree::KeyResult NavigatorController::pressReturn() {
  const UrlSelection before = m_tree.selection;
  const NavigatorTree::KeyResult result = m_tree.pressReturn();
  if (result.handled) selectionMaybeChanged(before);
  return result;
}

void NavigatorController::toggleExpand(FileNode& folder) {
  m_tree.toggleExpand(folder);
  Q_EMIT changed();
}

void NavigatorController::setRenameText(const QString& text) { m_tree.renameText = text; }

void NavigatorController::commitRename(bool refocus) {
  // Read first, because committing ends the rename and the answer is needed below for the focus.
  const bool wasRenaming = m_tree.renamingURL.has_value();
  const auto commit = m_tree.commitRename();
  if (commit) {
    const UrlSelection before = m_tree.selection;
    // Copied before the workspace renames, as remap needs the old URL and the node may carry the
    // new one by then.
    const QUrl from = commit->node->url;
    if (const std::optional<QUrl> renamed = m_workspace.renameItem(*commit->node, commit->name)) {
      m_tree.remap(from, *renamed);
      // Already the drawn selection: the rename is no switch to wait for.
      if (!(m_tree.selection == before)) settleIfOpen();
    }
  }
  // Even when the item went away meanwhile, the field is gone and the tree takes the keys again.
  if (refocus && wasRenaming) requestFocusLater();
  Q_EMIT changed();
}

void NavigatorController::cancelRename(bool refocus) {
  m_tree.cancelRename();
  if (refocus) requestFocusLater();
  Q_EMIT changed();
}

void NavigatorController::requestFocusLater() {
  // Emitted from the event loop, after the handler that asked for it has finished and sent its
  // changed().
  QMetaObject::invokeMethod(this, [this] { Q_EMIT focusRequested(); }, Qt::QueuedConnection);
}

void NavigatorController::openFile(const std::optional<QUrl>& url) {
  if (!url) return;
  const auto node = m_tree.findNode(*url);
  if (!node || node->isDirectory) return;
  // A mark is set only when a switch is to follow. For the file already open no signal would come
  // to clear it, and the old selection would stay drawn.
  if (m_workspace.selectedFileURL() != *url) m_pendingOpenURL = *url;
  const QUrl target = *url;
  // Dropped when the selection moved on meanwhile: two switches within one turn (a reveal of the
  // window's choice after a click) would otherwise undo each other, back and forth.
  QMetaObject::invokeMethod(
      this,
      [this, target] {
        // Say A and B are chosen in one turn: the call for A finds B selected and a mark for B, so
        // it returns and leaves the mark to the call for B.
        if (m_tree.selection.size() == 1 && m_tree.selection.first() == target) return m_workspace.selectFile(target);
        // No switch will come to end the pending mark.
        if (m_pendingOpenURL != target) return;
        m_pendingOpenURL.reset();
        settleIfOpen();
        Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

void NavigatorController::frozenChanged(bool frozen) {
  // The freeze itself takes over from the mark. The settled selection is left alone when it starts
  // and catches up when it ends.
  m_pendingOpenURL.reset();
  if (!frozen) m_settledSelection = m_tree.selection;
  Q_EMIT changed();
}

void NavigatorController::selectedFileChanged() {
  const QUrl active = m_workspace.selectedFileURL();
  // Asked before reveal() changes the selection; a row the user has just clicked is selected
  // already and needs no scroll.
  const bool alreadySelected = !active.isEmpty() && m_tree.selection.contains(active);
  const UrlSelection before = m_tree.selection;
  if (!active.isEmpty()) m_tree.reveal(active);
  // The selection-change rules see a reveal too; opening the file that is already active is
  // harmless, as the workspace ignores it.
  if (!(m_tree.selection == before) && !m_tree.arrowNavigating && m_tree.selection.size() == 1)
    openFile(m_tree.selection.first());
  if (!m_workspace.switchFreezeGate.isFrozen()) {
    m_pendingOpenURL.reset();
    m_settledSelection = m_tree.selection;
  }
  // Queued so that changed() below goes out first and tells the views of rows the reveal may have
  // added.
  if (!active.isEmpty() && !alreadySelected)
    QMetaObject::invokeMethod(this, [this, active] { Q_EMIT scrollRequested(active); }, Qt::QueuedConnection);
  Q_EMIT changed();
}

// --- file commands ---

void NavigatorController::openFolder(const QUrl& url) {
  const auto node = m_tree.findNode(url);
  // A toggle would close a folder that is open, hence the test.
  if (node && node->isDirectory && !m_tree.expandedFolders.contains(node->url)) m_tree.toggleExpand(*node);
}

void NavigatorController::selectAndRename(const QUrl& url) {
  const UrlSelection before = m_tree.selection;
  m_tree.selection.setOnly(url);
  selectionMaybeChanged(before);
  // The rename starts after the queued open that selectionMaybeChanged may have posted, since
  // calls to one object arrive in the order they were queued.
  QMetaObject::invokeMethod(
      this,
      [this, url] {
        m_tree.startRename(url);
        Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

void NavigatorController::startRename(const QUrl& url) {
  const UrlSelection before = m_tree.selection;
  m_tree.startRename(url);
  selectionMaybeChanged(before);
}

void NavigatorController::createFile(const QUrl& folder, const QString& content) {
  if (const auto node = m_tree.findNode(folder); node && node->isDirectory && !node->didLoad) m_tree.loadPath(folder);
  const std::optional<QUrl> created = m_workspace.createFile(folder, content);
  if (!created) return;
  // Opening looks the node up in the tree, so the new file is loaded and its ancestors expanded
  // before it is selected.
  m_tree.loadPath(*created);
  m_tree.expandAncestors(*created);
  const UrlSelection before = m_tree.selection;
  m_tree.selection.setOnly(*created);
  selectionMaybeChanged(before);
  // Opens at once; the open queued just before then finds the file active already.
  m_workspace.selectFile(*created);
  selectAndRename(*created);
}

void NavigatorController::createFolder(const QUrl& folder) {
  const std::optional<QUrl> created = m_workspace.createFolder(folder, NavigatorMenus::newFolderBaseName);
  if (!created) return;
  m_tree.loadPath(*created);
  m_tree.expandAncestors(*created);
  openFolder(*created);
  selectAndRename(*created);
}

void NavigatorController::groupSelection() {
  if (m_tree.selection.isEmpty()) return;
  const std::optional<QUrl> group = m_workspace.groupIntoFolder(m_tree.selection.items(), NavigatorMenus::groupBaseName);
  if (!group) return;
  m_tree.loadPath(*group);
  m_tree.expandAncestors(*group);
  openFolder(*group);
  selectAndRename(*group);
}

void NavigatorController::duplicate(const std::optional<QUrl>& row) {
  // Without a row, or with one inside the selection, the whole selection is copied. With a and b
  // selected, a row c outside gives a copy of c alone.
  const QList<QUrl> items = !row || m_tree.selection.contains(*row) ? m_tree.selection.items() : QList<QUrl>{*row};
  QList<QUrl> copies;
  for (const QUrl& item : items)
    if (const std::optional<QUrl> copy = m_workspace.duplicateItem(item)) copies.append(*copy);
  if (copies.size() == 1) return selectAndRename(copies.front());
  if (copies.isEmpty()) return;
  QMetaObject::invokeMethod(
      this,
      [this, copies] {
        const UrlSelection before = m_tree.selection;
        m_tree.selection.clear();
        for (const auto& node : m_tree.findNodes(copies))
          if (node) m_tree.selection.insert(node->url);
        selectionMaybeChanged(before);
      },
      Qt::QueuedConnection);
}

void NavigatorController::requestTrash(const QUrl& row) {
  // The items are fixed now, so a selection that changes while the question is open does not alter
  // what confirmDelete removes.
  m_pendingDeletion = m_tree.selection.contains(row) ? m_tree.selection.items() : QList<QUrl>{row};
  Q_EMIT deleteConfirmationRequested();
}

bool NavigatorController::requestDelete() {
  if (m_tree.selection.isEmpty() || m_tree.renamingURL) return false;
  m_pendingDeletion = m_tree.selection.items();
  Q_EMIT deleteConfirmationRequested();
  return true;
}

void NavigatorController::confirmDelete() {
  // Taking the list empties it, so a second confirmation deletes nothing.
  const QList<QUrl> items = std::exchange(m_pendingDeletion, {});
  if (items.isEmpty()) return;
  const UrlSelection before = m_tree.selection;
  // Deselected before the items go, so the tree is not left with a selection of URLs that no
  // longer exist.
  m_tree.selection.clear();
  selectionMaybeChanged(before);
  m_workspace.trashItem(items, undoManager);
  Q_EMIT changed();
}

void NavigatorController::cancelDelete() { m_pendingDeletion.clear(); }

QList<QUrl> NavigatorController::fileManagerItems(const QUrl& row) const {
  if (m_tree.selection.size() > 1 && m_tree.selection.contains(row)) return m_tree.selection.items();
  return {row};
}

QList<QUrl> NavigatorController::dropPayload(const QList<QUrl>& dropped) const {
  return NavigatorMenus::expandPayload(dropped, m_tree.selection);
}

bool NavigatorController::canDrop(const QList<QUrl>& payload, const QUrl& folder) const {
  return m_workspace.canMoveItem(payload, folder);
}

void NavigatorController::dropLater(const QList<QUrl>& payload, const QUrl& folder) {
  // The lambda keeps copies of the arguments, and the move runs once the drop handler has
  // returned.
  QMetaObject::invokeMethod(
      this, [this, payload, folder] { selectMoved(m_workspace.moveItem(payload, folder)); }, Qt::QueuedConnection);
}

void NavigatorController::selectMoved(const QList<QUrl>& moved) {
  if (moved.isEmpty()) return;
  // The folder they went into opens, loaded.
  m_tree.loadPath(moved.front());
  m_tree.expandAncestors(moved.front());
  const UrlSelection before = m_tree.selection;
  m_tree.selection.clear();
  const QList<std::shared_ptr<FileNode>> nodes = m_tree.findNodes(moved);
  // nodes runs parallel to moved, with null where the tree has no node; the URL itself is then
  // selected.
  for (qsizetype i = 0; i < moved.size(); ++i) m_tree.selection.insert(nodes[i] ? nodes[i]->url : moved[i]);
  selectionMaybeChanged(before);
}

void NavigatorController::undo() {
  if (undoManager) undoManager->undo();
}

void NavigatorController::redo() {
  if (undoManager) undoManager->redo();
}
