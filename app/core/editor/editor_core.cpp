/*
 * Keeps an editor's selection, laid-out rows, syntax tokens and undo runs in step with the
 * document it presents, and tells an optional host what to redraw. An edit enters through
 * replaceCharacters, which picks its undo group; handleTextStorageEdit then moves stored offsets,
 * lays out the touched lines or the whole text, and passes the text on. Methods that change the
 * selection set anchor, head and range together before calling afterSelectionChange. The rows stay
 * sorted by offset and by y, which the binary searches depend on. A layout asked for without a
 * width or a document stays pending until handleResize can do it, and background tokens carry a
 * generation number so that outdated ones are dropped.
 */
#include "core/editor/editor_core.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/editor/editor_log.h"
#include "core/editor/line_geometry.h"
#include "core/editor/main_stall_log.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "core/editor/text_scans.h"
#include "core/shell/timer_source.h"
#include "core/workspace/open_document.h"

namespace {

const char* kindName(TypingEditKind kind) {
  switch (kind) {
    case TypingEditKind::insert:
      return "insert";
    case TypingEditKind::deleteBackward:
      return "deleteBackward";
    case TypingEditKind::deleteForward:
      return "deleteForward";
  }
  return "";
}

// Longer texts are never taken for one cluster, so a large paste costs no boundary analysis.
constexpr qsizetype longestCluster = 256;

// A one-unit text skips the boundary finder and passes unless it is half of a surrogate pair.
// Longer text passes when the first boundary after its start is its end: an emoji of two UTF-16
// units does, while "ab" has a boundary at 1 of 2 and fails. Empty text fails too.
bool isOneGrapheme(QStringView text) {
  if (text.size() == 1) return !text.at(0).isSurrogate();
  if (text.isEmpty() || text.size() > longestCluster) return false;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  return finder.toNextBoundary() == text.size();
}

double msSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// Seconds since the first call, from 1 on, so that 0 can mean "never".
double monotonicSeconds() {
  // Static, so the clock starts with the first call and all callers share it. handleResize depends
  // on the value never being 0, since it reads 0 as "no earlier change".
  static QElapsedTimer since;
  if (!since.isValid()) since.start();
  return 1 + double(since.nsecsElapsed()) / 1e9;
}

// Hands a one-shot timer that is running its callback to the event loop instead of deleting it.
void releaseFired(std::unique_ptr<QObject>& timer) {
  // The pointer is emptied before the deletion is queued, so a reset or a new timer assigned
  // during the callback can't destroy the object whose callback is still on the stack. An empty
  // pointer is left alone.
  if (QObject* fired = timer.release()) fired->deleteLater();
}

}  // namespace

EditorHost::~EditorHost() = default;
EditorTypesetter::~EditorTypesetter() = default;

// Goes by the last suffix of the path, ignoring case: "/a/Notes.TXT" and "/a/x.log" are plain,
// "/a/x.log.gz" is not. A document without a URL is not plain either, so its text gets syntax
// tokens.
bool isPlainTextDocument(const QUrl& url) {
  if (url.isEmpty()) return false;
  const QString suffix = QFileInfo(url.path()).suffix().toLower();
  return suffix == QLatin1String("txt") || suffix == QLatin1String("text") || suffix == QLatin1String("log") ||
         suffix == QLatin1String("toml");
}

QString editorFontKey(const QString& fontName, double pointSize) {
  QString size = QString::number(pointSize, 'g', QLocale::FloatingPointShortest);
  if (!size.contains(QLatin1Char('.')) && !size.contains(QLatin1Char('e')) && !size.contains(QLatin1Char('n')))
    size += QLatin1String(".0");
  return fontName + QLatin1Char('@') + size;
}

EditorCore::EditorCore(const QString& text, const QString& fontKey, double fontSize)
    : defaultFontSize(fontSize),
      theme_(EditorTheme::xcodeDefault()),
      fontKey_(fontKey),
      retokenizeQueue_(std::make_unique<QThreadPool>()),
      spellChecker_(std::make_unique<VorelSpellChecker>()) {
  retokenizeQueue_->setObjectName(QStringLiteral("com.vorel.retokenize"));
  // One thread keeps tokenisations from overlapping, so a later request can't be overtaken by an
  // earlier one that takes longer.
  retokenizeQueue_->setMaxThreadCount(1);
  attach(std::make_shared<OpenDocument>(QUrl(), text, std::nullopt));
  // Computed now because rebuildLines uses cachedTokens as they are unless tokensStale is set.
  cachedTokens = tokensFor(text);
  rebuildLines();  // without a width this only leaves a full rebuild pending
  installMainStallLog();
  scheduleSpellRecheck(true, 0.12);
}

EditorCore::~EditorCore() {
  // An open run would leave the document's history inside a group nobody closes.
  closeTypingUndoGroup();
  // A tokenise still running posts its result to this object, which must outlive it.
  retokenizeQueue_->waitForDone();
}

// Plain text gives an empty list, so layout and styling take the same path as for highlighted
// text, just without tokens.
QList<RunelSyntaxToken> EditorCore::tokensFor(const QString& text) const {
  if (plainText_) return {};
  return RunelBridge::highlightTokens(text);
}

// The id stands for the theme's content: a theme with the current id is stored, but nothing is
// restyled. With a new id the format table is emptied before the rebuild, because styleRuns works
// with it and must not meet entries made under the old theme.
void EditorCore::setTheme(const EditorTheme& theme) {
  const bool sameId = theme.id == theme_.id;
  theme_ = theme;
  if (sameId) return;
  formatTable.clear();
  if (host_) host_->applyThemeColors();
  rebuildLines();
  if (host_) host_->markForDisplay();
}

// The key must change whenever the font or its size does: an equal key returns early here, and a
// parked layout is matched by it as well.
void EditorCore::setFontKey(const QString& key) {
  if (key == fontKey_) return;
  fontKey_ = key;
  rowEndCache_.clear();
  rebuildLines();
  if (host_) {
    host_->updateCaret();
    host_->markForDisplay();
  }
}

void EditorCore::setPlainText(bool on) {
  if (on == plainText_) return;
  plainText_ = on;
  // A background tokenisation begun under the old setting now has an outdated number, so
  // applyRetokenize drops its result.
  ++retokenizeGeneration;
  if (isPresenting) return;  // the switch computes its tokens itself
  cachedTokens = presentedDocument ? tokensFor(presentedDocument->nativeText()) : QList<RunelSyntaxToken>();
  rebuildLines();
  if (host_) host_->markForDisplay();
}

void EditorCore::setSpellCheckingEnabled(bool on) {
  if (on == spellCheckingEnabled_) return;
  spellCheckingEnabled_ = on;
  if (on) {
    scheduleSpellRecheck(true, 0.12);
    return;
  }
  clearMisspellings();
}

// Inserting one cluster at an empty range is typing, except for a line feed or a tab; so is
// removing one unit or one cluster with nothing in its place. Everything else gives nullopt and
// becomes an undo step of its own. The selection must still be the one from before the edit, as it
// tells the direction: removing 4..5 with the caret at 5 is a backward deletion, with the caret at
// 4 a forward one.
std::optional<TypingEditKind> EditorCore::classifyTypingEdit(TextRange range, const QString& text) const {
  if (range.length == 0 && isOneGrapheme(text) && !text.contains(QLatin1Char('\n')) && text != QLatin1String("\t"))
    return TypingEditKind::insert;
  // Deleting one cluster is typing too, however many units it spans.
  if (range.length >= 1 && text.isEmpty() && presentedDocument &&
      (range.length == 1 || isOneGrapheme(QStringView(presentedDocument->nativeText()).mid(range.location, range.length))))
    return range.location + range.length == selection.location ? TypingEditKind::deleteBackward
                                                               : TypingEditKind::deleteForward;
  return std::nullopt;
}

