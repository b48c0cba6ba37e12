/*
 * Answers position questions about a text by walking outward from an offset, one UTF-16 unit at a
 * time. Line bounds look for line feeds, word ranges extend while classAt gives the same class,
 * and bracket matching asks the bridge before it falls back to its own counting scan. Nothing is
 * kept between calls apart from two constant bracket strings.
 */
#include "core/editor/text_scans.h"

#include <algorithm>

#include "core/compile/runel_bridge.h"

namespace TextScans {

// A line feed belongs to the line it ends: in "ab\ncd" offset 2 gives (0, 2), while offset 3 gives
// (3, 2).
TextRange lineBounds(const QString& text, qint64 offset) {
  const qint64 length = text.size();
  if (length == 0) return {};
  const qint64 at = std::clamp<qint64>(offset, 0, length);
  qint64 start = at;
  while (start > 0 && text.at(start - 1) != QLatin1Char('\n')) --start;
  qint64 end = at;
  while (end < length && text.at(end) != QLatin1Char('\n')) ++end;
  return TextRange{start, end - start};
}

namespace {

enum class CharClass { word, whitespace, other, outside };

bool isWordCharUnit(QChar c) { return !c.isSurrogate() && (c.isLetterOrNumber() || c == QLatin1Char('_')); }

// Positions beyond either end get a class of their own, which differs from the class of a run and
// so stops the loops in wordRange at the ends of the text.
CharClass classAt(const QString& text, qint64 i) {
  if (i < 0 || i >= text.size()) return CharClass::outside;
  // A combining mark takes the class of the character it sits on, so a word keeps its accents.
  while (i > 0 && text.at(i).isMark()) --i;
  const QChar c = text.at(i);
  if (c.isSurrogate() || c.isMark()) return CharClass::other;
  if (isWordCharUnit(c)) return CharClass::word;
  // "3.14" is one word.
  if (c == QLatin1Char('.') && i > 0 && i + 1 < text.size() && text.at(i - 1).isDigit() && text.at(i + 1).isDigit())
    return CharClass::word;
  if (c.isSpace()) return CharClass::whitespace;
  return CharClass::other;
}

bool blankOrOutside(CharClass k) { return k == CharClass::whitespace || k == CharClass::outside; }

}  // namespace

TextRange wordRange(const QString& text, qint64 offset) {
  qint64 i = std::clamp<qint64>(offset, 0, text.size());
  // At a word's end the caret sits on a blank, so the word to its left is taken: in "a b" offset 1
  // moves to 0 and gives (0, 1).
  if (blankOrOutside(classAt(text, i))) {
    if (blankOrOutside(classAt(text, i - 1))) return TextRange{i, 0};
    --i;
  }
  const CharClass k = classAt(text, i);
  qint64 start = i;
  while (classAt(text, start - 1) == k) --start;
  qint64 end = i + 1;
  while (classAt(text, end) == k) ++end;
  return TextRange{start, end - start};
}

bool isWordCharacterBefore(const QString& text, qint64 offset) {
  return offset > 0 && offset <= text.size() && isWordCharUnit(text.at(offset - 1));
}

std::optional<qint64> scanMatchingBracket(const QString& text, qint64 offset) {
  if (offset < 0 || offset >= text.size()) return std::nullopt;
  const QChar c = text.at(offset);
  static const QString openers = QStringLiteral("([{");
  static const QString closers = QStringLiteral(")]}");
  qsizetype kind = openers.indexOf(c);
  const bool forward = kind >= 0;
  if (!forward) kind = closers.indexOf(c);
  if (kind < 0) return std::nullopt;
  const QChar partner = forward ? closers.at(kind) : openers.at(kind);
  const qint64 step = forward ? 1 : -1;
  int depth = 0;
  // The scan starts on the bracket itself, so depth is 1 before a partner can turn up. Only this
  // kind is counted: from 0 in "([)]" the answer is 2.
  for (qint64 i = offset; i >= 0 && i < text.size(); i += step) {
    const QChar at = text.at(i);
    if (at == c) {
      ++depth;
    } else if (at == partner) {
      if (depth == 1) return i;
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<qint64> matchingBracket(const QString& text, qint64 offset) {
  if (!text.isEmpty() && offset >= 0) {
    if (std::optional<qint64> partner = RunelBridge::matchingBracket(text, offset)) return partner;
  }
  return scanMatchingBracket(text, offset);
}

}  // namespace TextScans
