// Workspace: the model of one project window's folder: its file tree, the tabs and the selected
// file, the selected file's text as the editor sees it (mirrored into and out of the document
// store), the dirty state, the preview lock, the watcher, autosave and the session file, and the
// reconciliation of the selected file with the disk. It never asks the user to save: edits are
// written 1.5 s after the last one, when the file is left, and everything when the application
// goes inactive or quits. Every published property signals on each assignment.
//
// Main thread only. What it installs elsewhere (the watcher's callback, the timers, the lifecycle
// connections) finds it gone once it is destroyed and then does nothing.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "core/compile/document_model.h"
#include "core/compile/switch_freeze_gate.h"
#include "core/workspace/conflict_alert.h"
#include "core/workspace/document_store.h"
#include "core/workspace/editor_tab.h"
#include "core/workspace/file_node.h"
#include "core/workspace/project_session.h"
#include "core/workspace/tab_bar_state.h"
#include "core/workspace/viewer_cache.h"

class FileOps;
class FileSystemWatcher;
class UndoManager;

// Where a project window that opens for a given file finds it: project folder to file, for the
// whole application. The window takes its entry out when it is first shown.
QHash<QUrl, QUrl>& pendingFileOpens();

class Workspace : public QObject {
  Q_OBJECT

public:
  static constexpr int refreshDelayMs = 150;
  static constexpr int autosaveDelayMs = 1500;
  static constexpr int sessionSaveDelayMs = 1000;

  explicit Workspace(const QUrl& rootURL, QObject* parent = nullptr);
  ~Workspace() override;

  // Reopens the last session's tabs, else the folder's main.rnl; nothing once a file is selected.
  void restoreSession();

  // Tabs and selection.
  void selectFile(const QUrl& url);
  void openInNewTab(const QUrl& url);
  void activateTab(const QUuid& id);
  void closeTab(const QUuid& id);
  void moveTab(const QUuid& id, const QUuid& target);
  void selectAdjacentTab(int offset);
  std::optional<qsizetype> activeTabIndex() const;
  void switchContent(const QUrl& url);  // empty: no file
  void pinOpenTabs();

  // The preview lock: one source file the compile takes as its main file.
  void toggleLock(const QUrl& url);
  bool isLocked(const QUrl& url) const { return !lockedFileURL_.isEmpty() && url == lockedFileURL_; }

  // Texts, with the editor's live text for the selected file.
  QHash<QUrl, QString> textsByURL() const;
  std::optional<QString> text(const QUrl& url) const;
  // As text(), opening the document when needed.
  std::optional<QString> loadedText(const QUrl& url);
  void setText(const QString& text, const QUrl& url);
  QString relativePath(const QUrl& url) const;
  std::optional<QString> selectedRelativePath() const;

  void refreshDirtyFlag();

  // Saving.
  void documentTextDidChange(const QString& text);
  bool saveActiveDocument();
  bool saveAll();
  ProjectSession buildSession() const;
  void flush();

  // The selected file against the disk.
  void reconcileSelectedFile();
  void reloadFromDisk(const QString& diskText, const QUrl& url);
  void showConflictAlert(const QUrl& url, const QString& diskText);

  // File operations on the project folder (workspace_file_ops.cpp). Each failure is logged and
  // the next item goes on; the tabs, documents, selection and lock follow what moved.
  // The new places of the items moved into `folder`; items already there, or with a namesake
  // there, are skipped silently. Items from outside the project (a drop from the file manager)
  // are moved in; an item of the project reached through a link is not.
  QList<QUrl> moveItem(const QList<QUrl>& items, const QUrl& folder);
  // Whether moveItem() would move at least one of them.
  bool canMoveItem(const QList<QUrl>& items, const QUrl& folder) const;
  // A new folder under the first free name of `name`, "name 2", "name 3" …
  std::optional<QUrl> createFolder(const QUrl& parent, const QString& name);
  // A new file in `folder` under "Untitled.rnl", else "Untitled 2.rnl" …, holding `content` as
  // UTF-8, written whole or not at all; none when it fails (logged).
  std::optional<QUrl> createFile(const QUrl& folder, const QString& content);
  // A new folder beside the first item, holding all of them.
  std::optional<QUrl> groupIntoFolder(const QList<QUrl>& items, const QString& name);
  // A copy beside the item ("a copy.rnl", "a copy 2.rnl" …), neither opened nor selected.
  std::optional<QUrl> duplicateItem(const QUrl& item);
  // Moves the items to the Trash; with an undo manager, undo brings them back and redo trashes
  // them again.
  void trashItem(const QList<QUrl>& items, UndoManager* undoManager);
  // The item's new place, none when nothing was renamed (the views keep their state with it).
  std::optional<QUrl> renameItem(const FileNode& node, const QString& name);
  // The files under a node's loaded part, in tree order.
  static void collectFileURLs(const FileNode& node, QList<QUrl>& into);
  // The disk calls of the operations; the process's disk unless a test puts a fake here.
  FileOps* fileOps;

