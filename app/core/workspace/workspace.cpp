/*
 * Moves text between the editor's `document`, the store's active document and the disk. An edit
 * reaches documentTextDidChange(), which updates the store and restarts the autosave timer;
 * `isLoadingDocument` marks the workspace's own writes so they are not taken for edits. The calls
 * that change the selected file save the old one first, then update and pin the tabs, switch the
 * content and schedule the session file. Watcher batches are queued to the main thread and end in
 * a tree reload and a comparison of the selected file with the disk.
 */
#include "core/workspace/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <QStringDecoder>

#include "core/shell/app_lifecycle.h"
#include "core/shell/timer_source.h"
#include "core/workspace/file_ops.h"
#include "core/workspace/file_system_watcher.h"
#include "core/workspace/open_document.h"
#include "core/workspace/system_log.h"

QHash<QUrl, QUrl>& pendingFileOpens() {
  // Built on first use and returned by reference, so every caller adds to and takes from the same
  // table.
  static QHash<QUrl, QUrl> table;
  return table;
}

namespace {

QString canonicalFolder(const QUrl& url) {
  const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
  // canonicalFilePath() is empty for a folder that does not exist; the cleaned path then stands
  // in, so the result is still usable as a prefix.
  return canonical.isEmpty() ? QDir::cleanPath(url.toLocalFile()) : canonical;
}

}  // namespace

Workspace::Workspace(const QUrl& rootURL, QObject* parent)
    : QObject(parent), fileOps(&FileOps::disk()), rootURL(rootURL), store(canonicalFolder(rootURL)) {
  // The window starts with one empty tab, and closeTab() refuses to remove the last one. The
  // fields are set directly here, as nothing can be connected to the signals yet.
  const EditorTab first;
  tabs_ = {first};
  activeTabID_ = first.id;
  root_ = std::make_shared<FileNode>(rootURL, true);
  root_->children = root_->loadChildren();
  root_->didLoad = true;

  // The batch comes on the watcher's thread; the workspace is reached by a queued call, which Qt
  // drops once the workspace is gone.
  // The destructor stops the watcher before anything else, so `this` outlives every batch.
  watcher_ = startFileWatcher(rootURL.toLocalFile(), [this](const QStringList& paths) { handleWatcherEvent(paths); });
  connect(&document, &DocumentModel::textChanged, this, &Workspace::documentTextDidChange);
  store.onDirtyURLsChanged = [this](const QSet<QUrl>& urls) {
    dirtyURLs_ = urls;
    Q_EMIT dirtyURLsChanged();
  };
  installLifecycleObservers();
}

Workspace::~Workspace() {
  // Stop the watcher's thread first, so nothing is posted to a half-destroyed workspace.
  watcher_.reset();
  // QObject would cut these only in its own destructor, after the members are gone; a flush()
  // arriving in between would use destroyed fields.
  for (const auto& connection : std::as_const(lifecycleObservers_)) disconnect(connection);
  // `dirtyURLs_` is declared after `store` and so destroyed before it; a late callback from the
  // store would write to a dead set.
  store.onDirtyURLsChanged = {};
}

// --- published state ---

void Workspace::setSelectedFileURL(const QUrl& url) {
  // Stored before the signal, here and in the setters below, so a directly connected handler reads
  // the new value.
  selectedFileURL_ = url;
  Q_EMIT selectedFileURLChanged();
}
// When closeTab() drops the active tab, or a session is restored, the tabs change before the
// active ID does. Handlers of tabsChanged can then find activeTabIndex() empty.
void Workspace::setTabs(const QList<EditorTab>& tabs) {
  tabs_ = tabs;
  Q_EMIT tabsChanged();
}
void Workspace::setActiveTabID(const QUuid& id) {
  activeTabID_ = id;
  Q_EMIT activeTabIDChanged();
}
void Workspace::setActiveFileIsText(bool value) {
  activeFileIsText_ = value;
  Q_EMIT activeFileIsTextChanged();
}
void Workspace::setIsDirty(bool value) {
  isDirty_ = value;
  Q_EMIT isDirtyChanged();
}
void Workspace::setFileStructureRevision(int value) {
  fileStructureRevision_ = value;
  Q_EMIT fileStructureRevisionChanged();
}
void Workspace::setLockedFileURL(const QUrl& url) {
  lockedFileURL_ = url;
  Q_EMIT lockedFileURLChanged();
}
void Workspace::setDocumentText(const QString& text) {
  isLoadingDocument = true;
  document.setText(text);
  isLoadingDocument = false;
}

