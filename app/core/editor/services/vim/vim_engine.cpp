// Feeding keys to the engine and carrying out its commands on the editor core.
#include "core/editor/services/vim/vim_engine.h"

#include <algorithm>

#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/editor/input_client.h"
#include "core/editor/services/vim/vim_motions.h"
#include "core/workspace/open_document.h"
#include "core/workspace/undo_manager.h"

namespace {

using CommandKind = VimCommand::Kind;
using VimMotions::lineAt;
using VimMotions::nextCluster;
using VimMotions::previousCluster;

// A paste repeats its text at most this many units long: a count of 999,999 over a long register
// would otherwise ask for gigabytes.
constexpr qint64 maxPasteLength = 1 << 24;

// A reference into the document, not a copy: offsets and strings needed from it are taken before
// an edit, and text() is called again after one.
const QString& vimText(const EditorCore& core) { return core.presentedDocument->nativeText(); }
// Line ranges leave out their line feed, so for a line this is the feed's offset, or the text's
// length on the last line. It serves word ranges as well.
qint64 endOfLine(const TextRange& line) { return line.location + line.length; }
qint64 caretIn(const EditorCore& core) { return core.selection.location; }

// Never inside a cluster: a line end between CR and LF goes before the CR.
void placeCaret(EditorCore& core, qint64 at) {
  at = VimMotions::clusterStart(core.presentedDocument->nativeText(), at);
  core.selectAndReveal(at, at);
}

// Returns a copy, so the indent can still be used after the edit that follows.
QString indentOf(const QString& text, qint64 lineStart) {
  return text.mid(lineStart, VimMotions::firstNonBlank(text, lineStart) - lineStart);
}

// Carries out one command on one core; VimEngine::execute makes a new one for each. Two modes are
// in play: feed has already stored the mode after the key in e_.state, which visual() reads, while
// keyMode_ is the mode the key was pressed in. Code that asks how the selection was made needs
// keyMode_; code that asks how to leave the selection needs visual().
class Executor {
public:
  Executor(VimEngine& engine, EditorCore& core, VimMode keyMode) : e_(engine), core_(core), keyMode_(keyMode) {}

  void run(const VimCommand& c) {
    switch (c.kind) {
      case CommandKind::move: return move(c.motion, c.count);
      case CommandKind::operate: return operate(c.op, c.target);
      case CommandKind::enterInsert: return enterInsert(c.point);
      case CommandKind::enterVisual: return enterVisual(c.flag);
      case CommandKind::deleteChars: return deleteChars(c.count, c.flag);
      case CommandKind::substitute: return substitute(c.count);
      case CommandKind::replaceChar: return replaceChar(c.character);
      case CommandKind::paste: return paste(c.flag, c.count);
      case CommandKind::indentLines: return indentLines(c.flag, c.count);
      // Collapses to the selection's start, whichever end was the head; the limit keeps the caret
      // within the text.
      case CommandKind::leaveVisual: return placeCaret(core_, std::min<qint64>(core_.selection.location, text().size()));
      case CommandKind::escapeInsert: {
        const qint64 caret = caretIn(core_);
        // Leaving insert mode steps back one cluster, but not over the line's start: at column 0
        // the caret stays.
        return placeCaret(core_, previousCluster(text(), caret, lineAt(text(), caret).location));
      }
      case CommandKind::joinLines: return joinLines();
      case CommandKind::undo: return core_.undo();
      case CommandKind::redo: return core_.redo();
      // Only the roles change: the head is passed as the anchor and the anchor as the head, so the
      // next motion moves the other end.
      case CommandKind::swapVisualEnds: return core_.selectAndReveal(core_.selectionHead, core_.selectionAnchor);
      case CommandKind::openFind:
        if (e_.onOpenFind) e_.onOpenFind();
        return;
      case CommandKind::findNext:
      case CommandKind::findPrevious:
        if (c.kind == CommandKind::findNext)
          core_.findNext();
        else
          core_.findPrevious();
        // The caret follows the match, as a Vim user expects of n and N.
        if (core_.currentMatchIndex >= 0) placeCaret(core_, core_.searchMatches[core_.currentMatchIndex].location);
        return;
    }
  }

private:
  const QString& text() const { return vimText(core_); }
  bool visual() const { return e_.state.mode.isVisual(); }
  bool lineVisual() const { return visual() && e_.state.mode.linewise; }

