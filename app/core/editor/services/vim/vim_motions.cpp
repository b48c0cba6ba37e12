/*
 * Turns a motion, a start offset and a count into the offset the motion leads to. The entry is
 * target(): it has rawTarget() clamp the input and apply the step of the motion's kind up to the
 * count, then moves the result back to the start of its cluster. The word steps test single UTF-16
 * units and a line's end can fall between CR and LF, so both rely on that last correction. Nothing
 * is kept between calls.
 */
#include "core/editor/services/vim/vim_motions.h"

#include <algorithm>

#include "core/editor/movement.h"

namespace VimMotions {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isWhitespace(QChar c) { return isBlank(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Skips the rest of the WORD under `q`, if any, then the whitespace after it, line feeds included,
// so it crosses lines. In "ab  cd", 0 passes "ab" to 2 and ends at 4; from 2 only the spaces are
// skipped, again to 4.
qint64 wordForward(const QString& text, qint64 q) {
  const qint64 length = text.size();
  q = std::min(q, length);
  if (q >= length) return length;
  if (!isWhitespace(text.at(q)))
    while (q < length && !isWhitespace(text.at(q))) ++q;
  while (q < length && isWhitespace(text.at(q))) ++q;
  return q;
}

qint64 wordBackward(const QString& text, qint64 q) {
  q = std::min<qint64>(q, text.size());
  while (q > 0 && isWhitespace(text.at(q - 1))) --q;
  while (q > 0 && !isWhitespace(text.at(q - 1))) --q;
  return q;
}

// The start of the last cluster of the WORD after `q`: its last unit could be half of a pair.
qint64 wordEnd(const QString& text, qint64 q) {
  const qint64 length = text.size();
  if (length == 0) return 0;
  // Leaving the current cluster first lets a repeat get off a WORD's end: in "ab cd", 1 becomes 2,
  // the space is skipped to 3 and the result is 4.
  q = std::min(Movement::nextCharacter(text, q), length);
  while (q < length && isWhitespace(text.at(q))) ++q;
  while (q + 1 < length && !isWhitespace(text.at(q + 1))) ++q;
  // With only whitespace ahead `q` has reached the length, which is no unit; the text's last
  // cluster is the result then.
  const qint64 last = std::min(q, length - 1);
  return Movement::previousCharacter(text, last + 1);
}

qint64 lineNumberStart(const QString& text, int64_t k) {
  qint64 start = 0;
  for (int64_t line = 1; line < k; ++line) {
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
    if (feed < 0) break;  // fewer lines: the last one
    start = feed + 1;
  }
  return start;
}

std::optional<qint64> findCharacter(const QString& text, const VimMotion& motion, qint64 p, int64_t n) {
  if (motion.character.isEmpty()) return std::nullopt;
  const QChar unit = motion.character.at(0);
  const TextRange line = lineAt(text, p);
  const qint64 start = line.location, end = line.location + line.length;
  const bool forward = motion.find == VimFindKind::forward || motion.find == VimFindKind::forwardTill;
  qint64 q = p;
  for (int64_t i = 0; i < n; ++i) {
    if (forward) {
      qint64 r = q + 1;
      while (r < end && text.at(r) != unit) ++r;
      // One missing hit fails the whole motion: in "a,b" from 0, a count of 2 for "," gives none,
      // not 1.
      if (r >= end) return std::nullopt;
      q = r;
    } else {
      qint64 r = q - 1;
      while (r >= start && text.at(r) != unit) --r;
      if (r < start) return std::nullopt;
      q = r;
    }
  }
  // A unit found inside a cluster (a combining mark typed alone) stands for its whole cluster.
  q = Movement::previousCharacter(text, Movement::nextCharacter(text, q));
  if (motion.find == VimFindKind::forwardTill) return std::max(p, previousCluster(text, q, start));
  if (motion.find == VimFindKind::backwardTill) return std::min(p, nextCluster(text, q, end));
  return q;
}

}  // namespace

std::optional<qint64> rawTarget(const QString& text, const VimMotion& motion, qint64 p, int64_t n);

TextRange lineAt(const QString& text, qint64 p) {
  const qint64 length = text.size();
  p = std::clamp<qint64>(p, 0, length);
  // At 0 the search must be skipped, because lastIndexOf takes -1 as the last character. Elsewhere
  // a failed search gives -1, and adding 1 makes it the text's start. In "ab\ncd", 2 is still on
  // the first line and 3 starts the second.
  const qint64 start = p == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), p - 1) + 1;
  const qsizetype feed = text.indexOf(QLatin1Char('\n'), p);
  const qint64 end = feed < 0 ? length : feed;
  return TextRange{start, end - start};
}