// --- session restore ---

void Workspace::restoreSession() {
  if (!selectedFileURL_.isEmpty()) return;
  const QString path = ProjectSession::filePath(rootURL);
  QFile file(path);
  std::optional<ProjectSession> session;
  if (file.open(QIODevice::ReadOnly)) {
    QString error;
    session = ProjectSession::decode(file.readAll(), &error);
    // An unreadable session is not fatal: `session` stays empty and the code falls through to
    // main.rnl.
    if (!session) logSystemLine(QStringLiteral("ignoring unreadable session file ") + path + QStringLiteral(": ") + error);
  }
  if (session) {
    QList<EditorTab> restored;
    const QString rootPath = QDir::cleanPath(rootURL.toLocalFile());
    const QString canonicalRoot = canonicalFolder(rootURL) + QLatin1Char('/');
    for (const QString& entry : std::as_const(session->tabs)) {
      if (entry.isEmpty()) continue;
      const QStringList parts = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
      // Compares whole path components, so "a/../b.rnl" is refused while "a..b.rnl" is a legal
      // name.
      if (parts.contains(QStringLiteral(".."))) continue;
      const QString filePath = rootPath + QLatin1Char('/') + entry;
      const QFileInfo info(filePath);
      if (!info.exists() || info.isDir()) continue;
      if (!info.canonicalFilePath().startsWith(canonicalRoot)) continue;  // a link leading out
      EditorTab tab;
      // Keeps the path as spelled under `rootURL`, not the resolved one tested above, so
      // relativePath() can still strip the root from it.
      tab.url = QUrl::fromLocalFile(QDir::cleanPath(filePath));
      restored.append(tab);
    }
    if (!restored.isEmpty()) {
      // The stored index may lie beyond the tabs that were restored: 5 with three tabs gives 2,
      // and a negative one gives 0.
      const qsizetype index = std::clamp<qint64>(session->activeTabIndex, 0, restored.size() - 1);
      setTabs(restored);
      setActiveTabID(restored[index].id);
      pinOpenTabs();
      switchContent(restored[index].url);
      return;
    }
  }
  // Reached without a session and also when none of its entries could be restored.
  const QString main = QDir(rootURL.toLocalFile()).filePath(QStringLiteral("main.rnl"));
  if (QFileInfo(main).isFile()) selectFile(QUrl::fromLocalFile(main));
}

// --- switching ---

void Workspace::switchContent(const QUrl& url) {
  // An empty tab shows no file: the editor is cleared under the loading flag, so the cleared text
  // is not written into the store as an edit.
  if (url.isEmpty()) {
    isLoadingDocument = true;
    setSelectedFileURL(QUrl());
    store.activeDocument = nullptr;
    setActiveFileIsText(false);
    document.setText(QString());
    isLoadingDocument = false;
    setIsDirty(false);
    return;
  }
  // Two tabs can show the same file; going from one to the other then changes the active tab but
  // reloads nothing.
  if (url == selectedFileURL_) return;
  if (willSwitchContent) willSwitchContent(selectedFileURL_, url);
  openDocument(url);
  // reconcileSelectedFile() works on the selected file alone, so a conflict already marked on a
  // document is taken up once that document is on screen.
  if (store.activeDocument && store.activeDocument->hasDiskConflict) reconcileSelectedFile();
}