  // Fills the register characterwise, replacing what it held. The text is copied, so this must
  // come before the removal.
  void yank(TextRange range) { e_.register_ = VimRegister{text().mid(range.location, range.length), false}; }
  void remove(TextRange range) { core_.replaceCharacters(range, QString()); }

  // The vertical motions are carried out by the view's own move, which knows wrapped rows.
  void move(const VimMotion& motion, int64_t n) {
    if (motion.isVertical()) {
      const int64_t rows = motion.kind == VimMotion::Kind::up || motion.kind == VimMotion::Kind::down
                               ? n
                               : n * core_.visibleLineCount();
      const bool down = motion.kind == VimMotion::Kind::down || motion.kind == VimMotion::Kind::halfPageDown;
      // The limit of 2^30 rows keeps a large count within int before the sign is applied.
      const int delta = int(std::min<int64_t>(rows, 1 << 30)) * (down ? 1 : -1);
      // A line selection's head sits after its last line's feed; moving from there would skip a line.
      if (lineVisual() && core_.selectionHead > core_.selectionAnchor && core_.selectionHead > 0 &&
          text().at(core_.selectionHead - 1) == QLatin1Char('\n'))
        --core_.selectionHead;
      EditorActions::moveVertically(core_, delta, visual());
      // A vertical move can end inside a cluster. The head goes back to the cluster's start, with
      // the anchor kept in visual mode and the selection collapsed otherwise.
      const qint64 head = VimMotions::clusterStart(text(), core_.selectionHead);
      if (head != core_.selectionHead) core_.selectAndReveal(visual() ? core_.selectionAnchor : head, head);
      if (lineVisual()) extendToLines();
      return;
    }
    // In visual mode a motion continues from the moving end; the selection's location would be the
    // anchor whenever the selection runs forwards.
    const qint64 from = visual() ? core_.selectionHead : caretIn(core_);
    const std::optional<qint64> to = VimMotions::target(text(), motion, from, n);
    if (!to) return;
    if (!visual()) return placeCaret(core_, *to);
    // The anchor stays and only the head moves; a line selection is then widened to whole lines
    // again.
    core_.selectAndReveal(core_.selectionAnchor, *to);
    if (lineVisual()) extendToLines();
  }

  // The line the anchor of a line selection belongs to: its start, or just after its feed.
  TextRange anchorLine() const {
    // In an upward selection the anchor sits after its line's feed, where lineAt would find the
    // next line. The remembered line start settles this, but it counts only while the anchor is at
    // one of the two places extendToLines can put it; otherwise it is out of date. For a line at
    // 10 with length 4 those places are 10 and 15.
    const QString& t = text();
    if (e_.lineVisualAnchor) {
      const TextRange line = lineAt(t, *e_.lineVisualAnchor);
      const qint64 after = std::min<qint64>(endOfLine(line) + 1, t.size());
      if (core_.selectionAnchor == line.location || core_.selectionAnchor == after) return line;
    }
    return lineAt(t, core_.selectionAnchor);
  }

  // Widens the selection to whole lines with their feeds and keeps its direction, so that the
  // anchor's line stays selected when the head crosses it.
  void extendToLines() {
    const QString& t = text();
    const qint64 length = t.size();
    const TextRange a = anchorLine();
    const TextRange h = lineAt(t, core_.selectionHead);
    auto afterLine = [length](const TextRange& line) { return std::min(endOfLine(line) + 1, length); };
    qint64 anchor = 0, head = 0;
    // In "aa\nbb\ncc" with the anchor's line at 3, a head at 0 gives anchor 6 and head 0, which
    // covers the first two lines. A head at 7 gives anchor 3 and head 8, the text's end, as the
    // last line has no feed.
    if (core_.selectionHead < a.location) {
      anchor = afterLine(a);
      head = h.location;
    } else {
      anchor = a.location;
      head = afterLine(h);
    }
    e_.lineVisualAnchor = a.location;
    // The three fields are written together so that selection remains the span between anchor and
    // head; afterSelectionChange must come after them, since it works from the finished selection.
    core_.selectionAnchor = anchor;
    core_.selectionHead = head;
    core_.selection = TextRange{std::min(anchor, head), std::abs(head - anchor)};
    core_.afterSelectionChange(false, false, true);
  }

