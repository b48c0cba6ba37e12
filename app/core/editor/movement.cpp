/*
 * Character steps ask Qt's grapheme finder directly. Word steps work in two stages: a scan over
 * single UTF-16 units picks a stop, then a snap moves it out of any cluster it landed in, further
 * in the direction of travel. The scans clamp their offset first, because the unit tests below
 * index the text unchecked.
 */
#include "core/editor/movement.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace Movement {

qint64 nextCharacter(const QString& text, qint64 offset) {
  const qint64 length = text.size();
  if (offset >= length) return length;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(int(std::max<qint64>(0, offset)));
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? length : next;
}

qint64 previousCharacter(const QString& text, qint64 offset) {
  if (offset <= 0) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(int(std::min<qint64>(offset, text.size())));
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? 0 : previous;
}

namespace {

// Spaces and tabs; never a line feed or a surrogate.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }
// `i` must be a valid index. The dot in "3.14" counts as part of the word, the one in "a.b" does
// not; a surrogate never counts, so characters outside the BMP are passed over like punctuation.
bool isWordUnitAt(const QString& text, qint64 i) {
  // A combining mark belongs to the letter it sits on.
  while (i > 0 && text.at(i).isMark()) --i;
  const QChar c = text.at(i);
  if (c.isSurrogate() || c.isMark()) return false;
  if (c.isLetterOrNumber() || c == QLatin1Char('_')) return true;
  return c == QLatin1Char('.') && i > 0 && i + 1 < text.size() && text.at(i - 1).isDigit() && text.at(i + 1).isDigit();
}

bool atGraphemeBoundary(const QString& text, qint64 offset) {
  if (offset <= 0 || offset >= text.size()) return true;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(int(offset));
  return finder.isAtBoundary();
}

// A word stop never falls inside a cluster (a CR LF pair, say): it moves on in its direction.
qint64 snapForward(const QString& text, qint64 offset) {
  // In "a\r\nb" the scan from 1 stops at the line feed, offset 2, which is inside the CR LF
  // cluster; the snap gives 3.
  return atGraphemeBoundary(text, offset) ? offset : nextCharacter(text, offset);
}
qint64 snapBackward(const QString& text, qint64 offset) {
  return atGraphemeBoundary(text, offset) ? offset : previousCharacter(text, offset);
}

qint64 nextWordStop(const QString& text, qint64 offset);
qint64 previousWordStop(const QString& text, qint64 offset);

}  // namespace

qint64 nextWordBoundary(const QString& text, qint64 offset) { return snapForward(text, nextWordStop(text, offset)); }

qint64 previousWordBoundary(const QString& text, qint64 offset) {
  return snapBackward(text, previousWordStop(text, offset));
}

namespace {

qint64 nextWordStop(const QString& text, qint64 offset) {
  const qint64 length = text.size();
  qint64 i = std::clamp<qint64>(offset, 0, length);
  while (i < length && isBlank(text.at(i))) ++i;
  if (i == length) return length;
  if (text.at(i) == QLatin1Char('\n')) {
    // Only the feed and the next line's indent are crossed: in "a\n  b" a move from 1 ends at 4,
    // before the "b".
    ++i;
    while (i < length && isBlank(text.at(i))) ++i;
    return i;
  }
  qint64 n = i;
  for (;;) {
    if (n >= length) return length;
    if (isWordUnitAt(text, n)) break;
    const QChar c = text.at(n);
    if (c == QLatin1Char('\n')) return n;
    // Opening brackets and other punctuation are just skipped: in "f() x" a move from 1 passes "("
    // and stops at 3, after ")".
    if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) return n + 1;
    ++n;
  }
  while (n < length && isWordUnitAt(text, n)) ++n;
  return n;
}

qint64 previousWordStop(const QString& text, qint64 offset) {
  qint64 c = std::clamp<qint64>(offset, 0, text.size());
  while (c >= 1 && isBlank(text.at(c - 1))) --c;
  if (c == 0) return 0;
  if (text.at(c - 1) == QLatin1Char('\n')) {
    // Lands before the feed, then drops that line's trailing blanks: in "a  \nb" a move from 4
    // ends at 1.
    qint64 r = c - 1;
    while (r > 0 && isBlank(text.at(r - 1))) --r;
    return r;
  }
  qint64 r = c;
  for (;;) {
    if (r <= 0) return 0;
    if (isWordUnitAt(text, r - 1)) break;
    const QChar e = text.at(r - 1);
    // Reached only after skipping punctuation, since a feed right before the start was handled
    // above; the caret stays at the start of its line.
    if (e == QLatin1Char('\n')) return r;
    // Mirrors the move right: in "f()" a move from 3 skips ")" and stops at 1, before "(".
    if (e == QLatin1Char('(') || e == QLatin1Char('[') || e == QLatin1Char('{')) return r - 1;
    if (r - 1 == 0) return 0;
    --r;
  }
  while (r > 0 && isWordUnitAt(text, r - 1)) --r;
  return r;
}

}  // namespace

}  // namespace Movement