void Workspace::openDocument(const QUrl& url) {
  isLoadingDocument = true;
  setSelectedFileURL(url);
  // No document from the store means the file is not shown as text: the editor is emptied and
  // there is no active document to save.
  if (std::shared_ptr<OpenDocument> opened = store.document(url)) {
    setActiveFileIsText(true);
    store.activeDocument = opened;
    document.setText(opened->nativeText());
  } else {
    setActiveFileIsText(false);
    store.activeDocument = nullptr;
    document.setText(QString());
  }
  refreshDirtyFlag();
  isLoadingDocument = false;
}

// Must run before switchContent(), which replaces `store.activeDocument`, the document that is
// saved here. The pending timer goes too, or it would fire for the next file.
void Workspace::leaveCurrentFile() {
  autosaveWork_.reset();
  if (isDirty_) saveActiveDocument();
}

void Workspace::selectFile(const QUrl& url) {
  if (url == selectedFileURL_) return;
  leaveCurrentFile();
  // The file replaces the one in the active tab instead of adding a tab.
  if (std::optional<qsizetype> index = activeTabIndex()) {
    QList<EditorTab> next = tabs_;
    next[*index].url = url;
    setTabs(next);
  }
  pinOpenTabs();
  switchContent(url);
  scheduleSessionSave();
}

void Workspace::openInNewTab(const QUrl& url) {
  leaveCurrentFile();
  EditorTab tab;
  tab.url = url;
  QList<EditorTab> next = tabs_;
  const std::optional<qsizetype> index = activeTabIndex();
  // Goes right after the active tab, or to the end when no tab is active.
  next.insert(index ? *index + 1 : next.size(), tab);
  setTabs(next);
  setActiveTabID(tab.id);
  pinOpenTabs();
  switchContent(url);
  scheduleSessionSave();
}

void Workspace::activateTab(const QUuid& id) {
  if (id == activeTabID_) return;
  auto found = std::find_if(tabs_.cbegin(), tabs_.cend(), [&](const EditorTab& tab) { return tab.id == id; });
  if (found == tabs_.cend()) return;
  // Copied out, because the calls below emit signals whose handlers may replace `tabs_` and leave
  // `found` dangling.
  const QUrl url = found->url;
  leaveCurrentFile();
  setActiveTabID(id);
  switchContent(url);
  scheduleSessionSave();
}

void Workspace::closeTab(const QUuid& id) {
  if (tabs_.size() < 2) return;
  auto found = std::find_if(tabs_.cbegin(), tabs_.cend(), [&](const EditorTab& tab) { return tab.id == id; });
  if (found == tabs_.cend()) return;
  const qsizetype index = found - tabs_.cbegin();
  const bool wasActive = id == activeTabID_;
  QList<EditorTab> next = tabs_;
  next.removeAt(index);
  setTabs(next);
  pinOpenTabs();
  if (wasActive) {
    leaveCurrentFile();
    // The tab is already gone from the list, so its old index now names the right neighbour. In A,
    // B, C, closing B (1) picks C; closing C (2) is limited to 1 and picks B.
    const EditorTab& now = tabs_[std::min(index, tabs_.size() - 1)];
    setActiveTabID(now.id);
    switchContent(now.url);
  }
  scheduleSessionSave();
}

void Workspace::moveTab(const QUuid& id, const QUuid& target) {
  if (id == target) return;
  auto position = [&](const QUuid& which) -> qsizetype {
    for (qsizetype i = 0; i < tabs_.size(); ++i)
      if (tabs_[i].id == which) return i;
    return -1;
  };
  const qsizetype from = position(id), to = position(target);
  if (from < 0 || to < 0) return;
  QList<EditorTab> next = tabs_;
  // The tab ends up at the target's old index, whichever way it moves: in A, B, C, D, moving A to
  // C gives B, C, A, D, and moving D to B gives A, D, B, C.
  next.move(from, to);
  setTabs(next);
  scheduleSessionSave();
}

