// DocumentStore: one project window's open text documents, one per file URL, and the set of URLs
// with unsaved changes. It loads files as UTF-8 text, saves them atomically, reports each change
// of the dirty set, follows moves, reconciles its documents with the disk and bounds the parked
// editor layouts. Documents are never closed; they live as long as the store (or a view holding
// one). It shows nothing: failures go to the system log, conflicts are flags on the document.
// URLs are compared as given, so callers use one form per file. Main thread only; disk reads and
// writes happen on it, synchronously.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/workspace/file_stamp.h"

class OpenDocument;

class DocumentStore {
public:
  // Files larger than this do not open as text: each window would keep the whole text in memory.
  static constexpr qint64 maximumTextFileSize = qint64(64) << 20;

  // With `projectRoot` (a canonical folder path), only files whose canonical path lies below it
  // open, so a link leading out of the project is never read.
  explicit DocumentStore(const QString& projectRoot = QString());
  ~DocumentStore();
  DocumentStore(const DocumentStore&) = delete;
  DocumentStore& operator=(const DocumentStore&) = delete;

  // The document of `url`, loading the file on first use; none when it is not UTF-8 text (nothing
  // is remembered then, so a later call tries again).
  std::shared_ptr<OpenDocument> document(const QUrl& url);
  std::shared_ptr<OpenDocument> existingDocument(const QUrl& url) const;
  std::optional<QString> text(const QUrl& url) const;
  QHash<QUrl, QString> textsByURL() const;

  void setDirty(bool dirty, const QUrl& url);
  // Takes the editor's text into the active document and marks it dirty, equal or not.
  void updateActiveText(const QString& text);
  // The active document is dirty exactly when its text differs from its disk snapshot.
  void refreshActiveDirtyState();
  // Replaces a file's whole text, loading its document when needed.
  void setText(const QString& text, const QUrl& url);

  // Writes the document's text to its file, atomically, as UTF-8 without a byte-order mark.
  bool save(OpenDocument& document);
  // Saves every dirty document; true only when each dirty URL had a document and saved.
  bool saveAllDirty();
  // Compares every open document but `excluded` with its file: reloads unedited ones that
  // changed, flags a conflict on edited ones, and clears dirty ones the disk caught up with.
  void reconcileWithDisk(const std::optional<QUrl>& excluded);

  using URLMapping = std::function<std::optional<QUrl>(const QUrl&)>;
  // Re-keys the documents and dirty URLs of `from` (and, for a folder, of everything below it)
  // to `to`; returns the mapping for the caller's own URLs.
  URLMapping relocate(const QUrl& from, const QUrl& to, bool isDirectory);
  // Drops the oldest parked layouts of documents outside `keeping` beyond `limit` of them.
  void trimParkedLayouts(const QSet<QUrl>& keeping, int limit);

  static std::optional<FileStamp> modificationDate(const QUrl& url);

  std::shared_ptr<OpenDocument> activeDocument;
  const QSet<QUrl>& dirtyURLs() const { return dirtyURLs_; }
  std::function<void(const QSet<QUrl>&)> onDirtyURLsChanged;
  const QHash<QUrl, std::shared_ptr<OpenDocument>>& documents() const { return documents_; }

private:
  std::optional<QString> readText(const QUrl& url) const;
  void insertDirty(const QUrl& url);

  QString projectRoot_;
  QHash<QUrl, std::shared_ptr<OpenDocument>> documents_;
  QSet<QUrl> dirtyURLs_;
  // What the documents' edit handlers hold: it goes away with the store.
  std::shared_ptr<DocumentStore*> self_;
};
