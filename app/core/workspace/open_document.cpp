/*
 * Carries out text edits and keeps undo, selection and flags in step with them. Every edit funnels
 * into replaceCharacters, which clamps the range, prepares an attached presenter, changes the
 * storage, records the undo and finally calls onEdit. Undo closures call replaceCharacters again
 * with the old text, so undoing is itself an edit that registers its own inverse. The selection
 * lives in the presenter while one is attached and in the document otherwise.
 */
#include "core/workspace/open_document.h"

#include <QtNumeric>
#include <algorithm>
#include <limits>

namespace {

// One counter for the whole process: a larger stamp is a later park.
quint64 nextParkStamp() {
  // The first stamp is 1, so a document whose layout was never parked, with stamp 0, sorts before
  // all others.
  static quint64 counter = 0;
  return ++counter;
}

}  // namespace

OpenDocument::OpenDocument(const QUrl& url, const QString& text, std::optional<QString> diskSnapshot)
    : url(url), diskSnapshot(std::move(diskSnapshot)), storage_(text) {}

OpenDocument::~OpenDocument() = default;

void OpenDocument::setParkedLayout(std::optional<EditorLayoutCache> layout) {
  parkedLayout_ = std::move(layout);
  if (parkedLayout_) layoutParkStamp_ = nextParkStamp();
}

OpenDocument::EditResult OpenDocument::replaceCharacters(TextRange range, const QString& text,
                                                         std::optional<TypingEditKind> typingKind,
                                                         std::shared_ptr<TypingRunRecord> typingRun,
                                                         bool forceIncremental,
                                                         std::optional<SelectionTriple> priorSelection) {
  // The end counts from the requested location, so a negative location shortens the range.
  const qint64 length = storage_.length();
  // In a text of 10, the range {-3, 5} asks for an end of 2 and replaces {0, 2}; {8, 5} is cut to
  // {8, 2}.
  const qint64 location = std::clamp<qint64>(range.location, 0, length);
  qint64 requestedEnd = 0;
  // On overflow the end saturates in the direction of the length's sign, and the clamp below
  // brings it back into the text.
  if (qAddOverflow(range.location, range.length, &requestedEnd))
    requestedEnd = range.length > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  // Never below the location, so a negative length or a range wholly before the text becomes a
  // plain insertion.
  const qint64 end = std::max(location, std::min(length, requestedEnd));
  const TextRange clamped{location, end - location};
  const QString oldText = storage_.string().mid(clamped.location, clamped.length);
  const qint64 newLength = text.size();

  // The layout was built for the text before this edit, so it cannot outlive it.
  parkedLayout_.reset();

  if (presenter_) {
    if (presenter_->jumpFlashActive) {
      presenter_->jumpFlashActive = false;
      if (presenter_->searchMatches.isEmpty()) presenter_->hideFocusedMatchLayer();
    }
    // The pending fields are filled before the storage changes, so they describe this edit by the
    // time finishEdit runs.
    presenter_->deferCaretToSelectionChange = true;
    if (forceIncremental) presenter_->pendingForceIncremental = true;
    presenter_->pendingEditNewLength = newLength;
    presenter_->pendingEditLocation = location;
    presenter_->pendingEditInsertedNewline = text.contains(QLatin1Char('\n'));
  }

  // nativeText is the storage's string, so there is no mirror to keep in step.
  storage_.replaceCharacters(clamped, text);
  Q_ASSERT(nativeText().size() == storage_.length());

  if (presenter_) presenter_->finishEdit(forceIncremental);

  EditResult result{location, newLength, nullptr};
  // Edits replayed by undo or redo are discrete whatever typingKind says, so they never start or
  // extend a run.
  if (undoManager_.isUndoing() || undoManager_.isRedoing() || !typingKind) {
    registerDiscreteUndo(location, newLength, oldText, forceIncremental, priorSelection);
  } else if (!typingRun) {
    auto run = std::make_shared<TypingRunRecord>();
    run->range = TextRange{location, newLength};
    run->oldText = oldText;
    const SelectionTriple prior =
        priorSelection.value_or(SelectionTriple{selectionAnchor, selectionHead, selection});
    run->priorAnchor = prior.anchor;
    run->priorHead = prior.head;
    run->priorSelection = prior.selection;
    // The closure shares this record with the caller. Later typing changes it in place, so one
    // registered undo covers the whole run.
    registerRunUndo(run);
    result.typingRun = std::move(run);
  } else {
    switch (*typingKind) {
      case TypingEditKind::insert:
        // Typing "a" then "b" at 5 takes the range from {5, 1} to {5, 2}. The insert must follow
        // the run's text and replace nothing, as oldText is not extended.
        typingRun->range.length += newLength;
        break;
      case TypingEditKind::deleteBackward:
        // Deleting "c" then "b" from the end of "abc" moves the location from 2 to 1 and makes
        // oldText "bc", which undo puts back at 1.
        typingRun->range.location = location;
        typingRun->oldText.prepend(oldText);
        break;
      case TypingEditKind::deleteForward:
        // Forward deletion stays at one location while the removed text arrives in reading order,
        // hence append.
        typingRun->oldText.append(oldText);
        break;
    }
    result.typingRun = std::move(typingRun);
  }

  // Without a presenter the remembered selection is clamped here, as the edit may have shortened
  // the text below it.
  if (!presenter_) {
    const qint64 n = storage_.length();
    selectionAnchor = std::clamp<qint64>(selectionAnchor, 0, n);
    selectionHead = std::clamp<qint64>(selectionHead, 0, n);
    const qint64 start = std::clamp<qint64>(selection.location, 0, n);
    selection = TextRange{start, std::clamp<qint64>(selection.length, 0, n - start)};
    snippetSession.reset();
  }

  ++textRevision_;
  isDirty = true;
  // Comes last, so the callback sees the new text, revision and dirty flag.
  if (onEdit) onEdit(*this);
  return result;
}

