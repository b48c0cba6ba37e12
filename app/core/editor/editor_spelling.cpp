// EditorCore's spelling: when the visible prose is checked again, which stretch goes to the checker,
// and which marks the fragments show.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "core/compile/runel_bridge.h"
#include "core/editor/editor_core.h"
#include "core/editor/editor_log.h"
#include "core/editor/line_geometry.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "core/shell/timer_source.h"
#include "core/workspace/open_document.h"

namespace {

// Text this far around the visible part is checked too, so a short scroll finds its marks ready.
constexpr qint64 fewestMarginUnits = 4000;

double spellMsSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// The first misspelled range the caret is inside of or right after.
std::optional<TextRange> rangeUnderCaret(const QList<TextRange>& ranges, qint64 caret) {
  // The start is excluded and the end included: a range at 5 of length 4 counts for carets 6 to 9,
  // so a word still being typed is covered.
  for (const TextRange& range : ranges)
    if (range.location < caret && caret <= range.location + range.length) return range;
  return std::nullopt;
}

}  // namespace

// Folds requests into one pending check. A wish to reparse sticks until the check runs, and the
// shortest delay wins: 0.02 after a pending 0.12 gives 0.02, and a later 0.12 leaves it at 0.02.
// The delay counts from the latest request.
void EditorCore::scheduleSpellRecheck(bool reparse, double delaySeconds) {
  spellNeedsReparse = spellNeedsReparse || reparse;
  if (spellPendingDelay) delaySeconds = std::min(delaySeconds, *spellPendingDelay);
  spellPendingDelay = delaySeconds;
  ++spellRecheckRequests;
  spellRecheckTimer_ = TimerSource::current().singleShot(int(std::lround(delaySeconds * 1000)), this,
                                                         [this] { runSpellRecheck(); });
}

void EditorCore::runSpellRecheck() {
  // This runs inside the timer's own callback, so the timer is let go and deleted later instead of
  // being destroyed while it is still firing.
  if (QObject* fired = spellRecheckTimer_.release()) fired->deleteLater();
  spellPendingDelay.reset();
  const bool reparse = std::exchange(spellNeedsReparse, false);
  if (!spellCheckingEnabled_ || plainText_) {
    if (!spellChecker_->misspelledRanges.isEmpty()) clearMisspellings();
    return;
  }
  // The known prose ranges serve again when no request asked for a reparse, as long as there are
  // some; an empty list leads to a parse.
  if (!reparse && !cachedProseRanges.isEmpty()) {
    requestSpellCheck(0);
    return;
  }
  if (!presentedDocument) return;
  // The worker gets its own QString, so edits made during the parse don't change what it reads.
  // The generation is kept beside it to tell later whether the result still belongs to the current
  // text.
  const QString text = presentedDocument->nativeText();
  const quint64 generation = retokenizeGeneration;
  const QPointer<EditorCore> guard(this);
  ++spellProseParses;
  QThreadPool::globalInstance()->start([guard, generation, text] {
    QElapsedTimer clock;
    clock.start();
    QList<TextRange> prose = RunelBridge::textRanges(text);
    const double ms = spellMsSince(clock);
    // Posted to the application, which outlives the core; the guard decides.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, generation, prose = std::move(prose), ms] {
          // The ranges are offsets into the parsed text, so they are dropped once the generation
          // has moved on. The guard is tested here, on the application's thread, because the core
          // may be gone by now.
          if (!guard || guard->retokenizeGeneration != generation) return;
          guard->cachedProseRanges = prose;
          guard->requestSpellCheck(ms);
        },
        Qt::QueuedConnection);
  });
}

// Checks the prose in and around the visible lines, using the cached prose ranges. `parseMs` only
// feeds the log and is 0 when no parse was needed. With no lines, or no prose in the window, the
// marks are cleared and the completion runs directly.
void EditorCore::requestSpellCheck(double parseMs) {
  if (!spellCheckingEnabled_ || plainText_ || !presentedDocument) return;
  QElapsedTimer started;
  started.start();
  auto completion = [this, parseMs, started] {
    pushMisspelledRanges();
    if (editorLogsOn())
      editorLog(QString::asprintf("⏱ spell.recheck parse(bg)=%.1fms checkAsync=%.0fms found=%d", parseMs,
                                  spellMsSince(started), int(spellChecker_->misspelledRanges.size())));
  };
  const QString& text = presentedDocument->nativeText();
  TextRange window;
  if (!lines.isEmpty()) {
    const QRectF visible = visibleRect();
    const LineGeometry::Span span = LineGeometry::visibleLineRange(lines, visible.top(), visible.bottom(), cachedLineHeight);
    const qint64 start = lines[span.first].range.location;
    const qint64 length = lines[span.last].range.location + lines[span.last].range.length - start;
    if (length >= 1) {
      // The margin is twice the visible length but at least 4000 units. For 3000 visible units
      // starting at 10000 it is 6000, which gives a window from 4000 to 19000, cut off at the ends
      // of the text.
      const qint64 margin = std::max(2 * length, fewestMarginUnits);
      const qint64 from = std::max<qint64>(start - margin, 0);
      window = TextRange{from, std::min<qint64>(start + length + margin, text.size()) - from};
    }
  }
  if (window.length > 0) {
    if (std::optional<QString> masked = VorelSpellChecker::maskedProseText(text, window, cachedProseRanges)) {
      spellChecker_->requestCheck(*masked, window.location, completion);
      return;
    }
    spellChecker_->detectedOrthography.reset();
  }
  // Nothing to check: an answer still on its way would bring back marks of text no longer prose.
  ++spellChecker_->requestSeq;
  spellChecker_->misspelledRanges.clear();
  completion();
}

