/*
 * Keeps one shared document per URL and, beside the table, the set of dirty URLs. A document
 * enters through document(), which reads the file and records its stamp; later edits reach the
 * dirty set through the document's onEdit handler. Saving and reconciling then compare text, disk
 * snapshot and stamp to decide what is dirty, reloaded or in conflict. A document's isDirty flag
 * and the URL set are separate records, so code that changes one has to bring the other along.
 */
#include "core/workspace/document_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>

#include "core/shell/debug_flags.h"
#include "core/workspace/open_document.h"
#include "core/workspace/system_log.h"

DocumentStore::DocumentStore(const QString& projectRoot)
    : projectRoot_(projectRoot), self_(std::make_shared<DocumentStore*>(this)) {}

DocumentStore::~DocumentStore() = default;

std::optional<FileStamp> DocumentStore::modificationDate(const QUrl& url) { return FileStamp::of(url.toLocalFile()); }

std::optional<QString> DocumentStore::readText(const QUrl& url) const {
  const QString path = url.toLocalFile();
  if (path.isEmpty()) return std::nullopt;
  if (!projectRoot_.isEmpty()) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps siblings out: root "/p/thesis" does not admit "/p/thesis-old/a.txt". A
    // missing file has an empty canonical path and fails here too.
    if (!canonical.startsWith(projectRoot_ + QLatin1Char('/'))) return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > maximumTextFileSize) return std::nullopt;
  // A file growing while it is read still stops at the limit.
  const QByteArray bytes = file.read(maximumTextFileSize + 1);
  // One byte past the limit was asked for, so a file of exactly the limit passes and a longer one
  // shows itself.
  if (bytes.size() > maximumTextFileSize || file.error() != QFileDevice::NoError) return std::nullopt;
  // Stateless makes a sequence cut off at the end of the file an error, instead of input held back
  // for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::shared_ptr<OpenDocument> DocumentStore::document(const QUrl& url) {
  if (auto found = documents_.constFind(url); found != documents_.cend()) return *found;
  std::optional<QString> text = readText(url);
  if (!text) return nullptr;
  auto document = std::make_shared<OpenDocument>(url, *text, *text);
  document->diskModificationDate = modificationDate(url);
  // A view can hold the document longer than the store lives, so the handler takes a weak pointer
  // and does nothing once the store is gone.
  std::weak_ptr<DocumentStore*> store = self_;
  document->onEdit = [store](OpenDocument& edited) {
    auto alive = store.lock();
    // The URL is read from the document at edit time, not captured, so edits after a move mark the
    // new URL.
    if (!alive || edited.url.isEmpty()) return;
    (*alive)->insertDirty(edited.url);
  };
  documents_.insert(url, document);
  return document;
}

std::shared_ptr<OpenDocument> DocumentStore::existingDocument(const QUrl& url) const { return documents_.value(url); }

std::optional<QString> DocumentStore::text(const QUrl& url) const {
  auto found = documents_.constFind(url);
  if (found == documents_.cend()) return std::nullopt;
  return (*found)->nativeText();
}

QHash<QUrl, QString> DocumentStore::textsByURL() const {
  QHash<QUrl, QString> texts;
  texts.reserve(documents_.size());
  for (auto it = documents_.cbegin(); it != documents_.cend(); ++it) texts.insert(it.key(), it.value()->nativeText());
  return texts;
}

void DocumentStore::insertDirty(const QUrl& url) {
  // Leaving early here means the callback runs only when the set really grows, not on each
  // keystroke.
  if (dirtyURLs_.contains(url)) return;
  dirtyURLs_.insert(url);
  if (onDirtyURLsChanged) onDirtyURLsChanged(dirtyURLs_);
}

void DocumentStore::setDirty(bool dirty, const QUrl& url) {
  if (dirty) {
    insertDirty(url);
    return;
  }
  // remove() is false for a URL that was not in the set, so clearing a clean file reports nothing.
  if (!dirtyURLs_.remove(url)) return;
  if (onDirtyURLsChanged) onDirtyURLsChanged(dirtyURLs_);
}