  // For a motion, line or word the range starts from the caret; a selection target takes the range
  // the core already has.
  void operate(VimOperator op, const VimTarget& target) {
    switch (target.kind) {
      case VimTarget::Kind::motion: return operateMotion(op, target.motion, target.count);
      case VimTarget::Kind::line: return operateLines(op, lineAt(text(), caretIn(core_)).location, target.count, false);
      case VimTarget::Kind::textObject: return operateWord(op, target.around);
      case VimTarget::Kind::selection: return operateSelection(op);
    }
  }

  // The order is fixed: the register takes the text, then the text goes, then the caret moves to
  // where it began. Change and delete are alike here, because the mode that follows is already in
  // the engine's state.
  void finishRange(VimOperator op, TextRange range) {
    yank(range);
    if (op != VimOperator::yank) remove(range);
    placeCaret(core_, range.location);
  }

  void operateMotion(VimOperator op, const VimMotion& motion, int64_t n) {
    const QString& t = text();
    const qint64 from = caretIn(core_);
    if (motion.isVertical()) {
      // Over vertical motions an operator takes the whole lines from the caret's to the target's.
      const int64_t rows = motion.kind == VimMotion::Kind::up || motion.kind == VimMotion::Kind::down
                               ? n
                               : n * core_.visibleLineCount();
      const bool down = motion.kind == VimMotion::Kind::down || motion.kind == VimMotion::Kind::halfPageDown;
      qint64 start = lineAt(t, from).location;
      int64_t count = 1;
      if (down) {
        // Counts the lines that really exist, the caret's included: one row down gives 2, and five
        // rows down from the first of three lines stop at 3.
        for (qint64 end = endOfLine(lineAt(t, from)); count <= rows && end < t.size(); ++count)
          end = endOfLine(lineAt(t, end + 1));
      } else {
        // Upwards the first line moves instead, so operateLines can always work downwards from
        // start.
        for (; count <= rows && start > 0; ++count) start = lineAt(t, start - 1).location;
      }
      return operateLines(op, start, count, !down);
    }
    std::optional<qint64> to = VimMotions::target(t, motion, from, n);
    if (!to) return;
    // These motions land on the last character they mean to include, while a range ends before its
    // end offset, so the target moves on by one cluster. From 0 in "foo bar" a word end at 2
    // becomes 3, and the range covers "foo".
    const bool inclusive = motion.kind == VimMotion::Kind::wordEnd ||
                           (motion.kind == VimMotion::Kind::findChar &&
                            (motion.find == VimFindKind::forward || motion.find == VimFindKind::forwardTill));
    if (inclusive && *to >= from) to = nextCluster(t, *to, t.size());
    // A backward motion has its target before the caret, so the smaller offset is the start.
    const TextRange range{std::min(*to, from), std::abs(*to - from)};
    // A motion that covers nothing leaves the register as it was.
    if (range.length == 0) return;
    finishRange(op, range);
  }

  // `n` whole lines from the one starting at `start`. A yank moves the caret only when asked (a
  // yank upwards ends on the first line, as it does in Vim).
  void operateLines(VimOperator op, qint64 start, int64_t n, bool yankMovesCaret) {
    const QString& t = text();
    const qint64 length = t.size();
    qint64 end = endOfLine(lineAt(t, start));
    // Stops at the text's end, so a count larger than the lines left takes just those.
    for (int64_t i = 1; i < n && end < length; ++i) end = endOfLine(lineAt(t, end + 1));
    QString lines = t.mid(start, end - start);
    // A linewise register ends with a feed even when the text's last line has none; paste relies
    // on this to insert whole lines.
    if (!lines.endsWith(QLatin1Char('\n'))) lines += QLatin1Char('\n');
    e_.register_ = VimRegister{lines, true};
    switch (op) {
      case VimOperator::yank:
        if (yankMovesCaret) placeCaret(core_, VimMotions::firstNonBlank(t, start));
        return;
      case VimOperator::change: {
        // The first line's indent and the last line's feed survive a change: "  foo\n" becomes "
        // \n" with the caret at 2.
        const QString indent = indentOf(t, start);
        core_.replaceCharacters(TextRange{start, end - start}, indent);
        return placeCaret(core_, start + indent.size());
      }
      case VimOperator::delete_: {
        // Without a feed after the lines, the one before them goes, or an empty line would remain.
        // Deleting "b" from "a\nb" has start 2 and end 3, so from is 1 and two units go, leaving
        // "a".
        const qint64 feed = end < length ? 1 : 0;
        // The last lines take the line feed before them.
        const qint64 from = start > 0 && feed == 0 ? start - 1 : start;
        remove(TextRange{from, end + feed - from});
        const QString& after = text();
        // The caret goes to the line that moved up into the gap, or to the new last line when the
        // deletion reached the end. The offset is limited because the text is shorter now.
        return placeCaret(core_, VimMotions::firstNonBlank(after, lineAt(after, std::min<qint64>(from, after.size())).location));
      }
    }
  }