// Runs before the text changes, so that the edit is recorded inside the group opened here. An edit
// joins the open run when it has the same kind and sits where the last one left off: typing at 10
// expects 11, so a character at 11 joins and one at 20 closes the run and opens another.
void EditorCore::extendTypingUndoGroup(TypingEditKind kind, qint64 location, qint64 insertedLength, qint64 removedLength) {
  const bool logs = editorLogsOn();
  // A backward deletion continues the run when it ends where the last one began.
  const qint64 joinAt = kind == TypingEditKind::deleteBackward ? location + removedLength - 1 : location;
  if (typingGroupOpen && kind == typingGroupKind && joinAt == typingExpectedLocation) {
    if (logs) editorLog(QStringLiteral("⏱UNDO group EXTEND: kind=%1 loc=%2").arg(QLatin1String(kindName(kind))).arg(location));
  } else {
    if (typingGroupOpen) {
      if (logs)
        editorLog(QStringLiteral("⏱UNDO group BREAK: kind=%1 prev=%2 loc=%3 expected=%4")
                      .arg(QLatin1String(kindName(kind)), QLatin1String(kindName(typingGroupKind)))
                      .arg(location)
                      .arg(typingExpectedLocation));
      closeTypingUndoGroup();
    }
    presentedDocument->undoManager().beginUndoGrouping();
    typingGroupOpen = true;
    typingGroupKind = kind;
    if (logs) editorLog(QStringLiteral("⏱UNDO group OPEN: kind=%1 loc=%2").arg(QLatin1String(kindName(kind))).arg(location));
  }
  // An insertion advances by its UTF-16 length, so the character after an emoji joins the run.
  switch (kind) {
    case TypingEditKind::insert:
      typingExpectedLocation = location + insertedLength;
      break;
    case TypingEditKind::deleteBackward:
      // Matches joinAt above, whatever the length of the next cluster. Backspace removing 4..5
      // leaves 3 here; removing a two-unit emoji at 2..4 next gives joinAt 2 + 2 - 1 = 3, so it
      // joins.
      typingExpectedLocation = location - 1;
      break;
    case TypingEditKind::deleteForward:
      // A forward deletion leaves the caret in place, so the next one starts at the same offset.
      typingExpectedLocation = location;
      break;
  }
  // Assigning the new timer destroys the one before, so the delay counts from the latest typing
  // edit and a pause in typing ends the run.
  typingTimer_ = TimerSource::current().singleShot(500, this, [this] {
    releaseFired(typingTimer_);
    closeTypingUndoGroup();
  });
}

// Can be called with no run open: the flag guards endUndoGrouping, which has to pair with the
// beginUndoGrouping of extendTypingUndoGroup. The timer and activeTypingRun are dropped either
// way, so the next typing edit starts afresh. It has to run while presentedDocument is still the
// one whose group was opened.
void EditorCore::closeTypingUndoGroup() {
  typingTimer_.reset();
  activeTypingRun.reset();
  if (!typingGroupOpen) return;
  if (editorLogsOn()) editorLog(QStringLiteral("⏱UNDO group CLOSE (kind=%1)").arg(QLatin1String(kindName(typingGroupKind))));
  if (presentedDocument) presentedDocument->undoManager().endUndoGrouping();
  typingGroupOpen = false;
  typingExpectedLocation = -1;
}

// A typing edit goes into the run's group, which stays open for the next key. Any other edit
// closes that run and gets a group opened and closed around it. While an undo or redo is
// replaying, no group is touched, since the undo manager is in the middle of its own step. Returns
// the range of the new text, and needs a presented document.
TextRange EditorCore::replaceCharacters(TextRange range, const QString& text) {
  QElapsedTimer clock;
  clock.start();
  UndoManager& undo = presentedDocument->undoManager();
  const bool replaying = undo.isUndoing() || undo.isRedoing();
  std::optional<TypingEditKind> kind;
  if (!replaying) {
    kind = classifyTypingEdit(range, text);
    if (kind) {
      extendTypingUndoGroup(*kind, range.location, text.size(), range.length);
    } else {
      closeTypingUndoGroup();
      undo.beginUndoGrouping();
    }
  }
  // Taken before the text changes, while the three values still describe the old text.
  const SelectionTriple prior{selectionAnchor, selectionHead, selection};
  // The typing run returned by the last typing edit goes in again, so consecutive edits share it.
  // It is null for an edit that is not typing and for the first of a run, because
  // extendTypingUndoGroup has just cleared it when it broke the old run.
  OpenDocument::EditResult result = presentedDocument->replaceCharacters(
      range, text, kind, kind ? activeTypingRun : nullptr, pendingForceIncremental, prior);
  if (kind)
    activeTypingRun = result.typingRun;
  else if (!replaying)
    undo.endUndoGrouping();
  const double ms = msSince(clock);
  if (ms > 0.5) editorTimingLog(QStringLiteral("  replaceChars(storage+undo)"), ms);
  return TextRange{result.location, result.newLength};
}

// The run being typed is closed first, so the undo manager finds it as a finished group and
// reverts it as one step.
void EditorCore::undo() {
  closeTypingUndoGroup();
  presentedDocument->undoManager().undo();
}

void EditorCore::redo() {
  closeTypingUndoGroup();
  presentedDocument->undoManager().redo();
}

// Anchor and head keep their direction while the range is always ordered: anchor 9 and head 4 give
// {4, 5}. Both ends are clamped to the text. Unlike selectRange, this leaves an open typing run
// alone.
void EditorCore::selectAndReveal(qint64 anchor, qint64 head) {
  const qint64 length = presentedDocument ? presentedDocument->storage().length() : 0;
  anchor = std::clamp<qint64>(anchor, 0, length);
  head = std::clamp<qint64>(head, 0, length);
  selectionAnchor = anchor;
  selectionHead = head;
  selection = TextRange{std::min(anchor, head), std::abs(head - anchor)};
  afterSelectionChange(true, false, true);
}

void EditorCore::selectRange(TextRange range) {
  closeTypingUndoGroup();
  const qint64 length = presentedDocument->storage().length();
  const qint64 start = std::clamp<qint64>(range.location, 0, length);
  // A negative length counts as 0 and the end is cut to the text: in a text of 10, {8, 5} selects
  // 8..10.
  const qint64 end = std::clamp<qint64>(range.location + std::max<qint64>(0, range.length), start, length);
  selectionAnchor = start;
  selectionHead = end;
  selection = TextRange{start, end - start};
  afterSelectionChange(true, false, true);
}

// Goes to a range and centres it, either selecting it or placing the caret at its start and
// flashing it. The order counts: the selection is set first, because centring works from the
// head's caret rectangle.
void EditorCore::jumpTo(TextRange range, bool select) {
  QElapsedTimer clock;
  clock.start();
  closeTypingUndoGroup();
  const qint64 length = presentedDocument->storage().length();
  const qint64 start = std::clamp<qint64>(range.location, 0, length);
  const qint64 end = std::max(start, std::min(length, range.location + range.length));
  // A jump ends the one before; the highlight of a current search match stays.
  jumpFlashActive = false;
  if (searchMatches.isEmpty()) jumpHighlight.reset();
  selectionAnchor = start;
  selectionHead = select ? end : start;
  selection = TextRange{start, select ? end - start : 0};
  // No scrolling to the head here, since centerHeadInView places it right after.
  afterSelectionChange(false, false, true);
  centerHeadInView();
  const bool highlight = !select && start < end;
  if (highlight) {
    jumpFlashActive = true;
    // rectForOffset stays on one row, so a target spanning several rows is highlighted on its
    // first row only.
    jumpHighlight = rectForOffset(start, end - start);
  }
  if (host_) {
    host_->focusedMatchDidChange(highlight);
    host_->markForDisplay();
  }
  if (editorLogsOn() && msSince(clock) > 3)
    editorTimingLog(QStringLiteral("⏱SEARCHNAV editor jump loc=%1").arg(range.location), msSince(clock));
}

// Clears the pending fields with which a caller describes an edit in advance.
// handleTextStorageEdit reads them, so this must come after the text has changed. -1 means "not
// described", and the range reported with the edit is used instead. The location is copied first
// because the search below needs it after the reset, and pendingForceIncremental is cleared only
// on request.
void EditorCore::finishEdit(bool forceIncremental) {
  const qint64 location = pendingEditLocation;
  pendingEditNewLength = -1;
  pendingEditLocation = -1;
  pendingEditInsertedNewline = false;
  if (forceIncremental) pendingForceIncremental = false;
  deferCaretToSelectionChange = false;
  // The offsets of the old matches may no longer fit the text, so an active search runs again.
  if (!currentSearchQuery.isEmpty()) recomputeSearchMatches(std::max<qint64>(0, location), false);
}

