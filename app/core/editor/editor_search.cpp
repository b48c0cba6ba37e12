// In-editor search and its highlight: EditorCore's side of the find bar.
#include <algorithm>
#include <cstdlib>

#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"

// The search starts from the caret, so the focused match is the one nearest to it and the view
// scrolls only as far as that match needs. An empty query goes through the same recomputation,
// which clears the matches and reports the empty state.
void EditorCore::setSearchQuery(const QString& query) {
  currentSearchQuery = query;
  if (query.isEmpty()) {
    recomputeSearchMatches(0, false);
    return;
  }
  recomputeSearchMatches(selectionHead, true);
  if (currentMatchIndex >= 0) {
    const TextRange match = searchMatches[currentMatchIndex];
    if (const std::optional<QRectF> rect = rectForOffset(match.location, match.length)) scrollMatchIntoView(*rect);
  }
}

// Rebuilds the match list from the current query and focuses the match nearest to `near`, a text
// offset. Without a query or a document the index stays at -1, and the highlight and the listener
// are still brought up to date.
void EditorCore::recomputeSearchMatches(qint64 near, bool flash) {
  searchMatches.clear();
  currentMatchIndex = -1;
  if (currentSearchQuery.isEmpty() || !presentedDocument) {
    flashFocusedMatch(false);
    reportSearchState();
    return;
  }
  const QString& text = presentedDocument->nativeText();
  // A hit that matched nothing (a query that folds to nothing) still moves the search on.
  for (qsizetype from = 0; from < text.size();) {
    // Searching resumes after each hit, so matches never overlap: "aa" in "aaaa" is found at 0 and
    // 2.
    const qsizetype hit = text.indexOf(currentSearchQuery, from, Qt::CaseInsensitive);
    if (hit < 0) break;
    const qsizetype length = currentSearchQuery.size();
    searchMatches.append(TextRange{hit, length});
    from = hit + std::max<qsizetype>(length, 1);
  }
  // The matches are in text order, so the nearest is where the distance stops falling; the
  // strict comparison keeps the earlier of two at the same distance.
  qint64 best = -1;
  // With matches at 2, 10 and 20 and `near` at 12 the distances are 10, 2 and 8, so the loop stops
  // at the third and index 1 stays current.
  for (qsizetype i = 0; i < searchMatches.size(); ++i) {
    const qint64 distance = std::abs(searchMatches[i].location - near);
    if (best >= 0 && distance >= best) break;
    best = distance;
    currentMatchIndex = int(i);
  }
  flashFocusedMatch(flash);
  reportSearchState();
  if (host_) host_->markForDisplay();
}

void EditorCore::findNext() {
  if (!searchMatches.isEmpty()) showMatch((currentMatchIndex + 1) % int(searchMatches.size()));
}

void EditorCore::findPrevious() {
  const int count = int(searchMatches.size());
  // Adding `count` keeps the left side of the remainder from going negative: from index 0 of 3
  // this gives 2, the last match.
  if (count > 0) showMatch((currentMatchIndex + count - 1) % count);
}

void EditorCore::showMatch(int index) {
  currentMatchIndex = index;
  const TextRange match = searchMatches[index];
  if (const std::optional<QRectF> rect = rectForOffset(match.location, match.length)) scrollMatchIntoView(*rect);
  flashFocusedMatch(true);
  reportSearchState();
  if (host_) host_->markForDisplay();
}

void EditorCore::replaceCurrentMatch(const QString& replacement) {
  if (currentMatchIndex < 0 || !presentedDocument) return;
  // The edit finds the matches again near where it was, which makes the next one current.
  replaceCharacters(searchMatches[currentMatchIndex], replacement);
  // Replacing the last remaining match can leave none, so the index is tested again before it is
  // used.
  if (currentMatchIndex < 0) return;
  const TextRange match = searchMatches[currentMatchIndex];
  if (const std::optional<QRectF> rect = rectForOffset(match.location, match.length)) scrollMatchIntoView(*rect);
  flashFocusedMatch(true);
}

void EditorCore::replaceAllMatches(const QString& replacement) {
  if (searchMatches.isEmpty() || !presentedDocument) return;
  closeTypingUndoGroup();
  // Each replacement can rebuild `searchMatches`, so the loop walks a copy. It runs from the last
  // match to the first, which keeps the offsets still to be used valid whatever the replacement's
  // length.
  const QList<TextRange> matches = searchMatches;
  UndoManager& undo = presentedDocument->undoManager();
  undo.beginUndoGrouping();
  for (qsizetype i = matches.size() - 1; i >= 0; --i) replaceCharacters(matches[i], replacement);
  undo.endUndoGrouping();
}

// Ends the search with the focused match selected. The match has to be read before the list is
// cleared, and the index reset before flashFocusedMatch, which then finds no match to highlight.
void EditorCore::finishSearch() {
  if (currentMatchIndex >= 0) {
    const TextRange match = searchMatches[currentMatchIndex];
    selectionAnchor = match.location;
    selectionHead = match.location + match.length;
    selection = match;
    afterSelectionChange(true, false, true);
  }
  currentSearchQuery.clear();
  searchMatches.clear();
  currentMatchIndex = -1;
  flashFocusedMatch(false);
  if (host_) host_->markForDisplay();
  reportSearchState();
  if (host_) host_->takeFocus();
}

void EditorCore::flashFocusedMatch(bool animate) {
  std::optional<QRectF> rect;
  if (currentMatchIndex >= 0 && currentMatchIndex < searchMatches.size()) {
    const TextRange match = searchMatches[currentMatchIndex];
    rect = rectForOffset(match.location, match.length);
  }
  if (rect) {
    jumpHighlight = rect;
  } else if (!jumpFlashActive) {
    jumpHighlight.reset();
  } else {
    return;  // a jump highlight stays where it is
  }
  // Without a rectangle there is nothing to animate, so the host is told false even when a flash
  // was asked for.
  if (host_) host_->focusedMatchDidChange(animate && rect);
}

// Puts the highlight at the focused match's present rectangle, without the flash.
void EditorCore::replaceFocusedMatch() {
  if (!searchMatches.isEmpty()) flashFocusedMatch(false);
}

void EditorCore::scrollMatchIntoView(const QRectF& rect) {
  if (!host_) return;
  const std::optional<QRectF> visible = host_->scrollVisibleRect();
  if (!visible) return;
  // Keeps 40 points free above and below the match. With 100 to 500 visible and a match from 520
  // to 540, the wanted bottom is 580, so the view scrolls to 180 if the content is tall enough.
  const QRectF wanted = rect.adjusted(0, -40, 0, 40);
  double y = visible->top();
  if (wanted.top() < visible->top())
    y = std::max(0.0, wanted.top());
  else if (wanted.bottom() > visible->bottom())
    y = std::min(wanted.bottom() - visible->height(), std::max(host_->boundsHeight() - visible->height(), 0.0));
  if (std::abs(y - visible->top()) > 0.5) host_->scrollToY(y);
}

void EditorCore::reportSearchState() {
  if (onSearchStateChange) onSearchStateChange(currentMatchIndex, int(searchMatches.size()));
}