  void operateWord(VimOperator op, bool around) {
    const QString& t = text();
    TextRange r = core_.wordRange(caretIn(core_));
    // No word at the caret: register, text and caret stay untouched.
    if (r.length == 0) return;
    if (around) {
      auto blank = [&](qint64 i) { return t.at(i) == QLatin1Char(' ') || t.at(i) == QLatin1Char('\t'); };
      qint64 end = endOfLine(r);
      const qint64 wordEnd = end;
      while (end < t.size() && blank(end)) ++end;
      // Blanks after the word are preferred; those before it are taken only when none follow. In
      // "foo bar", around "foo" is 0 to 4 and around "bar" is 3 to 7.
      if (end > wordEnd) {
        r.length = end - r.location;
      } else {
        qint64 start = r.location;
        while (start > 0 && blank(start - 1)) --start;
        r = TextRange{start, wordEnd - start};
      }
    }
    yank(r);
    if (op == VimOperator::yank) return;
    remove(r);
    placeCaret(core_, r.location);
  }

  void operateSelection(VimOperator op) {
    // A copy, because removing the text changes the core's selection while its range is still
    // needed.
    const TextRange s = core_.selection;
    if (s.length == 0) return;
    QString selected = text().mid(s.location, s.length);
    // The key may already have ended visual mode in the engine's state, so the mode before the key
    // decides whether these are lines.
    const bool linewise = keyMode_.isVisual() && keyMode_.linewise;
    // The feed is added only to the register's copy; the removal below still covers exactly the
    // selection.
    if (linewise && !selected.endsWith(QLatin1Char('\n'))) selected += QLatin1Char('\n');
    e_.register_ = VimRegister{selected, linewise};
    if (op != VimOperator::yank) remove(s);
    placeCaret(core_, s.location);
  }

  // Steps over up to `n` clusters of the caret's line, forwards or backwards.
  qint64 clustersFrom(qint64 caret, int64_t n, bool backwards) const {
    // The line's ends are the bounds, so a count of 10 with three clusters left covers three and
    // no count joins lines. When nothing can be stepped over the caret comes back, which callers
    // treat as nothing to do.
    const TextRange line = lineAt(text(), caret);
    qint64 q = caret;
    for (int64_t i = 0; i < n; ++i) {
      const qint64 next = backwards ? previousCluster(text(), q, line.location) : nextCluster(text(), q, endOfLine(line));
      if (next == q) break;
      q = next;
    }
    return q;
  }

  void deleteChars(int64_t n, bool before) {
    const qint64 caret = caretIn(core_);
    const qint64 lineStart = lineAt(text(), caret).location;
    if (before) {
      const qint64 from = clustersFrom(caret, n, true);
      // At the line's start there is nothing to delete, and the register keeps its content.
      if (from == caret) return;
      yank(TextRange{from, caret - from});
      remove(TextRange{from, caret - from});
      return placeCaret(core_, from);
    }
    const qint64 to = clustersFrom(caret, n, false);
    if (to == caret) return;
    yank(TextRange{caret, to - caret});
    remove(TextRange{caret, to - caret});
    // The caret stays on the line's last character when the deletion reached the line end.
    const qint64 newEnd = endOfLine(lineAt(text(), caret));
    // Deleting the "c" of "abc" at 2 leaves a line ending at 2 whose last character is at 1, so
    // the caret goes to 1. Deleting the "a" keeps it at 0, the smaller value.
    placeCaret(core_, std::min(std::max(lineStart, previousCluster(text(), newEnd, lineStart)), caret));
  }

