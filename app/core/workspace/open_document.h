// OpenDocument: one text file held open by a project window: its text storage, its own undo
// history, what was last known of the file on disk, the dirty and conflict flags, the view state
// remembered while the editor shows another file, and the editor's parked layout.
//
// Every change of the text goes through replaceCharacters, the one edit primitive, inside an
// undo group its caller opened. `nativeText` is the storage's own string (shared, never a second
// copy), so every reader sees the text as of the last edit. Documents are shared: the store holds
// them, and so does the view presenting one. Main thread only.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/editor/document_presenter.h"
#include "core/editor/editor_layout_cache.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/text_storage.h"
#include "core/workspace/undo_manager.h"

class OpenDocument {
public:
  // `url` empty: the editor's placeholder document.
  OpenDocument(const QUrl& url, const QString& text, std::optional<QString> diskSnapshot);
  ~OpenDocument();
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

  struct EditResult {
    qint64 location = 0;
    qint64 newLength = 0;
    std::shared_ptr<TypingRunRecord> typingRun;  // the open run after a typing edit
  };
  // Replaces `range` (clamped into the text) with `text` and records its undo: a discrete edit
  // without `typingKind` (or while undoing or redoing), else a typing edit that starts a run or
  // extends `typingRun` in place. `priorSelection` is the selection before the edit.
  EditResult replaceCharacters(TextRange range, const QString& text, std::optional<TypingEditKind> typingKind = {},
                               std::shared_ptr<TypingRunRecord> typingRun = {}, bool forceIncremental = false,
                               std::optional<SelectionTriple> priorSelection = {});
  // Replaces the whole text as one undo step; nothing at all when it is equal.
  void replaceAllText(const QString& text);
  // Takes `text` as what the file now holds.
  void acceptDiskText(const QString& text);

  // The presenter's selection while attached, else the remembered one.
  SelectionTriple currentSelection() const;
  // Remembers the selection, and hands it to the presenter when one is attached.
  void restoreSelection(qint64 anchor, qint64 head, TextRange selection);

  const QString& nativeText() const { return storage_.string(); }
  TextStorage& storage() { return storage_; }
  const TextStorage& storage() const { return storage_; }
  UndoManager& undoManager() { return undoManager_; }

  quint64 textRevision() const { return textRevision_; }

  const std::optional<EditorLayoutCache>& parkedLayout() const { return parkedLayout_; }
  // Setting a layout stamps it with the next park stamp; clearing keeps the stamp.
  void setParkedLayout(std::optional<EditorLayoutCache> layout);
  quint64 layoutParkStamp() const { return layoutParkStamp_; }

  DocumentPresenter* presenter() const { return presenter_; }
  // Set by the presenter as it attaches and detaches.
  void setPresenter(DocumentPresenter* presenter) { presenter_ = presenter; }

  QUrl url;
  std::optional<QString> diskSnapshot;
  std::optional<FileStamp> diskModificationDate;
  bool isDirty = false;
  bool hasDiskConflict = false;

  // Remembered while no presenter shows the document.
  qint64 selectionAnchor = 0;
  qint64 selectionHead = 0;
  TextRange selection;
  QPointF scrollOffset;
  QString searchQuery;
  std::optional<SnippetSession> snippetSession;
  QList<TextRange> cachedProseRanges;

  // Called after every edit; the store installs it.
  std::function<void(OpenDocument&)> onEdit;

private:
  void registerDiscreteUndo(qint64 location, qint64 newLength, const QString& oldText, bool forceIncremental,
                            std::optional<SelectionTriple> priorSelection);
  void registerRunUndo(std::shared_ptr<TypingRunRecord> run);

  TextStorage storage_;
  UndoManager undoManager_;
  quint64 textRevision_ = 0;
  std::optional<EditorLayoutCache> parkedLayout_;
  quint64 layoutParkStamp_ = 0;
  DocumentPresenter* presenter_ = nullptr;
};