void DocumentStore::updateActiveText(const QString& text) {
  if (!activeDocument) return;
  if (text != activeDocument->nativeText()) activeDocument->replaceAllText(text);
  activeDocument->isDirty = true;
  if (!activeDocument->url.isEmpty()) insertDirty(activeDocument->url);
}

namespace {
// A document without a snapshot counts as clean.
bool differsFromDisk(const OpenDocument& document) {
  return document.diskSnapshot && document.nativeText() != *document.diskSnapshot;
}
}  // namespace

void DocumentStore::refreshActiveDirtyState() {
  if (!activeDocument) return;
  activeDocument->isDirty = differsFromDisk(*activeDocument);
  if (!activeDocument->url.isEmpty()) setDirty(activeDocument->isDirty, activeDocument->url);
}

void DocumentStore::setText(const QString& text, const QUrl& url) {
  std::shared_ptr<OpenDocument> found = document(url);
  if (!found) return;
  found->replaceAllText(text);
  // Setting the text back to what the disk holds makes the document clean again; nothing is
  // written here.
  found->isDirty = differsFromDisk(*found);
  setDirty(found->isDirty, url);
}

bool DocumentStore::save(OpenDocument& document) {
  if (document.url.isEmpty()) return false;
  const QString path = document.url.toLocalFile();
  const QString text = document.nativeText();
  QSaveFile file(path);
  bool written = file.open(QIODevice::WriteOnly);
  if (written) {
    const QByteArray bytes = text.toUtf8();
    // The target is replaced only by commit(), so a short write or a failed commit leaves the old
    // file in place, and the document keeps its dirty state.
    written = file.write(bytes) == bytes.size() && file.commit();
  }
  if (!written) {
    logSystemLine(QStringLiteral("failed to save ") + path + QStringLiteral(": ") + file.errorString());
    return false;
  }
  document.diskSnapshot = text;
  document.isDirty = false;
  document.hasDiskConflict = false;
  // Taken after the commit, so the next reconcile finds an equal stamp and does not read back the
  // store's own write.
  document.diskModificationDate = modificationDate(document.url);
  setDirty(false, document.url);
  return true;
}

bool DocumentStore::saveAllDirty() {
  bool allSaved = true;
  // Each successful save removes its URL from dirtyURLs_, so the loop runs over a copy.
  const QSet<QUrl> dirty = dirtyURLs_;
  for (const QUrl& url : dirty) {
    auto found = documents_.constFind(url);
    if (found == documents_.cend()) {
      allSaved = false;
      continue;
    }
    // Hold the document: a save callback could re-key the table.
    std::shared_ptr<OpenDocument> document = *found;
    // save() stands on the left so that an earlier failure does not short-circuit the remaining
    // saves.
    allSaved = save(*document) && allSaved;
  }
  return allSaved;
}

void DocumentStore::reconcileWithDisk(const std::optional<QUrl>& excluded) {
  // The copy keeps the iteration valid and the documents alive should a dirty callback change the
  // table.
  const auto entries = documents_;
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    const QUrl& key = it.key();
    OpenDocument& document = *it.value();
    if (excluded && key == *excluded) continue;
    const std::optional<FileStamp> stamp = modificationDate(key);
    // Equal stamps spare the read. When either stamp is absent, the text itself is compared.
    if (stamp && document.diskModificationDate && *stamp == *document.diskModificationDate) continue;
    const std::optional<QString> disk = readText(key);
    // A deleted or unreadable file leaves the document and its old stamp alone, so the next pass
    // tries again.
    if (!disk) continue;
    // Stored for a conflict as well, so an unchanged file is not read again on the next pass.
    document.diskModificationDate = stamp;
    if (!document.diskSnapshot) {
      document.diskSnapshot = *disk;
      document.hasDiskConflict = false;
      document.isDirty = document.nativeText() != *disk;
      setDirty(document.isDirty, key);
    } else if (*disk == *document.diskSnapshot) {
      // Touched, not changed.
    } else if (*disk == document.nativeText()) {
      // With snapshot "a", disk "b" and text "b", both sides made the same change, and the
      // document is clean.
      document.diskSnapshot = *disk;
      document.hasDiskConflict = false;
      document.isDirty = false;
      setDirty(false, key);
    } else if (document.nativeText() != *document.diskSnapshot) {
      // Snapshot "a", text "b", disk "c": both sides differ. The text and the snapshot stay, so
      // the document still counts as edited.
      document.hasDiskConflict = true;
    } else {
      // Snapshot "a", text "a", disk "c": no edits to lose. The dirty state is cleared after the
      // replacement, so a mark set during it would not remain.
      document.replaceAllText(*disk);
      document.diskSnapshot = *disk;
      document.isDirty = false;
      document.hasDiskConflict = false;
      setDirty(false, key);
    }
  }
}

