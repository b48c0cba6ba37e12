// ProjectWindowModel: the state of one project window, apart from its widgets: the file its last
// selection pass showed and the preview lock it last acted on, what the content area holds, the
// sidebar's visibility and tab, whether the live preview runs, whether the editor has the
// keyboard, the split's share, the file whose editor takes the keyboard once it shows, and the
// newest click in the preview, which alone may move the caret. The window's view forwards the
// user's actions here and follows the signals, each of which fires once per real change. The
// workspace, the compile service and the preview controller keep the rest. Main thread.
#pragma once

#include <QObject>
#include <QUrl>

#include "core/window/editor_split_model.h"
#include "core/window/window_content.h"

enum class SidebarTab { explorer, search, outline, symbols, problems };

class ProjectWindowModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  const QUrl& shownFileURL() const { return shownFile_; }
  const QUrl& shownLockURL() const { return shownLock_; }
  ActiveFileContent content() const { return content_; }
  SidebarTab selectedSidebarTab() const { return sidebarTab_; }
  bool isSidebarVisible() const { return sidebarVisible_; }
  bool liveViewEnabled() const { return liveViewEnabled_; }
  bool editorFocused() const { return editorFocused_; }
  EditorSplitModel& split() { return split_; }

  // The selection a pass shows now; shownFileChanged tells the file shown before.
  void showFile(const QUrl& url);
  // The lock the window acts on now; returns the one before, for the window compares the two
  // even when they are equal.
  QUrl showLock(const QUrl& url);
  void setContent(ActiveFileContent content);

  void setSidebarVisible(bool visible);
  void selectSidebarTab(SidebarTab tab);
  // Problems and project search: the sidebar shows, on their tab.
  void revealSidebarTab(SidebarTab tab);

  void setLiveViewEnabled(bool enabled);
  void toggleLiveView() { setLiveViewEnabled(!liveViewEnabled_); }
  void setEditorFocused(bool focused);

  // A file opened from the sidebar: its editor takes the keyboard once it shows.
  void focusWhenShown(const QUrl& url) { focusWhenShown_ = url; }
  const QUrl& pendingFocus() const { return focusWhenShown_; }
  // True, once, when `shown` is the file waiting for the keyboard.
  bool takeFocusFor(const QUrl& shown);

  // Preview clicks answer out of order; only the newest one's answer counts.
  quint64 beginPreviewClick() { return ++previewClicks_; }
  bool isNewestPreviewClick(quint64 click) const { return click == previewClicks_; }

Q_SIGNALS:
  void shownFileChanged(const QUrl& from, const QUrl& to);
  void contentChanged();
  void sidebarVisibleChanged();
  void selectedSidebarTabChanged();
  void liveViewEnabledChanged();
  void editorFocusedChanged();

private:
  QUrl shownFile_;
  QUrl shownLock_;
  ActiveFileContent content_ = ActiveFileContent::noFile;
  SidebarTab sidebarTab_ = SidebarTab::explorer;
  bool sidebarVisible_ = true;
  bool liveViewEnabled_ = true;
  bool editorFocused_ = false;
  QUrl focusWhenShown_;
  quint64 previewClicks_ = 0;
  EditorSplitModel split_;
};