  // Like a forward deleteChars, but the caret stays at the deletion point even at the line's end,
  // with no step back onto the last character. On an empty line it does nothing.
  void substitute(int64_t n) {
    const qint64 caret = caretIn(core_);
    const qint64 to = clustersFrom(caret, n, false);
    if (to == caret) return;
    yank(TextRange{caret, to - caret});
    remove(TextRange{caret, to - caret});
    placeCaret(core_, caret);
  }

  void replaceChar(const QString& c) {
    const QString& t = text();
    const qint64 caret = caretIn(core_);
    // At a line feed or the text's end there is no character to replace.
    if (caret >= t.size() || t.at(caret) == QLatin1Char('\n')) return;
    const qint64 to = nextCluster(t, caret, endOfLine(lineAt(t, caret)));
    core_.replaceCharacters(TextRange{caret, to - caret}, c);
    placeCaret(core_, caret);
  }

  void paste(bool before, int64_t n) {
    // During a visual replacement the deletion has already filled register_, so the copy feed made
    // beforehand is pasted. If that copy was empty nothing is pasted, and the deletion stands.
    const std::optional<VimRegister> reg = e_.replacingSelection ? e_.registerBeforeReplace : e_.register_;
    if (!reg || reg->text.isEmpty()) return;
    // A register of 100 units is repeated at most 167,772 times. The lower bound of 1 still pastes
    // a register longer than the limit once, where the division gives 0.
    const qint64 times = std::clamp<qint64>(std::min<int64_t>(n, maxPasteLength / reg->text.size()), 1, maxPasteLength);
    QString put = reg->text.repeated(times);
    const QString& t = text();
    const qint64 caret = caretIn(core_);
    const TextRange line = lineAt(t, caret);
    if (!reg->linewise) {
      // Pasting after goes past the cluster under the caret; on an empty line or at the line's end
      // there is none, so the text goes in at the caret.
      const qint64 at = !before && line.length > 0 && caret < endOfLine(line) ? nextCluster(t, caret, endOfLine(line)) : caret;
      const TextRange r = core_.replaceCharacters(TextRange{at, 0}, put);
      // On the last inserted character.
      const qint64 last = r.length > 0 ? std::max(r.location, VimMotions::previousCluster(text(), r.location + r.length, r.location)) : r.location;
      return placeCaret(core_, last);
    }
    if (before) return placeCaret(core_, core_.replaceCharacters(TextRange{line.location, 0}, put).location);
    // A feed ends this line, so the pasted lines can start right behind it with their own feeds
    // intact.
    if (endOfLine(line) < t.size()) return placeCaret(core_, core_.replaceCharacters(TextRange{endOfLine(line) + 1, 0}, put).location);
    // The last line has no feed to paste behind, so the closing feed moves to the front: "b\n"
    // after "a" gives "a\nb", not a further empty line. The caret goes one past that feed.
    if (put.endsWith(QLatin1Char('\n'))) put.chop(1);
    const TextRange r = core_.replaceCharacters(TextRange{endOfLine(line), 0}, QLatin1Char('\n') + put);
    placeCaret(core_, r.location + 1);
  }

  void indentLines(bool out, int64_t n) {
    if (core_.selection.length > 0) {
      const qint64 start = core_.selection.location;
      EditorActions::shiftSelectedLines(core_, !out);
      // Outdenting can pull the selection's start to the left, so the smaller of the old and new
      // starts is used.
      if (!visual()) return placeCaret(core_, std::min(start, core_.selection.location));
      // The shift ends the selection before its last line feed, which may follow a CR.
      if (lineVisual()) return extendToLines();
      const qint64 head = VimMotions::clusterStart(text(), core_.selectionHead);
      if (head != core_.selectionHead) core_.selectAndReveal(core_.selectionAnchor, head);
      return;
    }
    const QString& t = text();
    const qint64 caret = caretIn(core_);
    const qint64 start = lineAt(t, caret).location;
    // Several lines are selected for a moment so that the shift treats them like a selection.
    // Their first line's start does not move, so it still finds the caret's place afterwards.
    if (n > 1) {
      qint64 end = endOfLine(lineAt(t, start));
      for (int64_t i = 1; i < n && end < t.size(); ++i) end = endOfLine(lineAt(t, end + 1));
      core_.selectAndReveal(start, end);
      EditorActions::shiftSelectedLines(core_, !out);
      return placeCaret(core_, VimMotions::firstNonBlank(text(), start));
    }
    if (out) return EditorActions::outdentCurrentLine(core_);
    // One line is indented directly by two spaces, and the caret moves by the same two to stay on
    // its character.
    core_.replaceCharacters(TextRange{start, 0}, QStringLiteral("  "));
    placeCaret(core_, caret + 2);
  }