void Workspace::selectAdjacentTab(int offset) {
  const std::optional<qsizetype> index = activeTabIndex();
  const qsizetype count = tabs_.size();
  if (count < 2 || !index) return;
  // The remainder of a negative number is negative in C++, hence the added count: from tab 0 of 3
  // with offset -1, -1 becomes 2, the last tab.
  const qsizetype next = ((*index + offset) % count + count) % count;
  activateTab(tabs_[next].id);
}

std::optional<qsizetype> Workspace::activeTabIndex() const {
  for (qsizetype i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].id == activeTabID_) return i;
  return std::nullopt;
}

void Workspace::pinOpenTabs() {
  // A set, so a file open in two tabs counts once. moveTab() and activateTab() need no new
  // pinning, as they leave the set of open files unchanged.
  QSet<QUrl> open;
  for (const EditorTab& tab : std::as_const(tabs_))
    if (!tab.url.isEmpty()) open.insert(tab.url);
  viewerCache.pin(open);
  store.trimParkedLayouts(open, 8);
}

// --- lock, texts, paths ---

void Workspace::toggleLock(const QUrl& url) {
  if (QFileInfo(url.path()).suffix().toLower() != QLatin1String("rnl")) return;
  // Toggling the locked file unlocks it; toggling another moves the lock there, so at most one
  // file is locked.
  setLockedFileURL(url == lockedFileURL_ ? QUrl() : url);
}

QHash<QUrl, QString> Workspace::textsByURL() const {
  QHash<QUrl, QString> texts = store.textsByURL();
  // Overwrites the store's entry for the selected file with what the editor holds now.
  if (!selectedFileURL_.isEmpty() && activeFileIsText_) texts.insert(selectedFileURL_, document.text());
  return texts;
}

std::optional<QString> Workspace::text(const QUrl& url) const {
  if (url == selectedFileURL_ && activeFileIsText_) return document.text();
  return store.text(url);
}

std::optional<QString> Workspace::loadedText(const QUrl& url) {
  if (url == selectedFileURL_ && activeFileIsText_) return document.text();
  if (std::shared_ptr<OpenDocument> opened = store.document(url)) return opened->nativeText();
  return std::nullopt;
}

void Workspace::setText(const QString& text, const QUrl& url) {
  if (url == selectedFileURL_ && activeFileIsText_) {
    // The store's document takes the text first, so the dirty state is computed from it. The
    // editor follows only if it shows something else, under the loading flag, so the change is not
    // fed back as typing.
    if (store.activeDocument) store.activeDocument->replaceAllText(text);
    store.refreshActiveDirtyState();
    setIsDirty(store.activeDocument && store.activeDocument->isDirty);
    if (document.text() != text) setDocumentText(text);
    return;
  }
  store.setText(text, url);
}

QString Workspace::relativePath(const QUrl& url) const {
  QString folder = QDir::cleanPath(rootURL.toLocalFile());
  // The closing slash keeps sibling folders apart: with root "/p/book", "/p/book/a.rnl" gives
  // "a.rnl", while "/p/bookish/a.rnl" does not match and gives its bare file name.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString path = QDir::cleanPath(url.toLocalFile());
  return path.startsWith(folder) ? path.mid(folder.size()) : url.fileName();
}

std::optional<QString> Workspace::selectedRelativePath() const {
  if (selectedFileURL_.isEmpty()) return std::nullopt;
  return relativePath(selectedFileURL_);
}

void Workspace::refreshDirtyFlag() {
  if (selectedFileURL_.isEmpty() || !activeFileIsText_) {
    setIsDirty(false);
    return;
  }
  store.refreshActiveDirtyState();
  setIsDirty(store.activeDocument && store.activeDocument->isDirty);
}

