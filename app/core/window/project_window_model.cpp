/*
 * Holds window state behind setters that compare, store and then signal, so a repeated value stays
 * silent and a slot reading the model already sees the new one.
 */
#include "core/window/project_window_model.h"

#include <utility>

void ProjectWindowModel::showFile(const QUrl& url) {
  if (url == shownFile_) return;
  // `from` is a copy of the old URL, still valid after the member is overwritten.
  const QUrl from = std::exchange(shownFile_, url);
  Q_EMIT shownFileChanged(from, shownFile_);
}

QUrl ProjectWindowModel::showLock(const QUrl& url) { return std::exchange(shownLock_, url); }

void ProjectWindowModel::setContent(ActiveFileContent content) {
  if (content == content_) return;
  content_ = content;
  Q_EMIT contentChanged();
}

void ProjectWindowModel::setSidebarVisible(bool visible) {
  if (visible == sidebarVisible_) return;
  sidebarVisible_ = visible;
  Q_EMIT sidebarVisibleChanged();
}

void ProjectWindowModel::selectSidebarTab(SidebarTab tab) {
  if (tab == sidebarTab_) return;
  sidebarTab_ = tab;
  Q_EMIT selectedSidebarTabChanged();
}

void ProjectWindowModel::revealSidebarTab(SidebarTab tab) {
  // Each step signals by itself, so a hidden sidebar on another tab gives two signals, visibility
  // first.
  setSidebarVisible(true);
  selectSidebarTab(tab);
}

void ProjectWindowModel::setLiveViewEnabled(bool enabled) {
  if (enabled == liveViewEnabled_) return;
  liveViewEnabled_ = enabled;
  Q_EMIT liveViewEnabledChanged();
}

void ProjectWindowModel::setEditorFocused(bool focused) {
  if (focused == editorFocused_) return;
  editorFocused_ = focused;
  Q_EMIT editorFocusedChanged();
}

bool ProjectWindowModel::takeFocusFor(const QUrl& shown) {
  // Without the emptiness check, an empty `shown` would match when no file waits. A mismatch keeps
  // the request waiting.
  if (focusWhenShown_.isEmpty() || shown != focusWhenShown_) return false;
  focusWhenShown_.clear();
  return true;
}