  void enterInsert(VimInsertPoint point) {
    const QString& t = text();
    const qint64 caret = caretIn(core_);
    const TextRange line = lineAt(t, caret);
    switch (point) {
      case VimInsertPoint::here: return;
      case VimInsertPoint::after: return placeCaret(core_, nextCluster(t, caret, endOfLine(line)));
      case VimInsertPoint::firstNonBlank: return placeCaret(core_, VimMotions::firstNonBlank(t, line.location));
      case VimInsertPoint::lineEnd: return placeCaret(core_, endOfLine(line));
      case VimInsertPoint::lineBelow: {
        // The feed goes in at this line's end, not at the next line's start, so it also works on
        // the last line. The caret lands behind the copied indent.
        const TextRange r = core_.replaceCharacters(TextRange{endOfLine(line), 0}, QLatin1Char('\n') + indentOf(t, line.location));
        return placeCaret(core_, r.location + r.length);
      }
      case VimInsertPoint::lineAbove: {
        const QString indent = indentOf(t, line.location);
        // The new line takes over this line's start and pushes it down: "  foo" becomes "  \n
        // foo", with the caret at 2, before the new feed.
        const TextRange r = core_.replaceCharacters(TextRange{line.location, 0}, indent + QLatin1Char('\n'));
        return placeCaret(core_, r.location + indent.size());
      }
    }
  }

  void enterVisual(bool linewise) {
    // Collapses a selection left from before, so a characterwise one starts empty at the caret.
    if (!linewise) return placeCaret(core_, caretIn(core_));
    const QString& t = text();
    const TextRange line = lineAt(t, caretIn(core_));
    // Remembered for anchorLine, which needs it once the anchor sits behind its line's feed.
    e_.lineVisualAnchor = line.location;
    core_.selectAndReveal(line.location, std::min<qint64>(endOfLine(line) + 1, t.size()));
  }

  void joinLines() {
    const QString& t = text();
    const qint64 end = endOfLine(lineAt(t, caretIn(core_)));
    // The last line has nothing below it to join.
    if (end >= t.size()) return;
    qint64 next = end + 1;
    while (next < t.size() && (t.at(next) == QLatin1Char(' ') || t.at(next) == QLatin1Char('\t'))) ++next;
    // The feed and the next line's leading blanks become one space: "a\n  b" turns into "a b" with
    // the caret at 1, on that space.
    core_.replaceCharacters(TextRange{end, next - end}, QStringLiteral(" "));
    placeCaret(core_, end);
  }

  VimEngine& e_;
  EditorCore& core_;
  VimMode keyMode_;
};

// Only the kinds listed here leave an open typing group alone. Every other kind closes it, undo
// and redo included, so a kind added later counts as an edit until it is listed.
bool closesTypingGroup(CommandKind kind) {
  switch (kind) {
    case CommandKind::move:
    case CommandKind::enterVisual:
    case CommandKind::leaveVisual:
    case CommandKind::swapVisualEnds:
    case CommandKind::openFind:
    case CommandKind::findNext:
    case CommandKind::findPrevious: return false;
    default: return true;
  }
}

}  // namespace

VimEngine::VimEngine() = default;
VimEngine::~VimEngine() = default;