// --- saving ---

// The item leaves its field as it fires (deleted later: it is the timer that is firing), so the
// work may cancel or schedule any item, its own included.
void Workspace::debounce(std::unique_ptr<QObject>& work, int ms, void (Workspace::*run)()) {
  // Assigning destroys the timer still held in `work`, which restarts the wait: with 1500 ms,
  // edits at 0 and 1000 ms lead to one run at 2500 ms. `work` is captured by reference, so it must
  // be a field of the workspace and not a local.
  work = TimerSource::current().singleShot(ms, this, [this, &work, run] {
    if (QObject* fired = work.release()) fired->deleteLater();
    (this->*run)();
  });
}

void Workspace::scheduleSessionSave() { debounce(sessionSaveWork_, sessionSaveDelayMs, &Workspace::saveSession); }

void Workspace::documentTextDidChange(const QString& text) {
  if (isLoadingDocument) return;
  if (selectedFileURL_.isEmpty() || !activeFileIsText_) return;
  store.updateActiveText(text);
  // Tested first because setIsDirty() signals even for an equal value, which would otherwise
  // happen on each keystroke.
  if (!isDirty_) setIsDirty(true);
  debounce(autosaveWork_, autosaveDelayMs, &Workspace::autosave);
}

void Workspace::autosave() {
  if (isDirty_) saveActiveDocument();
}

bool Workspace::saveActiveDocument() {
  // This save covers what the pending autosave would have written.
  autosaveWork_.reset();
  if (!store.activeDocument) return false;
  // A failed save leaves `isDirty_` set, so leaving the file tries again.
  if (!activeFileIsText_ || !store.save(*store.activeDocument)) return false;
  setIsDirty(false);
  return true;
}

bool Workspace::saveAll() {
  autosaveWork_.reset();
  const bool saved = store.saveAllDirty();
  // Read from the active document and not from `saved`, which can be false because of another
  // file.
  setIsDirty(store.activeDocument && store.activeDocument->isDirty);
  return saved;
}

ProjectSession Workspace::buildSession() const { return ProjectSession::fromTabs(rootURL, tabs_, activeTabID_); }

void Workspace::saveSession() {
  buildSession().save(rootURL);
}

// Writes at once instead of waiting for the timers, since the application may be about to end. The
// pending session save is dropped because the write below replaces it.
void Workspace::flush() {
  saveAll();
  sessionSaveWork_.reset();
  buildSession().save(rootURL);
}

void Workspace::installLifecycleObservers() {
  AppLifecycle& lifecycle = AppLifecycle::shared();
  lifecycleObservers_.append(connect(&lifecycle, &AppLifecycle::willResignActive, this, &Workspace::flush));
  lifecycleObservers_.append(connect(&lifecycle, &AppLifecycle::willTerminate, this, &Workspace::flush));
}

// --- the disk ---

std::optional<QString> Workspace::readDiskText(const QUrl& url) const {
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly) || file.size() > DocumentStore::maximumTextFileSize) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Reads at most one byte past the limit, so a file that grows after the size check cannot make
  // the read unbounded.
  QString text = decoder.decode(file.read(DocumentStore::maximumTextFileSize + 1));
  // Bytes that are not UTF-8 give no text at all, so replacement characters never reach the editor
  // from here.
  if (decoder.hasError() || text.size() > DocumentStore::maximumTextFileSize) return std::nullopt;
  return text;
}

