#include "core/navigator/navigator_controller.h"

#include "core/shell/timer_source.h"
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

const UrlSelection& NavigatorController::displayedSelection() const {
  return m_workspace.switchFreezeGate.isFrozen() || m_pendingOpenURL ? m_settledSelection : m_tree.selection;
}

std::optional<QUrl> NavigatorController::pendingHighlightURL() const {
  if (!m_workspace.switchFreezeGate.isFrozen()) return m_pendingOpenURL;
  const QUrl& active = m_workspace.selectedFileURL();
  if (active.isEmpty() || displayedSelection().contains(active)) return std::nullopt;
  return active;
}

void NavigatorController::selectionMaybeChanged(const UrlSelection& before) {
  if (m_tree.selection == before) {
    Q_EMIT changed();
    return;
  }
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
  m_arrowOpenWork = TimerSource::current().singleShot(arrowOpenDelayMs, this, [this] {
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
  const bool wasRenaming = m_tree.renamingURL.has_value();
  const auto commit = m_tree.commitRename();
  if (commit) {
    const UrlSelection before = m_tree.selection;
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
  QMetaObject::invokeMethod(this, [this] { Q_EMIT focusRequested(); }, Qt::QueuedConnection);
}

void NavigatorController::openFile(const std::optional<QUrl>& url) {
  if (!url) return;
  const auto node = m_tree.findNode(*url);
  if (!node || node->isDirectory) return;
  if (m_workspace.selectedFileURL() != *url) m_pendingOpenURL = *url;
  const QUrl target = *url;
  // Dropped when the selection moved on meanwhile: two switches within one turn (a reveal of the
  // window's choice after a click) would otherwise undo each other, back and forth.
  QMetaObject::invokeMethod(
      this,
      [this, target] {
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
  m_pendingOpenURL.reset();
  if (!frozen) m_settledSelection = m_tree.selection;
  Q_EMIT changed();
}

void NavigatorController::selectedFileChanged() {
  const QUrl active = m_workspace.selectedFileURL();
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
  if (!active.isEmpty() && !alreadySelected)
    QMetaObject::invokeMethod(this, [this, active] { Q_EMIT scrollRequested(active); }, Qt::QueuedConnection);
  Q_EMIT changed();
}