  // The watcher's batch, on the watcher's thread; the refresh runs later on the main thread.
  void handleWatcherEvent(const QStringList& paths);
  void refreshAfterDiskChange();

  // Published state.
  const QUrl rootURL;
  const std::shared_ptr<FileNode>& root() const { return root_; }
  const QUrl& selectedFileURL() const { return selectedFileURL_; }
  const QList<EditorTab>& tabs() const { return tabs_; }
  const QUuid& activeTabID() const { return activeTabID_; }
  bool activeFileIsText() const { return activeFileIsText_; }
  bool isDirty() const { return isDirty_; }
  const QSet<QUrl>& dirtyURLs() const { return dirtyURLs_; }
  int fileStructureRevision() const { return fileStructureRevision_; }
  const QUrl& lockedFileURL() const { return lockedFileURL_; }

  DocumentModel document;
  DocumentStore store;
  bool isLoadingDocument = false;
  bool conflictAlertShowing = false;
  // Called just before the selected file changes to another one, with the old and the new.
  std::function<void(const QUrl& from, const QUrl& to)> willSwitchContent;
  // Asks the user about a conflict; without one, the edits are kept.
  ConflictAlert conflictAlert;
  // Shared with the navigator, the tab bar and the window, which freezes it before a switch.
  SwitchFreezeGate switchFreezeGate;
  TabBarState tabBarState;
  ViewerCache viewerCache;

  bool hasPendingAutosave() const { return bool(autosaveWork_); }
  bool hasPendingSessionSave() const { return bool(sessionSaveWork_); }

Q_SIGNALS:
  void rootChanged();
  void selectedFileURLChanged();
  void tabsChanged();
  void activeTabIDChanged();
  void activeFileIsTextChanged();
  void isDirtyChanged();
  void dirtyURLsChanged();
  void fileStructureRevisionChanged();
  void lockedFileURLChanged();

private:
  void setSelectedFileURL(const QUrl& url);
  void setTabs(const QList<EditorTab>& tabs);
  void setActiveTabID(const QUuid& id);
  void setActiveFileIsText(bool value);
  void setIsDirty(bool value);
  void setFileStructureRevision(int value);
  void setLockedFileURL(const QUrl& url);
  void setDocumentText(const QString& text);  // marked as the workspace's own write

  void openDocument(const QUrl& url);
  void leaveCurrentFile();
  void scheduleSessionSave();
  void debounce(std::unique_ptr<QObject>& work, int ms, void (Workspace::*run)());
  void autosave();
  void saveSession();
  void installLifecycleObservers();
  std::optional<QString> readDiskText(const QUrl& url) const;

  struct TrashRecord {
    QUrl former;
    QString location;
  };
  void refreshTree();
  void didMoveItem(const QUrl& from, const QUrl& to, bool isDirectory);
  void handleRemovedItems(const QList<QUrl>& removed);
  void registerTrashUndo(const QList<TrashRecord>& records, UndoManager* undoManager);
  void undoTrash(const QList<TrashRecord>& records, UndoManager* undoManager);

  std::shared_ptr<FileNode> root_;
  QUrl selectedFileURL_;
  QList<EditorTab> tabs_;
  QUuid activeTabID_;
  bool activeFileIsText_ = true;
  bool isDirty_ = false;
  QSet<QUrl> dirtyURLs_;
  int fileStructureRevision_ = 0;
  QUrl lockedFileURL_;
  std::unique_ptr<FileSystemWatcher> watcher_;
  std::unique_ptr<QObject> refreshWork_;
  std::unique_ptr<QObject> autosaveWork_;
  std::unique_ptr<QObject> sessionSaveWork_;
  QList<QMetaObject::Connection> lifecycleObservers_;
};