// Must run after anchor, head and selection are set, as the steps below read them. caretAtRowEnd
// is settled before the caret is updated or scrolled to, because headRow depends on it. Without
// `report`, a cursor report still waiting is dropped as well, so that an older position is not
// sent later.
void EditorCore::afterSelectionChange(bool scrollToHead, bool keepPreferredColumn, bool report) {
  QElapsedTimer clock;
  clock.start();
  const bool logs = editorLogsOn();
  QElapsedTimer step;
  auto timed = [&](const char* label) {
    if (logs && msSince(step) > 2) editorTimingLog(QLatin1String(label), msSince(step));
    step.start();
  };
  if (!keepPreferredColumn) preferredVerticalX.reset();
  spellCaretDidSettle();
  // The row-end side holds for one selection change: a move that ends there sets the pending flag
  // beforehand, and a change that doesn't set it clears the side.
  caretAtRowEnd = std::exchange(pendingCaretAtRowEnd_, false);
  pendingAutoClose.reset();
  step.start();
  if (host_) host_->updateCaret();
  timed("  selChange.caret");
  updateBracketMatch();
  timed("  selChange.bracket");
  // An edit asks for candidates at the new caret; any other caret change ends completion.
  if (pendingCompletionRefresh) {
    pendingCompletionRefresh = false;
    if (host_) host_->requestCompletion();
  } else if (host_ && host_->isCompletionShown()) {
    host_->dismissCompletion();
  }
  timed("  selChange.completion");
  cachedActiveLineNumbers = activeLineNumbers();
  if (host_) host_->markForDisplay();
  if (scrollToHead) scrollHeadIntoView();
  timed("  selChange.linesScroll");
  const bool movedByEdit = cursorMovedByEdit;
  // Taken here, so the callback queued by handleTextStorageEdit finds the flag cleared and does
  // not report the same edit a second time.
  cursorMovedByEdit = false;
  if (report)
    reportCursor(movedByEdit);
  else
    cursorReportTimer_.reset();
  if (host_) host_->selectionDidChange(scrollToHead, keepPreferredColumn, report);
  if (logs && msSince(clock) > 0.7) editorTimingLog(QStringLiteral("afterSelectionChange"), msSince(clock));
}

// Reports the start of the selection, at once after an edit and otherwise after a delay. Each new
// report replaces the waiting timer, so a held arrow key sends one position when it comes to rest
// rather than one per step.
void EditorCore::reportCursor(bool movedByEdit) {
  if (!onCursorChange) return;
  const qint64 location = selection.location;
  cursorReportTimer_.reset();
  if (movedByEdit) {
    onCursorChange(location, true);
    return;
  }
  cursorReportTimer_ = TimerSource::current().singleShot(250, this, [this, location] {
    releaseFired(cursorReportTimer_);
    if (onCursorChange) onCursorChange(location, false);
  });
}

// The row as drawn, without its line feed: the row {0, 6} of "hello\n" gives "hello". Caret and
// click positions are measured on this string. The length is cut to the text's end, so a range
// reaching past it can't read outside the text; a bad index or no document gives an empty string.
QString EditorCore::lineText(qsizetype index) const {
  if (index < 0 || index >= lines.size() || !presentedDocument) return {};
  const QString& text = presentedDocument->nativeText();
  const TextRange range = lines[index].range;
  qint64 length = std::min<qint64>(range.length, text.size() - range.location);
  if (length > 0 && text.at(range.location + length - 1) == QLatin1Char('\n')) --length;
  return text.mid(range.location, std::max<qint64>(0, length));
}

double EditorCore::lineCaretX(qsizetype index, qint64 at) const {
  const QString drawn = lineText(index);
  return typesetter_ ? typesetter_->caretOffset(drawn, std::clamp<qint64>(at, 0, drawn.size())) : 0;
}

qint64 EditorCore::lineIndexAtX(qsizetype index, double x) const {
  const QString drawn = lineText(index);
  const qint64 at = typesetter_ ? typesetter_->indexAtX(drawn, x) : 0;
  return std::clamp<qint64>(at, 0, drawn.size());
}

// Finds the first row that ends after the offset. With rows {0, 6} and {6, 4}, offset 5 gives row
// 0, 6 gives row 1, and 10 or more gives the last row, which is how the end of the text gets one.
// An offset at a soft wrap belongs to the row starting there; headRow deals with the other side.
// No rows, or an offset before the first, gives nullopt.
std::optional<qsizetype> EditorCore::lineIndex(qint64 offset) const {
  if (lines.isEmpty() || offset < lines.front().range.location) return std::nullopt;
  const auto it = std::partition_point(lines.begin(), lines.end(), [offset](const VorelLine& line) {
    return line.range.location + line.range.length <= offset;
  });
  if (it == lines.end()) return lines.size() - 1;
  return it - lines.begin();
}

// A zero-width rectangle in the view's coordinates, with x counted from behind the gutter and the
// text inset. An offset past the row's drawn text is drawn at its end. At a soft wrap this is the
// start of the lower row, so code that follows the head uses headCaretRect instead.
std::optional<QRectF> EditorCore::caretRect(qint64 offset) const {
  if (lines.isEmpty()) return std::nullopt;
  const double origin = gutterWidth + LineGeometry::textInset;
  const std::optional<qsizetype> index = lineIndex(offset);
  const qsizetype i = index.value_or(lines.size() - 1);
  const VorelLine& line = lines[i];
  const QString drawn = lineText(i);
  const qint64 at = index ? std::clamp<qint64>(offset - line.range.location, 0, drawn.size()) : drawn.size();
  const double x = typesetter_ ? typesetter_->caretOffset(drawn, at) : 0;
  return QRectF(origin + x, line.yPos, 0, line.height);
}

// A point above the rows gives the start of the first, one below them the end of the text, and one
// left of the text the start of its row. The result is capped at rowEnd, so a click far right of a
// wrapped row lands before its trailing blanks.
qint64 EditorCore::characterIndexAtPoint(QPointF point, bool* atRowEnd) const {
  if (atRowEnd) *atRowEnd = false;
  if (lines.isEmpty()) return 0;
  if (point.y() < lines.front().yPos) return lines.front().range.location;
  const auto it = std::partition_point(lines.begin(), lines.end(), [&point](const VorelLine& line) {
    return line.yPos + line.height <= point.y();
  });
  if (it == lines.end()) return presentedDocument ? presentedDocument->storage().length() : 0;
  const qsizetype i = it - lines.begin();
  const QString drawn = lineText(i);
  const double x = std::max(0.0, point.x() - (gutterWidth + LineGeometry::textInset));
  const qint64 index = typesetter_ ? typesetter_->indexAtX(drawn, x) : 0;
  const qint64 offset = std::min(it->range.location + std::clamp<qint64>(index, 0, drawn.size()), rowEnd(i));
  // At a soft wrap one offset names two places, the end of this row and the start of the next. The
  // flag tells the caller that the upper one was hit.
  if (atRowEnd) *atRowEnd = needsRowEndAffinity(i, offset);
  return offset;
}

// Only the first row of a logical line carries a number, so a following row without one means that
// this row was wrapped. The last row never counts as wrapped.
bool EditorCore::isWrappedRow(qsizetype index) const {
  return index >= 0 && index + 1 < lines.size() && !lines[index + 1].logicalLineNumber;
}

// The offset where the caret stands at the row's end; the index must be valid. A wrapped row
// leaves out its trailing blanks, because the offset after them is already the next row's start:
// "abc " at 20 gives 23 when wrapped and 24 otherwise.
qint64 EditorCore::rowEnd(qsizetype index) const {
  const qint64 start = lines[index].range.location;
  const QString drawn = lineText(index);
  qint64 end = drawn.size();
  if (isWrappedRow(index)) {
    while (end > 0 && (drawn.at(end - 1) == QLatin1Char(' ') || drawn.at(end - 1) == QLatin1Char('\t'))) --end;
    // A row of blanks alone keeps its wrap point.
    if (end == 0) end = drawn.size();
  }
  return start + end;
}

bool EditorCore::needsRowEndAffinity(qsizetype index, qint64 offset) const {
  return isWrappedRow(index) && offset == lines[index + 1].range.location;
}

// Gives the row above the one lineIndex finds when the caret was placed at the end of a wrapped
// row. The flag is checked against the current rows, so one that no longer fits a wrap after a new
// layout has no effect.
std::optional<qsizetype> EditorCore::headRow() const {
  if (lines.isEmpty()) return std::nullopt;
  const qsizetype row = lineIndex(selectionHead).value_or(lines.size() - 1);
  if (caretAtRowEnd && row > 0 && needsRowEndAffinity(row - 1, selectionHead)) return row - 1;
  return row;
}

std::optional<QRectF> EditorCore::headCaretRect() const {
  const std::optional<qsizetype> row = headRow();
  if (!row || *row == lineIndex(selectionHead)) return caretRect(selectionHead);
  // At the end of the row's drawn text, which lineCaretX clamps to.
  const double x = lineCaretX(*row, std::numeric_limits<qint64>::max());
  return QRectF(gutterWidth + LineGeometry::textInset + x, lines[*row].yPos, 0, lines[*row].height);
}

