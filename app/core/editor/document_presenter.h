// DocumentPresenter: what an open document reads, writes and calls of the editor view that
// presents it. The view presents one document at a time and holds it strongly; the document
// refers back to it weakly (a presenter detaches itself when it goes away). While the document
// applies an edit it sets the pending-edit fields, changes its storage (whose observer is the
// view), then calls finishEdit. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/editor/text_range.h"

class OpenDocument;

// How a typing edit continues a run of typing.
enum class TypingEditKind { insert, deleteBackward, deleteForward };

// One open run of typing: the text it inserted (in current offsets) and the text it removed, with
// the selection from before its first edit. Shared by the view, while the run is open, and by the
// run's undo action, which the document extends in place as the run grows.
struct TypingRunRecord {
  TextRange range;
  QString oldText;
  qint64 priorAnchor = 0;
  qint64 priorHead = 0;
  TextRange priorSelection;
};

// The tab stops of an inserted completion snippet.
struct SnippetSession {
  QList<TextRange> stops;
  int currentIndex = 0;
  bool operator==(const SnippetSession&) const = default;
};

// A selection: its anchor, its head (the caret end) and the selected range, in UTF-16 offsets.
struct SelectionTriple {
  qint64 anchor = 0;
  qint64 head = 0;
  TextRange selection;
  bool operator==(const SelectionTriple&) const = default;
};

class DocumentPresenter {
public:
  virtual ~DocumentPresenter();

  // Resets the pending-edit fields after an edit and re-runs an active search.
  virtual void finishEdit(bool forceIncremental) = 0;
  // Ends the open typing undo group, if any, and drops the open run.
  virtual void closeTypingUndoGroup() = 0;
  // The reaction to a selection set from outside the view.
  virtual void afterSelectionChange(bool scrollToHead, bool keepPreferredColumn, bool reportCursor) = 0;
  // Leaves the presented document (parking its state in it) and presents `document`.
  virtual void presentDocument(std::shared_ptr<OpenDocument> document) = 0;
  // Hides the highlight of the focused search hit.
  virtual void hideFocusedMatchLayer() = 0;

  // The selection, read and set directly by the document.
  qint64 selectionAnchor = 0;
  qint64 selectionHead = 0;
  TextRange selection;
  bool jumpFlashActive = false;
  QList<TextRange> searchMatches;

  // Edit bookkeeping, written by the document while it applies an edit, cleared by finishEdit.
  bool deferCaretToSelectionChange = false;
  bool pendingForceIncremental = false;
  qint64 pendingEditNewLength = -1;
  qint64 pendingEditLocation = -1;
  bool pendingEditInsertedNewline = false;

  // The document shown. Presenting sets the document's presenter to this view; the destructor
  // clears it, so the document's reference never dangles.
  std::shared_ptr<OpenDocument> presentedDocument;

protected:
  // Makes this view the presenter of `document` (null: of none) and its storage's observer, after
  // detaching from the document presented before. The view's own presentDocument builds on it.
  void attach(std::shared_ptr<OpenDocument> document);
  // The storage's edit observer while attached.
  virtual void textStorageDidEdit(TextRange edited, qint64 changeInLength) = 0;
};