DocumentStore::URLMapping DocumentStore::relocate(const QUrl& from, const QUrl& to, bool isDirectory) {
  // The mapping captures its values and not the store, so the caller may keep it for as long as
  // needed.
  URLMapping mapping = [from, to, isDirectory](const QUrl& url) -> std::optional<QUrl> {
    if (url == from) return to;
    if (!isDirectory) return std::nullopt;
    // The slash limits the match to what lies below the folder: moving "/p/ch" leaves
    // "/p/ch2/a.rnl" alone.
    const QString prefix = from.path() + QLatin1Char('/');
    const QString path = url.path();
    if (!path.startsWith(prefix)) return std::nullopt;
    QUrl moved = to;
    QString base = to.path();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    // Moving "/p/a" to "/p/b" turns "/p/a/x/y.rnl" into "/p/b/x/y.rnl".
    moved.setPath(base + path.mid(prefix.size()));
    return moved;
  };
  // The loop takes and inserts entries, so it walks a list of the keys made beforehand.
  const QList<QUrl> keys = documents_.keys();
  for (const QUrl& key : keys) {
    std::optional<QUrl> moved = mapping(key);
    if (!moved) continue;
    std::shared_ptr<OpenDocument> document = documents_.take(key);
    document->url = *moved;
    documents_.insert(*moved, std::move(document));
  }
  bool changed = false;
  const QSet<QUrl> dirty = dirtyURLs_;
  for (const QUrl& url : dirty) {
    std::optional<QUrl> moved = mapping(url);
    if (!moved) continue;
    dirtyURLs_.remove(url);
    dirtyURLs_.insert(*moved);
    changed = true;
  }
  // Reported once, after all URLs have moved, so the listener never sees a half-moved set.
  if (changed && onDirtyURLsChanged) onDirtyURLsChanged(dirtyURLs_);
  return mapping;
}

void DocumentStore::trimParkedLayouts(const QSet<QUrl>& keeping, int limit) {
  QList<OpenDocument*> candidates;
  for (const auto& document : std::as_const(documents_))
    if (document->parkedLayout() && (document->url.isEmpty() || !keeping.contains(document->url)))
      candidates.append(document.get());
  if (candidates.size() <= limit) return;
  // Highest park stamp first: with limit 2 and stamps 5, 9, 7 the order is 9, 7, 5, and only 5
  // loses its layout.
  std::stable_sort(candidates.begin(), candidates.end(), [](const OpenDocument* a, const OpenDocument* b) {
    return a->layoutParkStamp() > b->layoutParkStamp();
  });
  // A negative limit acts as zero and drops every candidate's layout; the documents themselves
  // stay open.
  for (qsizetype i = std::max(limit, 0); i < candidates.size(); ++i) {
    OpenDocument* document = candidates[i];
    document->setParkedLayout(std::nullopt);
    if (DebugFlags::viewerCacheLogsEnabled()) {
      const QString name = document->url.isEmpty() ? QStringLiteral("?") : document->url.fileName();
      std::printf("%s\n", (QStringLiteral("📦 layout dropped '") + name + QLatin1Char('\'')).toUtf8().constData());
      std::fflush(stdout);
    }
  }
}