void OpenDocument::registerDiscreteUndo(qint64 location, qint64 newLength, const QString& oldText,
                                        bool forceIncremental, std::optional<SelectionTriple> priorSelection) {
  undoManager_.registerUndo(this, [this, location, newLength, oldText, forceIncremental, priorSelection] {
    // The range covers the text the edit put in. The selection passed along is the one before this
    // replay, so the inverse can restore it.
    replaceCharacters(TextRange{location, newLength}, oldText, std::nullopt, nullptr, forceIncremental,
                      currentSelection());
    if (priorSelection) restoreSelection(priorSelection->anchor, priorSelection->head, priorSelection->selection);
  });
}

void OpenDocument::registerRunUndo(std::shared_ptr<TypingRunRecord> run) {
  undoManager_.registerUndo(this, [this, run] {
    // Range and old text are read when the undo runs, not when it is registered, so they cover the
    // finished run.
    replaceCharacters(run->range, run->oldText, std::nullopt, nullptr, false, currentSelection());
    restoreSelection(run->priorAnchor, run->priorHead, run->priorSelection);
  });
}

void OpenDocument::replaceAllText(const QString& text) {
  if (nativeText() == text) return;
  // Closed first, so that this replacement does not join the typing step still open.
  if (presenter_) presenter_->closeTypingUndoGroup();
  const bool group = !undoManager_.isUndoing() && !undoManager_.isRedoing();
  if (group) undoManager_.beginUndoGrouping();
  replaceCharacters(TextRange{0, storage_.length()}, text);
  if (group) undoManager_.endUndoGrouping();
}

void OpenDocument::acceptDiskText(const QString& text) {
  diskSnapshot = text;
  hasDiskConflict = false;
  // The document's own text stays as it is; it counts as dirty only if it differs from the disk's.
  isDirty = nativeText() != text;
}

SelectionTriple OpenDocument::currentSelection() const {
  if (presenter_) return SelectionTriple{presenter_->selectionAnchor, presenter_->selectionHead, presenter_->selection};
  return SelectionTriple{selectionAnchor, selectionHead, selection};
}

void OpenDocument::restoreSelection(qint64 anchor, qint64 head, TextRange range) {
  selectionAnchor = anchor;
  selectionHead = head;
  selection = range;
  // The remembered copy is written even with a presenter attached, so both hold the same selection
  // afterwards.
  if (!presenter_) return;
  presenter_->selectionAnchor = anchor;
  presenter_->selectionHead = head;
  presenter_->selection = range;
  presenter_->afterSelectionChange(true, false, true);
}