// Compares three texts: the last known disk text (the snapshot), the disk now and the editor. With
// snapshot "a" and disk "b", an editor holding "a" is reloaded, one holding "b" already agrees,
// and one holding "c" is a conflict for the user.
void Workspace::reconcileSelectedFile() {
  if (conflictAlertShowing) return;
  if (selectedFileURL_.isEmpty() || !activeFileIsText_) return;
  const QUrl url = selectedFileURL_;
  std::shared_ptr<OpenDocument> opened = store.existingDocument(url);
  if (!opened) return;
  const std::optional<QString> disk = readDiskText(url);
  // A file that cannot be read, a deleted one included, leaves the editor's text as it is.
  if (!disk) return;
  if (!opened->diskSnapshot) {
    opened->acceptDiskText(*disk);
    refreshDirtyFlag();
    return;
  }
  // The disk has not changed since the snapshot, so any difference in the editor is an ordinary
  // unsaved edit.
  if (*disk == *opened->diskSnapshot) return;
  if (*disk == document.text()) {
    opened->acceptDiskText(*disk);
    refreshDirtyFlag();
    return;
  }
  if (document.text() == *opened->diskSnapshot) {
    reloadFromDisk(*disk, url);
    return;
  }
  // Timers can fire in the alert's event loop; the pending autosave would overwrite the disk's
  // version before the user has chosen.
  autosaveWork_.reset();
  showConflictAlert(url, *disk);
}

void Workspace::reloadFromDisk(const QString& diskText, const QUrl& url) {
  isLoadingDocument = true;
  if (std::shared_ptr<OpenDocument> opened = store.existingDocument(url)) {
    // The stored document changes before the editor's text does, so handlers of the text change
    // find both in agreement.
    opened->replaceAllText(diskText);
    opened->diskSnapshot = diskText;
    opened->isDirty = false;
    opened->hasDiskConflict = false;
  }
  document.setText(diskText);
  isLoadingDocument = false;
  store.setDirty(false, url);
  setIsDirty(false);
}

void Workspace::showConflictAlert(const QUrl& url, const QString& diskText) {
  // While this is set reconcileSelectedFile() returns at once, so a watcher refresh during the
  // alert does not open a second one.
  conflictAlertShowing = true;
  // The alert may run a nested event loop; the workspace can go away in it.
  QPointer<Workspace> self(this);
  const ConflictChoice choice = conflictAlert ? conflictAlert(url) : ConflictChoice::keepMyEdits;
  // The workspace was destroyed during the alert: no member may be touched from here on.
  if (!self) return;
  conflictAlertShowing = false;
  if (choice == ConflictChoice::reloadFromDisk) {
    reloadFromDisk(diskText, url);
    return;
  }
  // The edits stay in the editor; the document is given the disk text the user decided against, as
  // the version now known to be there.
  if (std::shared_ptr<OpenDocument> opened = store.existingDocument(url)) opened->acceptDiskText(diskText);
  refreshDirtyFlag();
}

void Workspace::handleWatcherEvent(const QStringList& paths) {
  // Batches that name only the session file are the workspace's own writes.
  const bool onlySession = !paths.isEmpty() && std::all_of(paths.cbegin(), paths.cend(), [](const QString& path) {
    // Without a slash lastIndexOf() gives -1, so the name starts at 0 and the whole path is
    // tested. One other name in the batch is enough for a refresh, and so is an empty batch.
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1).startsWith(QLatin1String(".vorel"));
  });
  if (onlySession) return;
  // The timer field belongs to the main thread, so the debounce itself runs there; batches in
  // quick succession end in one refresh, 150 ms after the last.
  QMetaObject::invokeMethod(
      this, [this] { debounce(refreshWork_, refreshDelayMs, &Workspace::refreshAfterDiskChange); },
      Qt::QueuedConnection);
}

void Workspace::refreshAfterDiskChange() {
  // Reloaded before the signals, so their handlers see the new tree.
  root_->reload();
  Q_EMIT rootChanged();
  setFileStructureRevision(fileStructureRevision_ + 1);
  reconcileSelectedFile();
  // The selected file was compared above with the editor's live text, so the store is told which
  // one it is, or that there is none.
  store.reconcileWithDisk(selectedFileURL_.isEmpty() ? std::nullopt : std::optional<QUrl>(selectedFileURL_));
}