// Covers one row at most: in the row "hello" at 0, a range from 3 to 20 gives the box of "lo". The
// width is at least 2, so an empty range or one holding just the line feed can still be seen.
std::optional<QRectF> EditorCore::rectForOffset(qint64 location, qint64 length) const {
  const std::optional<qsizetype> index = lineIndex(location);
  if (!index) return std::nullopt;
  const VorelLine& line = lines[*index];
  const QString drawn = lineText(*index);
  const qint64 from = std::clamp<qint64>(location - line.range.location, 0, drawn.size());
  const qint64 to = std::clamp<qint64>(location + length - line.range.location, from, drawn.size());
  const double start = typesetter_ ? typesetter_->caretOffset(drawn, from) : 0;
  const double end = typesetter_ ? typesetter_->caretOffset(drawn, to) : 0;
  const double origin = gutterWidth + LineGeometry::textInset;
  return QRectF(origin + start, line.yPos, std::max(end - start, 2.0), line.height);
}

TextRange EditorCore::lineBounds(qint64 offset) const {
  return TextScans::lineBounds(presentedDocument->nativeText(), offset);
}

TextRange EditorCore::wordRange(qint64 offset) const {
  return TextScans::wordRange(presentedDocument->nativeText(), offset);
}

bool EditorCore::isWordCharacterBefore(qint64 offset) const {
  return TextScans::isWordCharacterBefore(presentedDocument->nativeText(), offset);
}

std::optional<qint64> EditorCore::matchingBracket(qint64 offset) const {
  return TextScans::matchingBracket(presentedDocument->nativeText(), offset);
}

// The distance to the next offset's caret if that lies further right on the same row. Before a
// line feed the next caret is on another row, and at the end of the text there is none; the width
// of an "n" is used then.
double EditorCore::caretCellWidth(qint64 offset) const {
  const qint64 length = presentedDocument ? presentedDocument->storage().length() : 0;
  const std::optional<QRectF> here = caretRect(offset);
  if (here && offset < length) {
    const std::optional<QRectF> next = caretRect(offset + 1);
    if (next && std::abs(next->center().y() - here->center().y()) <= 1 && next->left() > here->left())
      return next->left() - here->left();
  }
  return typesetter_ ? typesetter_->caretOffset(QStringLiteral("n"), 1) : 0;
}

int EditorCore::visibleLineCount() const {
  const std::optional<QRectF> visible = host_ ? host_->scrollVisibleRect() : std::nullopt;
  const double height = visible ? visible->height() : 600;
  // The font's own height: the line height without its 1.2 spacing.
  const double row = std::max(1.0, cachedLineHeight / 1.2);
  // Half of the rows that fit, and at least 1: a height of 600 with a line height of 18 gives rows
  // of 15, so 40 fit and the result is 20. Without a visible rectangle the height is taken as 600.
  return std::max(1, int(height / row * 0.5));
}

// Starts from the numbered first row of the logical line, because wrapped rows have no number and
// take the last one seen. A selection that stops exactly where a line begins does not touch that
// line: with rows {0, 5} and {5, 5}, the selection {2, 3} gives the first number only. A caret at
// the very end of the text counts for the last row.
QSet<qint64> EditorCore::activeLineNumbers() const {
  QSet<qint64> numbers;
  const std::optional<qsizetype> at = LineGeometry::lineIndexAtOffset(lines, selection.location);
  if (!at) return numbers;
  qsizetype i = *at;
  while (i > 0 && !lines[i].logicalLineNumber) --i;
  const qint64 selectionEnd = selection.location + selection.length;
  std::optional<qint64> number;
  for (; i < lines.size(); ++i) {
    const VorelLine& line = lines[i];
    const qint64 start = line.range.location;
    const qint64 end = start + line.range.length;
    if (selection.length > 0 && start >= selectionEnd) break;
    if (line.logicalLineNumber) number = line.logicalLineNumber;
    const bool touched = selection.length == 0
                             ? (selection.location >= start && selection.location < end) ||
                                   (i == lines.size() - 1 && selection.location == end)
                             : start < selectionEnd && end > selection.location;
    if (touched && number) numbers.insert(*number);
    if (selection.length == 0 && start > selection.location) break;
  }
  return numbers;
}

// Looks at the character before a caret without a selection: with the caret at 3 in "(a)", offset
// 2 is tested and its partner looked up. The caret is checked against the text's length because
// the selection may still be the one from before an edit. The host is also told when a shown match
// goes away.
void EditorCore::updateBracketMatch() {
  const std::optional<QRectF> before = bracketMatchRect;
  bracketMatchRect.reset();
  const qint64 caret = selection.location;
  const QString& text = presentedDocument->nativeText();
  if (selection.length == 0 && caret > 0 && caret <= text.size() &&
      QStringLiteral("$()[]{}").contains(text.at(caret - 1))) {
    if (const std::optional<qint64> partner = matchingBracket(caret - 1)) bracketMatchRect = rectForOffset(*partner, 1);
  }
  // Every change restarts the highlight's fade, so the host hears of each one that shows.
  if (host_ && (bracketMatchRect || before)) host_->bracketMatchDidChange();
}

// Scrolls by the least that leaves 12 units free around the head's caret, and not at all if they
// are free already. With 100..500 visible and a caret at 495..510, the new top is 510 + 12 - 400 =
// 122, provided the content is tall enough. The result stays between 0 and the last full screen.
void EditorCore::scrollHeadIntoView() {
  QElapsedTimer clock;
  clock.start();
  if (!host_) return;
  const std::optional<QRectF> visible = host_->scrollVisibleRect();
  const std::optional<QRectF> caret = headCaretRect();
  if (!visible || !caret) return;
  const double margin = 12;
  const double visibleHeight = visible->height();
  double y = visible->top();
  if (visible->top() > caret->top() - margin)
    y = std::max(caret->top() - margin, 0.0);
  else if (visible->bottom() < caret->bottom() + margin)
    y = std::min(caret->bottom() + margin - visibleHeight, std::max(host_->boundsHeight() - visibleHeight, 0.0));
  if (std::abs(y - visible->top()) > 0.5) host_->scrollToY(y);
  if (editorLogsOn() && msSince(clock) > 0.5) editorTimingLog(QStringLiteral("  scrollHeadIntoView"), msSince(clock));
}

void EditorCore::scrollToY(double y) {
  if (host_) host_->scrollToY(y);
}

void EditorCore::centerHeadInView() {
  if (!host_) return;
  const std::optional<QRectF> visible = host_->scrollVisibleRect();
  const std::optional<QRectF> caret = headCaretRect();
  if (!visible || !caret) return;
  const double visibleHeight = visible->height();
  // Near the start or the end of the content the limits win, and the caret sits off centre.
  // Content lower than the view gives 0.
  const double y = std::min(std::max(caret->center().y() - visibleHeight * 0.5, 0.0),
                            std::max(host_->boundsHeight() - visibleHeight, 0.0));
  if (std::abs(y - visible->top()) > 0.5) host_->scrollToY(y);
}

// Without a scroll area the host's whole bounds count as visible, and without a host, or one with
// no height, the top 2000 units do, so the code that works on visible rows always has a rectangle.
QRectF EditorCore::visibleRect() const {
  if (host_) {
    if (const std::optional<QRectF> visible = host_->scrollVisibleRect()) return *visible;
    if (host_->boundsHeight() > 0) return QRectF(0, 0, boundsWidth_, host_->boundsHeight());
  }
  return QRectF(0, 0, boundsWidth_, 2000);
}

// Returns the rows to draw, with their colours brought up to date first. One outdated row is
// enough to stop the search, since recolorVisible restyles and stamps the whole visible span.
LineGeometry::Span EditorCore::prepareVisibleLines() {
  const QRectF visible = visibleRect();
  const LineGeometry::Span span = LineGeometry::visibleLineRange(lines, visible.top(), visible.bottom(), cachedLineHeight);
  for (qsizetype i = span.first; i <= span.last && i < lines.size(); ++i) {
    if (lines[i].coloredGeneration != qint64(colorGeneration)) {
      recolorVisible();
      break;
    }
  }
  return span;
}

// Replacing the timer restarts the wait, so a series of quick edits costs one tokenisation of the
// whole text after it pauses.
void EditorCore::scheduleRetokenize() {
  retokenizeTimer_ = TimerSource::current().singleShot(250, this, [this] { runRetokenize(); });
}

void EditorCore::runRetokenize() {
  releaseFired(retokenizeTimer_);
  if (!presentedDocument) return;
  // Everything the worker needs is copied here, so it reads no editor state while editing goes on.
  // The copied string shares its data with the document's until one of them changes.
  const quint64 generation = retokenizeGeneration;
  const QString text = presentedDocument->nativeText();
  const bool plain = plainText_;
  const QPointer<EditorCore> guard(this);
  retokenizeQueue_->start([this, guard, generation, text, plain] {
    QElapsedTimer clock;
    clock.start();
    QList<RunelSyntaxToken> tokens = plain ? QList<RunelSyntaxToken>() : RunelBridge::highlightTokens(text);
    const double ms = msSince(clock);
    // The destructor waits for this task, so `this` is alive for the post; the guard decides.
    QMetaObject::invokeMethod(
        this,
        [guard, generation, tokens = std::move(tokens), ms] {
          if (guard) guard->applyRetokenize(generation, tokens, ms);
        },
        Qt::QueuedConnection);
  });
}