// True means the key was used up; false leaves it to the caller. In insert mode only Escape is
// taken, and not while an input method is composing or a popup is shown, since those have their
// own use for it.
bool VimEngine::handleKeyDown(const KeyPress& press) {
  if (!enabled || !textView || !textView->presentedDocument) return false;
  EditorCore& core = *textView;
  if (state.mode.kind == VimMode::Kind::insert) {
    if (!press.escape) return false;
    if (InputClient::hasMarkedText(core) || (isPopupShown && isPopupShown())) return false;
    feed(VimKey::escape());
    return true;
  }
  if (press.escape) {
    // Others may claim Escape only when no command is half typed; with one pending, the key goes
    // to the state machine first.
    if (state.pending.kind == VimPending::Kind::none && shouldDeferEscape && shouldDeferEscape()) return false;
    feed(VimKey::escape());
    return true;
  }
  if (!press.key) return false;
  const VimKey& key = *press.key;
  // A selection made outside visual mode (with the mouse, say) is acted on at once.
  if (state.mode.kind == VimMode::Kind::normal && state.pending.kind == VimPending::Kind::none &&
      key.kind == VimKey::Kind::char_ && core.selection.length > 0 && key.character.size() == 1) {
    const QChar c = key.character.at(0);
    const bool deletes = c == QLatin1Char('d') || c == QLatin1Char('x');
    const bool changes = c == QLatin1Char('c') || c == QLatin1Char('s');
    if (deletes || changes || c == QLatin1Char('y')) {
      // This path bypasses feed and execute, so it does their work itself: closing the typing
      // group on both sides, filling the register and, for a change, setting the mode.
      core.closeTypingUndoGroup();
      const TextRange s = core.selection;
      register_ = VimRegister{core.presentedDocument->nativeText().mid(s.location, s.length), false};
      if (c != QLatin1Char('y')) core.replaceCharacters(s, QString());
      core.closeTypingUndoGroup();
      placeCaret(core, s.location);
      if (changes) {
        // A fresh insert state with nothing pending. The other keys keep the mode, so only this
        // one has to notify.
        state = VimState{VimMode::insert(), {}, std::nullopt, std::nullopt};
        notifyModeChange();
      }
      return true;
    }
  }
  feed(key);
  return true;
}

// The order matters: the new state is stored before the commands run, because the Executor reads
// the mode from it, and the old mode goes to keyMode_. Listeners hear of a mode change last, when
// text and caret are already in place. Without a view the state still advances, but execute does
// nothing.
void VimEngine::feed(const VimKey& key) {
  const VimMode before = state.mode;
  VimTransition next = transition(state, key);
  state = next.state;
  keyMode_ = before;
  EditorCore* core = textView.data();
  UndoManager* undo = core && core->presentedDocument ? &core->presentedDocument->undoManager() : nullptr;
  // Several commands of one key (visual "p") are one undo step.
  const bool grouped = next.commands.size() > 1 && undo;
  if (grouped) {
    // Closed first, so that earlier typing stays an undo step of its own and does not end up in
    // this group.
    core->closeTypingUndoGroup();
    undo->beginUndoGrouping();
  }
  // Exactly two commands, an operator on the selection and then a paste; in any other sequence
  // paste reads the current register.
  const bool replacesSelection = next.commands.size() == 2 && next.commands[0].kind == CommandKind::operate &&
                                 next.commands[0].target.kind == VimTarget::Kind::selection &&
                                 next.commands[1].kind == CommandKind::paste;
  // The paste puts in what the register held before the deletion filled it.
  replacingSelection = replacesSelection;
  registerBeforeReplace = register_;
  for (const VimCommand& command : next.commands) execute(command);
  replacingSelection = false;
  registerBeforeReplace.reset();
  if (grouped) undo->endUndoGrouping();
  if (!(state.mode == before)) notifyModeChange();
}

// View and document are checked for each command, since one before it may have run callbacks such
// as onOpenFind.
void VimEngine::execute(const VimCommand& command) {
  if (!textView || !textView->presentedDocument) return;
  EditorCore& core = *textView;
  const bool edits = closesTypingGroup(command.kind);
  if (edits) core.closeTypingUndoGroup();
  Executor(*this, core, keyMode_).run(command);
  // No Vim edit stays open for typing to join.
  if (edits) core.closeTypingUndoGroup();
}

void VimEngine::notifyModeChange() {
  // No mode at all is reported while the engine is disabled, which listeners can tell apart from
  // every real mode.
  if (onModeChange) onModeChange(enabled ? std::optional(state.mode) : std::nullopt);
  if (updateCaret) updateCaret();
}

void VimEngine::setEnabled(bool on) {
  if (on == enabled) return;
  enabled = on;
  // Switching either way drops a half-typed command and any visual mode; the register is kept
  // outside the state and survives.
  state = VimState{};
  notifyModeChange();
}