qint64 firstNonBlank(const QString& text, qint64 lineStart) {
  qint64 q = lineStart;
  while (q < text.size() && isBlank(text.at(q))) ++q;
  return q;
}

qint64 nextCluster(const QString& text, qint64 p, qint64 lineEnd) {
  return std::min(lineEnd, std::max(p, Movement::nextCharacter(text, p)));
}

qint64 previousCluster(const QString& text, qint64 p, qint64 lineStart) {
  return std::max(lineStart, std::min(p, Movement::previousCharacter(text, p)));
}

qint64 clusterStart(const QString& text, qint64 p) {
  const qint64 length = text.size();
  p = std::clamp<qint64>(p, 0, length);
  // Both ends are boundaries already, and the reads at p - 1 and p below would leave the text
  // there.
  if (p == 0 || p == length) return p;
  const QChar before = text.at(p - 1), at = text.at(p);
  // Between two ASCII units only CR LF holds together; anything else asks the boundary finder.
  if (before.unicode() < 0x80 && at.unicode() < 0x80)
    return before == QLatin1Char('\r') && at == QLatin1Char('\n') ? p - 1 : p;
  return Movement::previousCharacter(text, Movement::nextCharacter(text, p));
}

std::optional<qint64> target(const QString& text, const VimMotion& motion, qint64 p, int64_t n) {
  const std::optional<qint64> to = rawTarget(text, motion, p, n);
  return to ? std::optional(clusterStart(text, *to)) : std::nullopt;
}

std::optional<qint64> rawTarget(const QString& text, const VimMotion& motion, qint64 p, int64_t n) {
  using Kind = VimMotion::Kind;
  const qint64 length = text.size();
  p = std::clamp<qint64>(p, 0, length);
  // A count below 1 still makes one step.
  n = std::max<int64_t>(n, 1);
  const TextRange line = lineAt(text, p);
  const qint64 lineEnd = line.location + line.length;
  // Repeats of a step stop as soon as it no longer moves.
  auto repeat = [n](qint64 q, auto step) {
    for (int64_t i = 0; i < n; ++i) {
      const qint64 next = step(q);
      if (next == q) break;
      q = next;
    }
    return q;
  };
  switch (motion.kind) {
    // The bounds come from the line `p` started on, so no count carries left or right onto another
    // line.
    case Kind::left: return repeat(p, [&](qint64 q) { return previousCluster(text, q, line.location); });
    case Kind::right: return repeat(p, [&](qint64 q) { return nextCluster(text, q, lineEnd); });
    case Kind::wordForward: return repeat(p, [&](qint64 q) { return wordForward(text, q); });
    case Kind::wordBackward: return repeat(p, [&](qint64 q) { return wordBackward(text, q); });
    case Kind::wordEnd: return repeat(p, [&](qint64 q) { return wordEnd(text, q); });
    case Kind::lineStart: return line.location;
    case Kind::firstNonBlank: return firstNonBlank(text, line.location);
    case Kind::lineEnd: return lineEnd;
    case Kind::docStart: return firstNonBlank(text, 0);
    case Kind::docEnd: return firstNonBlank(text, lineAt(text, length).location);
    case Kind::goToLine:
      if (motion.line < 2 || length == 0) return firstNonBlank(text, 0);
      return firstNonBlank(text, lineNumberStart(text, motion.line));
    // Not run through `repeat`, which settles for fewer steps; too few hits must give none.
    case Kind::findChar: return findCharacter(text, motion, p, n);
    case Kind::up:
    case Kind::down:
    case Kind::halfPageDown:
    case Kind::halfPageUp: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace VimMotions