// An edit, a document switch or a change of the plain-text setting raises retokenizeGeneration,
// and tokens found for the earlier state are dropped because their offsets may not fit. Raising
// colorGeneration marks all rows as outdated: the visible ones are restyled here, the others by
// prepareVisibleLines when they scroll into view.
void EditorCore::applyRetokenize(quint64 generation, const QList<RunelSyntaxToken>& tokens, double ms) {
  if (generation != retokenizeGeneration) return;
  cachedTokens = tokens;
  ++colorGeneration;
  QElapsedTimer clock;
  clock.start();
  recolorVisible();
  const double recolorMs = msSince(clock);
  if (host_) {
    host_->linesDidChange();
    host_->markForDisplay();
  }
  if (editorLogsOn()) {
    editorLog(QString::asprintf("⏱ bgRetokenize(applied) parse=%.1fms", ms));
    editorTimingLog(QStringLiteral("  recolorVisible"), recolorMs);
  }
}

void EditorCore::recolorVisible() {
  if (lines.isEmpty() || !presentedDocument) return;
  const QRectF visible = visibleRect();
  const LineGeometry::Span span = LineGeometry::visibleLineRange(lines, visible.top(), visible.bottom(), cachedLineHeight);
  const qint64 start = lines[span.first].range.location;
  const qint64 end = std::min<qint64>(lines[span.last].range.location + lineText(span.last).size(),
                                      presentedDocument->storage().length());
  // Stamped before the early return, so a visible span without any text is not taken up again on
  // every prepareVisibleLines.
  for (qsizetype i = span.first; i <= span.last; ++i) lines[i].coloredGeneration = qint64(colorGeneration);
  if (start >= end) return;
  assignFormatRuns(lines, span.first, span.last,
                   styleRuns(cachedTokens, theme_, TextRange{start, end - start}, formatTable));
}

void EditorCore::hideFocusedMatchLayer() {
  jumpHighlight.reset();
  if (host_) host_->focusedMatchDidChange(false);
}

void EditorCore::textStorageDidEdit(TextRange edited, qint64 changeInLength) {
  handleTextStorageEdit(edited, changeInLength);
}

namespace {
// Above this many units the whole text is never tokenised during an edit.
constexpr qint64 largeDocumentLength = 20000;
// Edits this long are laid out in full unless the caller forces the incremental path.
constexpr qint64 largeEditLength = 257;
}  // namespace

// Called once the text has changed. `edited` is the range of the new text and `delta` the change
// in length, so the replaced text ended at edited.location + edited.length - delta: putting 5
// units in place of 3 at offset 10 gives {10, 5}, delta 2 and an old end of 13. The rows still
// have their old offsets until the layout below. The selection itself is not moved here.
void EditorCore::handleTextStorageEdit(TextRange edited, qint64 delta) {
  QElapsedTimer clock;
  clock.start();
  ++retokenizeGeneration;
  jumpFlashActive = false;
  jumpHighlight.reset();
  const QString& text = presentedDocument->nativeText();
  const bool insertedNewline = pendingEditLocation >= 0 ? pendingEditInsertedNewline
                                                        : text.mid(edited.location, edited.length).contains(QLatin1Char('\n'));
  const UndoManager& undo = presentedDocument->undoManager();
  const bool replaying = undo.isUndoing() || undo.isRedoing();
  // Kept until afterSelectionChange, which asks for the candidates once the caret has its new
  // place.
  pendingCompletionRefresh = !replaying && !insertedNewline && !plainText_;

  cursorMovedByEdit = true;
  // Covers an edit that no selection change follows before the event loop runs again. If
  // afterSelectionChange has come first, the flag is already cleared and this does nothing.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!cursorMovedByEdit) return;
        cursorMovedByEdit = false;
        cursorReportTimer_.reset();
        if (onCursorChange) onCursorChange(selection.location, true);
      },
      Qt::QueuedConnection);

  shiftSnippetStops(edited, delta);
  // Marked text follows edits made elsewhere and is forgotten once one reaches into it; the input
  // client sets the range anew after its own edits.
  if (markedTextRange.location >= 0) {
    // Compared in old offsets. An edit that ends at or before the marked text moves it, one that
    // starts behind it changes nothing, and one that reaches into it forgets it. For marked text
    // {10, 4}, a character inserted at 10 has the old end 10 and moves it to 11.
    const qint64 oldEnd = edited.location + edited.length - delta;
    if (oldEnd <= markedTextRange.location)
      markedTextRange.location += delta;
    else if (edited.location < markedTextRange.location + markedTextRange.length)
      markedTextRange = TextRange{-1, 0};
  }

  const qint64 editedLength = pendingEditNewLength >= 0 ? pendingEditNewLength : edited.length;
  const qint64 location = pendingEditLocation >= 0 ? pendingEditLocation : edited.location;
  const bool full = editedLength >= largeEditLength && !pendingForceIncremental;
  lastIncrementalBail.clear();
  if (!typesetter_ || pendingFullRebuild) {
    // Nothing is laid out (no font side, or no width yet): the next full layout does it all.
    tokensStale = true;
    lastEditPath = QStringLiteral("deferred");
  } else if (plainText_ || text.size() <= largeDocumentLength || full) {
    // Up to 20000 units the whole text is tokenised within the edit, and plain text costs nothing
    // here at any size. The tokens are then current, so a background run still waiting is
    // cancelled below. Longer highlighted text takes the next branch unless the edit itself needs
    // a full layout.
    cachedTokens = tokensFor(text);
    const bool laidOut = !full && relayoutIncrementally(location, editedLength, delta, false);
    if (!laidOut) rebuildLines();
    lastEditPath = laidOut ? QStringLiteral("incr") : QStringLiteral("full");
    retokenizeTimer_.reset();
  } else if (relayoutIncrementally(location, editedLength, delta, true)) {
    scheduleRetokenize();
    lastEditPath = QStringLiteral("incr-local");
  } else {
    editorLog(QStringLiteral("⏱ INCR-BAILED → full rebuild (largeDoc path)"));
    cachedTokens = tokensFor(text);
    rebuildLines();
    retokenizeTimer_.reset();
    lastEditPath = QStringLiteral("full-largeDoc");
  }

  if (host_) {
    host_->updateCaret();
    host_->markForDisplay();
  }
  QElapsedTimer spellClock;
  spellClock.start();
  spellTextDidEdit(location, editedLength, delta);
  const double spellMs = msSince(spellClock);
  shiftDiagnosticAnchors(location, editedLength, delta);
  layoutDiagnosticBanners();
  armDiagnosticDisplayTimer();
  if (editorLogsOn())
    editorLog(QString::asprintf("⏱ edit: total=%.1fms spellSync=%.1fms delta=%lld editedLen=%lld docLen=%lld path=%s",
                                msSince(clock), spellMs, qlonglong(delta), qlonglong(edited.length), qlonglong(text.size()),
                                qPrintable(lastEditPath)));
  // One undo or redo may change the text several times, so its pushes are merged; an ordinary edit
  // is passed on at once.
  if (replaying) {
    scheduleCoalescedTextPush();
  } else {
    QElapsedTimer push;
    push.start();
    pushTextToModel();
    if (msSince(push) > 0.5) editorTimingLog(QStringLiteral("  onTextChange(native)"), msSince(push));
  }
}

// Stops behind the replaced text move by delta, stops before it stay, and those the edit reaches
// into are dropped. For a stop {10, 3}, typing at 10 moves it, typing at 13 leaves it, and typing
// at 11 removes it. The session ends with its last stop.
void EditorCore::shiftSnippetStops(TextRange edited, qint64 delta) {
  if (!snippetSession) return;
  const qint64 end = edited.location + edited.length;
  const qint64 oldEnd = end - delta;
  QList<TextRange> kept;
  int index = snippetSession->currentIndex;
  for (qsizetype i = 0; i < snippetSession->stops.size(); ++i) {
    TextRange stop = snippetSession->stops[i];
    if (stop.location >= oldEnd) {
      stop.location += delta;
      kept.append(stop);
    } else if (edited.location < stop.location + stop.length) {
      // Losing an earlier stop lowers the index, so it still names the same stop. If the current
      // stop itself is lost, the index falls on the one after it, or on the last after the clamp.
      if (i < snippetSession->currentIndex) --index;
    } else {
      kept.append(stop);
    }
  }
  if (kept.isEmpty()) {
    snippetSession.reset();
    return;
  }
  snippetSession->stops = kept;
  snippetSession->currentIndex = std::clamp<int>(index, 0, int(kept.size()) - 1);
}