// Advances the request number as well as emptying the list, for the same reason as
// requestSpellCheck, then tells the host to drop its marks.
void EditorCore::clearMisspellings() {
  ++spellChecker_->requestSeq;
  spellChecker_->misspelledRanges.clear();
  pushMisspelledRanges();
}

// Existing marks are adjusted to the edit at once, so they don't sit on the wrong letters until
// the next check answers.
void EditorCore::spellTextDidEdit(qint64 location, qint64 editedLength, qint64 delta) {
  if (spellCheckingEnabled_) {
    ++spellChecker_->editToken;
    if (spellChecker_->adjustForEdit(location, editedLength, delta)) pushMisspelledRanges();
  }
  // The caret is placed after the edit: the selection change that follows picks the fast delay.
  spellEditPending_ = true;
  // An edit makes the cached prose offsets stale, hence the reparse.
  scheduleSpellRecheck(true, 0.12);
}

// The flag is used up by the first settled caret after an edit, so plain caret moves never start a
// check. A space or punctuation mark before the caret shortens the pending 0.12 seconds to 0.02,
// since a word has probably just been finished.
void EditorCore::spellCaretDidSettle() {
  if (!std::exchange(spellEditPending_, false)) return;
  if (caretFollowsWordBreak()) scheduleSpellRecheck(true, 0.02);
}

bool EditorCore::caretFollowsWordBreak() const {
  if (selection.length != 0 || !presentedDocument) return false;
  const QString& text = presentedDocument->nativeText();
  const qint64 caret = selection.location;
  if (caret < 1 || caret > text.size()) return false;
  const QChar before = text.at(caret - 1);
  // Half of a surrogate pair can't be classified by itself, so it doesn't count as a break.
  return !before.isSurrogate() && (before.isSpace() || before.isPunct());
}

void EditorCore::pushMisspelledRanges() {
  // What the fragments now hide is what the caret suppresses, so moving the caret away shows it.
  const bool hides = spellCheckingEnabled_ && selection.length == 0 && host_ && host_->isFirstResponder();
  lastCaretSuppressed = hides ? rangeUnderCaret(spellChecker_->misspelledRanges, selection.location) : std::nullopt;
  if (host_) host_->misspellingsDidChange();
}

// Tells the host only when the suppressed range changes, so moving the caret within one misspelled
// word causes no update. Leaving the word, selecting text or losing the focus brings its mark
// back.
void EditorCore::updateCaretSpellSuppression() {
  if (spellCheckingEnabled_ && selection.length == 0 && host_ && host_->isFirstResponder()) {
    const std::optional<TextRange> under = rangeUnderCaret(spellChecker_->misspelledRanges, selection.location);
    if (under) {
      if (under != lastCaretSuppressed) {
        lastCaretSuppressed = under;
        if (host_) host_->misspellingsDidChange();
      }
      return;
    }
  }
  if (lastCaretSuppressed) {
    lastCaretSuppressed.reset();
    if (host_) host_->misspellingsDidChange();
  }
}

// Returns marks relative to the line's start, cut to the line. For a line at 100 of length 40, a
// range at 95 of length 10 becomes offset 0, length 5. A range that only touches the line's edge
// is left out.
QList<TextRange> EditorCore::misspelledRangesInLine(qint64 start, qint64 length) const {
  const QList<TextRange>& ranges = spellChecker_->misspelledRanges;
  if (!spellCheckingEnabled_ || ranges.isEmpty()) return {};
  const bool hides = selection.length == 0 && host_ && host_->isFirstResponder();
  const qint64 caret = selection.location;
  QList<TextRange> marks;
  for (const TextRange& range : ranges) {
    // The same test as rangeUnderCaret; the two have to agree, or the host would not be told when
    // a hidden mark changes.
    if (hides && range.location < caret && caret <= range.location + range.length) continue;
    const qint64 from = std::max(range.location, start);
    const qint64 to = std::min(range.location + range.length, start + length);
    if (to > from) marks.append(TextRange{from - start, to - from});
  }
  return marks;
}