// The flag lets one queued call stand for all changes made before it runs. The text is read at
// that time, so the receiver gets the final state.
void EditorCore::scheduleCoalescedTextPush() {
  if (coalescedTextPushScheduled) return;
  coalescedTextPushScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        coalescedTextPushScheduled = false;
        pushTextToModel();
      },
      Qt::QueuedConnection);
}

void EditorCore::pushTextToModel() {
  if (onTextChange) onTextChange(presentedDocument->nativeText());
}

bool EditorCore::giveUp(const char* reason) {
  lastIncrementalBail = QString::fromUtf8(reason);
  editorLog(QStringLiteral("⏱ INCR-BAIL: ") + lastIncrementalBail);
  return false;
}

// Takes up to 200 rows on either side of the span and stops at an empty line, so the tokeniser
// sees whole paragraphs without reading a long text in full. `first` and `last` are rows of the
// old layout. The start lies before the edit and holds as it is, while the end lies behind it and
// needs delta to fit the new text.
TextRange EditorCore::localTokenRange(qsizetype first, qsizetype last, qint64 delta) const {
  constexpr int reach = 200;
  // Lines after the span still hold old offsets, so emptiness is read from the ranges: a numbered
  // line of one unit followed by another numbered line holds only its feed.
  auto emptyLogicalLine = [this](qsizetype i) {
    const VorelLine& line = lines[i];
    if (!line.logicalLineNumber) return false;
    return line.range.length == 0 ||
           (line.range.length == 1 && i + 1 < lines.size() && lines[i + 1].logicalLineNumber.has_value());
  };
  qsizetype back = first;
  for (int steps = 0; steps < reach && back > 0; ++steps) {
    --back;
    if (emptyLogicalLine(back)) break;
  }
  qsizetype forward = last;
  for (int steps = 0; steps < reach && forward + 1 < lines.size() && !emptyLogicalLine(forward + 1); ++steps) ++forward;
  const qint64 start = lines[back].range.location;
  const qint64 end = lines[forward].range.location + lines[forward].range.length + delta;
  return TextRange{start, std::max<qint64>(0, end - start)};
}

// `a` and `b` are the start and length of the new text. The rows still describe the old text, so
// the last touched line is looked up at a + b - delta: two characters inserted at 12 have the old
// end 12, and one logical line is enough. Every giveUp comes before `lines` is changed, so the
// caller can fall back to a full rebuild from an intact state.
bool EditorCore::relayoutIncrementally(qint64 a, qint64 b, qint64 delta, bool largeDocument) {
  if (lines.isEmpty()) return giveUp("lines empty");
  if (!typesetter_) return giveUp("no typesetter");
  const qint64 oldEnd = a + b - delta;
  const std::optional<LineGeometry::LogicalSpan> firstSpan = LineGeometry::logicalLineSpan(lines, a);
  if (!firstSpan) return giveUp("no firstSpan");
  qsizetype last = firstSpan->last;
  if (a < oldEnd) {
    const std::optional<LineGeometry::LogicalSpan> lastSpan = LineGeometry::logicalLineSpan(lines, oldEnd);
    if (!lastSpan) return giveUp("no lastSpan");
    last = lastSpan->last;
  }
  const qsizetype first = firstSpan->first;
  if (last < first) return giveUp("frag idx order");
  qint64 oldLen = 0;
  double oldHeight = 0;
  qint64 oldLogical = 0;
  for (qsizetype i = first; i <= last; ++i) {
    oldLen += lines[i].range.length;
    oldHeight += lines[i].height;
    if (lines[i].logicalLineNumber) ++oldLogical;
  }
  const qint64 spanStart = firstSpan->start;
  if (a < spanStart || spanStart + oldLen < oldEnd) return giveUp("edit not contained");
  const qint64 newLen = oldLen + delta;
  if (newLen < 0) return giveUp("negative newRangeLength");
  const qint64 newEnd = spanStart + newLen;
  const QString& text = presentedDocument->nativeText();
  if (newEnd > text.size()) return giveUp("newRangeEnd > total");
  const bool linesFollow = last + 1 < lines.size();
  // The rows behind the span are kept as they are, which is right only if the span still ends with
  // a line feed. Otherwise its last line would run on into the first of them.
  if (linesFollow && (newEnd < 1 || text.at(newEnd - 1) != QLatin1Char('\n'))) return giveUp("suffix boundary not \\n");

  const qint64 firstNumber = lines[first].logicalLineNumber.value_or(1);
  const double firstY = lines[first].yPos;
  // The same typesetting as a full layout, for the span's logical lines.
  QList<VorelLine> fresh;
  QElapsedTimer typesetClock;
  typesetClock.start();
  if (newLen > 0) {
    fresh = typesetter_->typeset(text.mid(spanStart, newLen), LineGeometry::wrapWidth(boundsWidth_, gutterWidth));
    // A span followed by more lines ends at its feed; the empty line after it is not its own.
    if (linesFollow && !fresh.isEmpty() && fresh.back().range.length == 0) fresh.removeLast();
  } else if (!linesFollow && first > 0) {
    // The last logical line emptied: the text ends with a feed, so an empty line stays after it.
    fresh = typesetter_->typeset(QString(), LineGeometry::wrapWidth(boundsWidth_, gutterWidth));
  }
  if (editorLogsOn() && msSince(typesetClock) > 0.5)
    editorTimingLog(QStringLiteral("    typeset span=%1 frags=%2").arg(newLen).arg(fresh.size()), msSince(typesetClock));
  // Splicing would leave `lines` without a single row, so a full layout takes over.
  if (fresh.isEmpty() && first == 0 && !linesFollow) return giveUp("empty result");
  qint64 newLogical = 0;
  double newHeight = 0;
  for (VorelLine& line : fresh) {
    line.range.location += spanStart;
    line.yPos += firstY - LineGeometry::topInset;
    if (line.logicalLineNumber) {
      *line.logicalLineNumber += firstNumber - 1;
      ++newLogical;
    }
    line.coloredGeneration = qint64(colorGeneration);
    newHeight += line.height;
  }
  const qint64 logicalDelta = newLogical - oldLogical;
  const qint64 newMax = currentMaxLogicalLine + logicalDelta;
  // More digits widen the gutter, which narrows the wrap width of every row, so the rows outside
  // the span would no longer be right. Two digits are the minimum: going from 9 to 10 lines
  // changes nothing, going from 99 to 100 needs a full layout.
  if (std::max(2, LineGeometry::decimalDigits(newMax)) != std::max(2, LineGeometry::decimalDigits(currentMaxLogicalLine)))
    return giveUp("gutter digit width change");
  const double heightDelta = newHeight - oldHeight;

  // The large-document path colours the span from the tokens of the paragraphs around it until
  // the whole text is tokenised again in the background.
  QList<RunelSyntaxToken> spanTokens;
  if (!largeDocument) {
    spanTokens = cachedTokens;
  } else if (!plainText_) {
    const TextRange local = localTokenRange(first, last, delta);
    spanTokens = RunelBridge::highlightTokens(text.mid(local.location, local.length), local.location);
  }
  assignFormatRuns(fresh, 0, fresh.size() - 1, styleRuns(spanTokens, theme_, TextRange{spanStart, newLen}, formatTable));

  QElapsedTimer spliceClock;
  spliceClock.start();
  lines.remove(first, last - first + 1);
  for (qsizetype i = 0; i < fresh.size(); ++i) lines.insert(first + i, fresh[i]);
  // Rows behind the span keep their wrapping and colours and move only in offset, y and number.
  // Swapping one character for another at the same height skips the loop altogether.
  if (delta != 0 || heightDelta != 0 || logicalDelta != 0) {
    for (qsizetype i = first + fresh.size(); i < lines.size(); ++i) {
      VorelLine& line = lines[i];
      line.range.location += delta;
      line.yPos += heightDelta;
      if (line.logicalLineNumber) *line.logicalLineNumber += logicalDelta;
    }
  }
  currentMaxLogicalLine = newMax;
  if (editorLogsOn() && msSince(spliceClock) > 1)
    editorTimingLog(QStringLiteral("    splice+shift n=%1").arg(lines.size()), msSince(spliceClock));
  QElapsedTimer viewsClock;
  viewsClock.start();
  if (host_) host_->linesDidChange();
  if (editorLogsOn() && msSince(viewsClock) > 1) editorTimingLog(QStringLiteral("    relayoutViews"), msSince(viewsClock));
  return true;
}

void EditorCore::setBoundsWidth(double width) {
  boundsWidth_ = width;
  handleResize();
}

// Chooses how much to lay out for the current width. A pending rebuild, or a new width outside a
// scroll area, is done in full at once. A change of up to 0.5 just places the overlays again. Any
// other change rewraps the rows near the visible part now and the rest once the width settles.
void EditorCore::handleResize() {
  QElapsedTimer timing;
  timing.start();
  const double now = clock ? clock() : monotonicSeconds();
  const double previous = lastHandleResizeTime;
  lastHandleResizeTime = now;
  const double width = boundsWidth_;
  const std::optional<QRectF> visible = host_ ? host_->scrollVisibleRect() : std::nullopt;
  auto logged = [&] {
    if (editorLogsOn())
      editorTimingLog(QStringLiteral("handleScrollViewResize dt=%1ms").arg(previous > 0 ? qint64((now - previous) * 1000) : 0),
                      msSince(timing));
  };
  if (width < 1) return logged();
  if (!visible) {
    // A view in no scroll area rewraps at once.
    if (pendingFullRebuild || std::abs(width - lastWrappedWidth) > 0.5) rebuildLines();
    return logged();
  }
  if (pendingFullRebuild) {
    rebuildLines();
    lastWrappedWidth = width;
    if (host_) {
      host_->updateCaret();
      host_->markForDisplay();
    }
    return logged();
  }
  const double change = std::abs(width - lastWrappedWidth);
  if (change <= 0.5) {
    if (host_) {
      host_->linesDidChange();
      host_->updateCaret();
    }
    placeOverlays();
    return logged();
  }
  const double lastChange = lastWidthChangeTime;
  lastWidthChangeTime = now;
  lastWrappedWidth = width;
  pendingResizeRebuild = true;
  // A jump of more than 200 units with no other change in the last 0.1 seconds is taken as a
  // single step and laid out in full at once. The steps of a drag are smaller or come closer
  // together; each restarts the settle timer, so the full layout waits until they stop.
  if (change > 200 && (lastChange == 0 || now - lastChange > 0.1)) {
    performResizeRebuild();
  } else {
    rewrapVisibleLines();
    resizeSettleTimer_ = TimerSource::current().singleShot(120, this, [this] { performResizeRebuild(); });
    if (host_) {
      host_->updateCaret();
      host_->markForDisplay();
    }
  }
  logged();
}

// Runs from the settle timer or directly from handleResize; the flag makes a second call do
// nothing. The anchor is read before the rows change and applied afterwards, so the same text
// stays at the top although its y is different under the new wrapping.
void EditorCore::performResizeRebuild() {
  releaseFired(resizeSettleTimer_);
  if (!pendingResizeRebuild) return;
  pendingResizeRebuild = false;
  const std::optional<ScrollAnchor> anchor = captureScrollAnchor();
  rebuildLines();
  if (host_) {
    host_->updateCaret();
    host_->markForDisplay();
  }
  restoreScrollAnchor(anchor);
}

// Works on the rows within 200 units of the visible area, widened to whole logical lines because
// wrapping begins anew at each of them. Offsets and numbers elsewhere stay valid, as the text is
// the same. Rows further down move by the difference in height and keep their old wrapping until
// performResizeRebuild.
void EditorCore::rewrapVisibleLines() {
  if (lines.isEmpty() || !typesetter_ || !host_ || !presentedDocument) return;
  const std::optional<QRectF> visible = host_->scrollVisibleRect();
  if (!visible) return;
  const double wrap = LineGeometry::wrapWidth(boundsWidth_, gutterWidth);
  const auto reaching = std::partition_point(lines.begin(), lines.end(), [&](const VorelLine& line) {
    return line.yPos + line.height < visible->top() - 200;
  });
  if (reaching == lines.end()) return;
  qsizetype first = reaching - lines.begin();
  qsizetype last = first;
  while (last + 1 < lines.size() && lines[last + 1].yPos < visible->bottom() + 200) ++last;
  // Whole logical lines.
  while (first > 0 && !lines[first].logicalLineNumber) --first;
  while (last + 1 < lines.size() && !lines[last + 1].logicalLineNumber) ++last;
  const qint64 start = lines[first].range.location;
  const qint64 end = lines[last].range.location + lines[last].range.length;
  const bool linesFollow = last + 1 < lines.size();
  const QString& text = presentedDocument->nativeText();
  QList<VorelLine> fresh = typesetter_->typeset(text.mid(start, end - start), wrap);
  if (linesFollow && !fresh.isEmpty() && fresh.back().range.length == 0) fresh.removeLast();
  const double firstY = lines[first].yPos;
  const qint64 firstNumber = lines[first].logicalLineNumber.value_or(1);
  double oldHeight = 0, newHeight = 0;
  for (qsizetype i = first; i <= last; ++i) oldHeight += lines[i].height;
  for (VorelLine& line : fresh) {
    line.range.location += start;
    line.yPos += firstY - LineGeometry::topInset;
    if (line.logicalLineNumber) *line.logicalLineNumber += firstNumber - 1;
    line.coloredGeneration = qint64(colorGeneration);
    newHeight += line.height;
  }
  assignFormatRuns(fresh, 0, fresh.size() - 1, styleRuns(cachedTokens, theme_, TextRange{start, end - start}, formatTable));
  lines.remove(first, last - first + 1);
  // Making room in one step moves the rows behind the gap once, not once for every fresh row.
  lines.insert(first, fresh.size(), VorelLine());
  std::copy(fresh.begin(), fresh.end(), lines.begin() + first);
  const double shift = newHeight - oldHeight;
  if (shift != 0)
    for (qsizetype i = first + fresh.size(); i < lines.size(); ++i) lines[i].yPos += shift;
  host_->linesDidChange();
  placeOverlays();
}

// Leaves room for the last row to scroll up to the top of the view: a last row at y 980 in a view
// of 400 gives 1380. A view lower than that row ends at the row's bottom, and the result is never
// less than the view's height.
double EditorCore::scrollHeight(double visibleHeight) const {
  if (lines.isEmpty()) return std::max(visibleHeight, 0.0);
  const VorelLine& last = lines.back();
  return visibleHeight >= last.height ? std::max(visibleHeight, last.yPos + visibleHeight)
                                      : std::max(visibleHeight, last.yPos + last.height);
}

// Stores the top row's text offset and how far the view has scrolled into it, since an offset
// outlives a new wrapping and a y does not. A top of 105 over a row at 100 gives that row's offset
// and 5; above the first row the distance is negative. Below the last row there is no anchor, and
// restoring does nothing.
std::optional<EditorCore::ScrollAnchor> EditorCore::captureScrollAnchor() const {
  if (!host_) return std::nullopt;
  const std::optional<QRectF> visible = host_->scrollVisibleRect();
  if (!visible) return std::nullopt;
  const double top = visible->top();
  const auto row = std::partition_point(lines.begin(), lines.end(),
                                        [top](const VorelLine& line) { return line.yPos + line.height <= top; });
  if (row == lines.end()) return std::nullopt;
  return ScrollAnchor{row->range.location, top - row->yPos};
}

void EditorCore::restoreScrollAnchor(const std::optional<ScrollAnchor>& anchor) {
  if (!anchor || !host_ || lines.isEmpty() || !presentedDocument) return;
  const std::optional<QRectF> visible = host_->scrollVisibleRect();
  if (!visible) return;
  const qint64 length = presentedDocument->storage().length();
  // The last row serves for an offset at or beyond the end of the text; otherwise the row that now
  // holds the offset is searched for.
  qsizetype row = lines.size() - 1;
  if (anchor->offset < length) {
    const auto holding = std::partition_point(lines.begin(), lines.end(), [&anchor](const VorelLine& line) {
      return line.range.location + line.range.length <= anchor->offset;
    });
    if (holding != lines.end() && holding->range.location <= anchor->offset) row = holding - lines.begin();
  }
  const double limit = std::max(host_->boundsHeight() - visible->height(), 0.0);
  host_->scrollToY(std::clamp(lines[row].yPos + anchor->distance, 0.0, limit));
}

bool EditorCore::canReuseParkedLayout(const OpenDocument& document) const {
  const std::optional<EditorLayoutCache>& parked = document.parkedLayout();
  return parked && parked->reusableFor(document.textRevision(), boundsWidth_, fontKey_, theme_.id,
                                       isPlainTextDocument(document.url));
}

// Without a width or a document this only notes that a rebuild is due, which handleResize does
// once a width is there. Otherwise it lays out the whole text, or takes over the layout parked
// with the document.
void EditorCore::rebuildLines() {
  ++rebuildCount;
  if (boundsWidth_ < 1 || !presentedDocument) {
    pendingFullRebuild = true;
    return;
  }
  QElapsedTimer clock;
  clock.start();
  const bool logs = editorLogsOn();
  // The parked layout is considered only while a full rebuild is pending, as after a document
  // switch. A rebuild asked for otherwise comes from a change that needs a new layout.
  if (pendingFullRebuild && canReuseParkedLayout(*presentedDocument)) {
    const EditorLayoutCache& parked = *presentedDocument->parkedLayout();
    cachedTokens = parked.tokens;
    lines = parked.lines;
    for (VorelLine& line : lines) line.coloredGeneration = qint64(colorGeneration);
    currentMaxLogicalLine = parked.maxLogicalLine;
    if (typesetter_) {
      cachedLineHeight = typesetter_->lineHeight();
      gutterWidth = typesetter_->gutterWidth(currentMaxLogicalLine, showLineNumbers);
    }
    lastWrappedWidth = parked.boundsWidth;
    lastLayoutWasWarm = true;
    cachedActiveLineNumbers = activeLineNumbers();
    if (logs) editorTimingLog(QStringLiteral("rebuildLines WARM lines=%1").arg(lines.size()), msSince(clock));
  } else {
    presentedDocument->setParkedLayout(std::nullopt);
    const QString& text = presentedDocument->nativeText();
    // Edits made while nothing could be laid out skip tokenising and set this flag instead, so
    // several of them cost one pass here.
    if (tokensStale) cachedTokens = tokensFor(text);
    tokensStale = false;
    // Counting the feeds first gives the gutter, and so the wrap width, before any typesetting.
    QElapsedTimer step;
    step.start();
    // The empty line after a final feed counts as well: "a\nb\n" gives 3, and an empty text gives
    // 1.
    currentMaxLogicalLine = text.count(QLatin1Char('\n')) + 1;
    if (logs && msSince(step) > 1)
      editorTimingLog(QStringLiteral("  rebuild.precount total=%1").arg(text.size()), msSince(step));
    if (typesetter_) {
      cachedLineHeight = typesetter_->lineHeight();
      gutterWidth = typesetter_->gutterWidth(currentMaxLogicalLine, showLineNumbers);
      step.start();
      lines = typesetter_->typeset(text, LineGeometry::wrapWidth(boundsWidth_, gutterWidth));
      for (VorelLine& line : lines) line.coloredGeneration = qint64(colorGeneration);
      if (logs && msSince(step) > 1)
        editorTimingLog(QStringLiteral("  rebuild.typeset lines=%1").arg(lines.size()), msSince(step));
      step.start();
      assignFormatRuns(lines, 0, lines.size() - 1, styleRuns(cachedTokens, theme_, TextRange{0, text.size()}, formatTable));
      if (logs && msSince(step) > 1)
        editorTimingLog(QStringLiteral("  rebuild.style tokens=%1").arg(cachedTokens.size()), msSince(step));
    } else {
      lines.clear();
    }
    lastWrappedWidth = boundsWidth_;
    lastLayoutWasWarm = false;
    cachedActiveLineNumbers = activeLineNumbers();
    if (logs) editorTimingLog(QStringLiteral("rebuildLines TOTAL lines=%1").arg(lines.size()), msSince(clock));
  }
  pendingFullRebuild = false;
  layoutCacheFontKey = fontKey_;
  layoutCacheThemeID = theme_.id;
  if (host_) host_->linesDidChange();
  placeOverlays();
}

// Null or the document already shown changes nothing. The order is fixed: runs and timers of the
// outgoing document end, its state is stored, the new one is attached and its selection taken
// over, then come layout, scroll position and any waiting jump.
void EditorCore::presentDocument(std::shared_ptr<OpenDocument> document) {
  if (!document || document == presentedDocument) return;
  QElapsedTimer clock;
  clock.start();
  double tokenMs = 0;

  // First, while presentedDocument is still the outgoing one: the open group belongs to its undo
  // manager, and closing it later would reach the wrong one.
  closeTypingUndoGroup();
  retokenizeTimer_.reset();
  resizeSettleTimer_.reset();
  pendingResizeRebuild = false;
  markedTextRange = TextRange{-1, 0};
  pendingCompletionRefresh = false;
  ++completionRequestToken;
  ++retokenizeGeneration;

  // The outgoing document keeps what is its own.
  std::shared_ptr<OpenDocument> outgoing = presentedDocument;
  const qint64 outLength = outgoing ? outgoing->storage().length() : 0;
  if (outgoing) {
    outgoing->selectionAnchor = selectionAnchor;
    outgoing->selectionHead = selectionHead;
    outgoing->selection = selection;
    outgoing->scrollOffset = host_ ? host_->scrollOffset() : QPointF();
    outgoing->snippetSession = snippetSession;
    // Nothing is parked while a rebuild is pending or the tokens are stale, as rows or tokens
    // would then lag behind the text.
    if (!pendingFullRebuild && !tokensStale)
      outgoing->setParkedLayout(EditorLayoutCache{cachedTokens, lines, currentMaxLogicalLine, outgoing->textRevision(),
                                                  lastWrappedWidth, fontKey_, theme_.id,
                                                  isPlainTextDocument(outgoing->url)});
    outgoing->cachedProseRanges.clear();
  }

  attach(document);
  currentFileURL = document->url;

  // Limits setPlainText to storing the setting and outdating background tokens. Without it, that
  // call would tokenise and lay out before the new selection and document state are in place.
  isPresenting = true;
  setPlainText(isPlainTextDocument(document->url));
  isPresenting = false;

  const qint64 length = document->storage().length();
  // The text may have become shorter since these offsets were stored, so they are cut to its
  // length: in a text of 10, a stored selection {8, 5} becomes {8, 2}.
  selectionAnchor = std::min(length, document->selectionAnchor);
  selectionHead = std::min(length, document->selectionHead);
  const qint64 start = std::min(length, document->selection.location);
  selection = TextRange{start, std::min(length - start, document->selection.length)};

  // The old file's banners go at once rather than over the new text a second later.
  diagnosticDisplayTimer_.reset();
  pendingDiagnostics.reset();
  updateDiagnostics({});
  clearMisspellings();
  cachedProseRanges = document->cachedProseRanges;

  currentSearchQuery.clear();
  searchMatches.clear();
  currentMatchIndex = -1;
  jumpFlashActive = false;
  jumpHighlight.reset();
  if (onSearchStateChange) onSearchStateChange(-1, 0);

  snippetSession = document->snippetSession;
  pendingAutoClose.reset();
  preferredVerticalX.reset();

  // Whatever the flag said belonged to the old document. The tokens now come either from the
  // parked layout, in rebuildLines, or from the tokenising below, which is skipped when that
  // layout fits.
  tokensStale = false;
  if (!canReuseParkedLayout(*document)) {
    QElapsedTimer tokenClock;
    tokenClock.start();
    cachedTokens = tokensFor(document->nativeText());
    tokenMs = msSince(tokenClock);
  }

  // Makes handleResize rebuild although the width may not have changed, and allows rebuildLines to
  // take the parked layout.
  pendingFullRebuild = true;
  lastLayoutWasWarm = false;
  handleResize();

  if (host_) host_->scrollToY(std::max(0.0, document->scrollOffset.y()));
  // No scrolling, which would undo the position just restored, and no cursor report for a mere
  // switch; a report still waiting from the old document is dropped.
  afterSelectionChange(false, false, false);
  scheduleSpellRecheck(true, 0.12);

  // Comes last, because jumpTo needs the new rows and has to win over the restored selection and
  // scroll position. The request is cleared before it is carried out, so it can't run twice. The
  // kind `open` selects the range; another kind puts the caret at its start and highlights it.
  if (pendingJump) {
    const PendingJump jump = *pendingJump;
    pendingJump.reset();
    jumpTo(jump.range, jump.kind == EditorJumpKind::open);
  }

  if (host_) host_->markForDisplay();
  if (editorLogsOn()) {
    const QString name = document->url.isEmpty() ? QStringLiteral("?") : QFileInfo(document->url.path()).fileName();
    editorTimingLog(QStringLiteral("⏱ present '%1' out=%2 in=%3 layout=%4 tokens=%5ms")
                        .arg(name)
                        .arg(outLength)
                        .arg(length)
                        .arg(lastLayoutWasWarm ? QLatin1String("warm") : QLatin1String("cold"))
                        .arg(tokenMs, 0, 'f', 1),
                    msSince(clock));
  }
}
