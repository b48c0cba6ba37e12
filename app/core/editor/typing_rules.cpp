/*
 * Turns typed text, Return and the deletion keys into edits of the document, choosing the first
 * rule that fits the characters around the caret. Insertion and Return share
 * core.pendingAutoClose: with immediate matching off, an opener leaves its closer owed there, and
 * the input that follows decides whether it is written or dropped. Return hands over to insertText
 * when none of its own rules fit. Deleting a single character first tries to take a pair or an
 * empty block whole.
 */
#include "core/editor/typing_rules.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "core/compile/runel_bridge.h"
#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/editor/editor_log.h"
#include "core/editor/input_probe.h"
#include "core/editor/movement.h"
#include "core/editor/services/typing_sound_player.h"
#include "core/editor/text_scans.h"
#include "core/workspace/open_document.h"

namespace TypingRules {

namespace {

// Callers check presentedDocument first. They also read what they need through this reference
// before an edit changes the text.
const QString& textOf(const EditorCore& core) { return core.presentedDocument->nativeText(); }

// The closer of an opener that auto-closes; none for any other character.
std::optional<QChar> closerOf(QChar opener) {
  switch (opener.unicode()) {
    case '(': return QLatin1Char(')');
    case '{': return QLatin1Char('}');
    case '[': return QLatin1Char(']');
    case '$':
    case '*':
    case '_':
    case '"': return opener;
    default: return std::nullopt;
  }
}

// The symmetric marks are in here too, so one typed in front of its twin steps over it rather than
// opening a new pair.
bool isCloser(QChar c) { return QStringView(u")}]$*_\"").contains(c); }
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Longer texts are never one character, so a large paste costs no boundary analysis.
bool isOneCluster(const QString& text) {
  if (text.size() == 1) return !text.at(0).isSurrogate();
  if (text.isEmpty() || text.size() > 256) return false;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  return finder.toNextBoundary() == text.size();
}

// Whether the units at `before` and `before + 1` are an opener and its closer (no surrogates).
bool isPairAt(const QString& text, qint64 before) {
  if (before < 0 || before + 1 >= text.size()) return false;
  const std::optional<QChar> closer = closerOf(text.at(before));
  return closer && text.at(before + 1) == *closer;
}

void replaceAndPlace(EditorCore& core, TextRange range, const QString& text, qint64 caretFromStart) {
  const TextRange put = core.replaceCharacters(range, text);
  core.placeCaretAndReveal(put.location + caretFromStart);
}

void deleteRange(EditorCore& core, TextRange range) {
  if (range.length <= 0) return;
  const TextRange put = core.replaceCharacters(range, QString());
  core.placeCaretAndReveal(put.location);
}

// The plain insertion of one character c over `target`, then its closer when it auto-closes.
void insertCharacter(EditorCore& core, TextRange target, const QString& c, bool inMath) {
  const QChar first = c.at(0);
  const bool wordBefore = TextScans::isWordCharacterBefore(textOf(core), target.location);
  const TextRange put = core.replaceCharacters(target, c);
  const qint64 caret = put.location + put.length;
  core.placeCaretAndReveal(caret);
  if (c.size() != 1) return;
  const std::optional<QChar> closer = closerOf(first);
  if (!closer || inMath) return;
  const bool emphasis = first == QLatin1Char('*') || first == QLatin1Char('_');
  // After a word the mark stays single, so typing "snake_" adds no second underscore.
  if (emphasis && wordBefore) return;
  // Nothing is written yet; the character typed next tells insertText whether the closer is
  // wanted.
  if (!core.bracketMatchingImmediate) {
    core.pendingAutoClose = *closer;
    return;
  }
  core.replaceCharacters(TextRange{caret, 0}, QString(*closer));
  // The closer went in at the caret, which is set to the left of it again: "(" typed at 5 puts ")"
  // at 6 and leaves the caret at 6.
  core.placeCaretAndReveal(caret);
}

// What the first code point of a cluster is, for word deletion.
enum class ClusterClass { alphanumeric, blank, other };

// The underscore counts as other here, unlike in TextScans, so deleting back from the end of
// "snake_case" first takes "case" and stops at the mark.
ClusterClass classOf(QStringView cluster) {
  const char32_t code = cluster.isEmpty() ? 0 : QStringView(cluster).toUcs4().value(0);
  if (QChar::isSpace(code)) return ClusterClass::blank;
  if (QChar::isLetterOrNumber(code) || QChar::isMark(code)) return ClusterClass::alphanumeric;
  return ClusterClass::other;
}

}  // namespace

void insertText(EditorCore& core, const QString& text, std::optional<TextRange> replacement) {
  if (!core.presentedDocument) return;
  const double start = inputProbeNow();
  if (core.inputProbe.firstClientEntry == 0) core.inputProbe.firstClientEntry = start;
  // Every way out marks the end of the client's call for the key's probe.
  const struct Exit {
    EditorCore& core;
    double start;
    ~Exit() {
      core.inputProbe.lastClientExit = inputProbeNow();
      const double ms = (core.inputProbe.lastClientExit - start) * 1000;
      if (ms > 0.5 && editorLogsOn()) editorTimingLog(QStringLiteral("  insertText"), ms);
    }
  } clientExit{core, start};
  if (text.isEmpty()) return;
  using Sound = TypingSoundPlayer::Sound;
  TypingSoundPlayer::shared().play(text == QLatin1String(" ")     ? Sound::space
                                   : text.startsWith(QLatin1Char('\n')) ? Sound::returnKey
                                                                        : Sound::key);
  const bool marked = core.markedTextRange.location >= 0;
  // Only text typed over an ordinary selection may wrap it. Marked text and an explicit
  // replacement range are simply replaced.
  const bool overSelection = !replacement && !marked;
  TextRange target = replacement ? *replacement : marked ? core.markedTextRange : core.selection;
  core.markedTextRange = TextRange{-1, 0};
  const QString& current = textOf(core);
  const qint64 length = current.size();
  // The location is clamped first because the room left for the length depends on it: (8, 5) in a
  // text of 10 becomes (8, 2).
  target.location = std::clamp<qint64>(target.location, 0, length);
  target.length = std::clamp<qint64>(target.length, 0, length - target.location);

  if (core.plainText() || !isOneCluster(text)) {
    // A closer still owed is forgotten, or it would turn up after text it has nothing to do with.
    core.pendingAutoClose.reset();
    replaceAndPlace(core, target, text, text.size());
    return;
  }
  const qint64 loc = target.location;
  const qint64 len = target.length;
  const QChar c = text.at(0);
  const bool single = text.size() == 1;
  bool inMath = false;
  // Only these two marks depend on the context, so the bridge is asked for no other key. In math
  // they neither wrap a selection nor get a closer.
  if (single && (c == QLatin1Char('*') || c == QLatin1Char('_'))) {
    const std::optional<RunelBridge::CursorMode> mode =
        RunelBridge::cursorModeFromCode(RunelBridge::syntaxContextAt(current, loc));
    inMath = mode && RunelBridge::isMath(*mode);
  }
  const std::optional<QChar> closer = single ? closerOf(c) : std::nullopt;

  if (len > 0) {
    if (overSelection && closer && !inMath) {
      const QString inner = current.mid(loc, len);
      core.replaceCharacters(target, c + inner + *closer);
      // The inner text stays selected, so a second opener nests: "ab" becomes "(ab)" and then
      // "([ab])".
      core.selectionAnchor = loc + 1;
      core.selectionHead = loc + 1 + len;
      core.selection = TextRange{loc + 1, len};
      core.afterSelectionChange(true, false, true);
      return;
    }
    insertCharacter(core, target, text, inMath);
    return;
  }
  // Turns "$|$" into "$ | $", with the caret between two spaces. pairedDeletion takes both spaces
  // out again.
  if (overSelection && text == QLatin1String(" ") && loc > 0 && loc < length &&
      current.at(loc - 1) == QLatin1Char('$') && current.at(loc) == QLatin1Char('$')) {
    core.pendingAutoClose.reset();
    replaceAndPlace(core, target, QStringLiteral("  "), 1);
    return;
  }
  // The closer already there is stepped over without an edit. The nextCharacter test makes sure it
  // stands alone and is not the base of a combining mark, which the caret would otherwise split
  // off.
  if (single && isCloser(c) && loc < length && current.at(loc) == c &&
      Movement::nextCharacter(current, loc) == loc + 1) {
    core.pendingAutoClose.reset();
    core.placeCaretAndReveal(loc + 1);
    return;
  }
  if (core.pendingAutoClose) {
    const QChar owed = *core.pendingAutoClose;
    // Cleared before the cases below, since insertCharacter at the end may leave a new closer
    // owed.
    core.pendingAutoClose.reset();
    if (single && c == owed) {
      replaceAndPlace(core, target, text, 1);
      return;
    }
    if (owed == QLatin1Char('$') && text == QLatin1String(" ")) {
      replaceAndPlace(core, target, QStringLiteral("  $"), 1);
      return;
    }
    const char32_t code = text.toUcs4().value(0);
    // A letter or digit settles it: after "(" an "a" writes "a)" with the caret between them.
    // Other characters fall through and the closer is dropped.
    if (QChar::isLetterOrNumber(code)) {
      replaceAndPlace(core, target, text + owed, text.size());
      return;
    }
  }
  insertCharacter(core, target, text, inMath);
}

void handleNewline(EditorCore& core) {
  if (!core.presentedDocument) return;
  const QString& text = textOf(core);
  const qint64 length = text.size();
  const qint64 loc = std::clamp<qint64>(core.selection.location, 0, length);
  const qint64 len = core.selection.length;
  const qint64 lineStart = TextScans::lineBounds(text, loc).location;
  // The indentation is measured only up to the caret: with four blanks and the caret after two,
  // the new line gets two and the other two move down with the rest, four in all.
  qint64 indentEnd = lineStart;
  while (indentEnd < loc && isBlank(text.at(indentEnd))) ++indentEnd;
  const QString indent = text.mid(lineStart, indentEnd - lineStart);
  const QString feed = QLatin1Char('\n') + indent;

  if (core.plainText()) {
    replaceAndPlace(core, core.selection, feed, feed.size());
    return;
  }
  // The closer is not in the text yet, so it is written along with the block: after an unindented
  // "(" this adds a feed, two blanks, a feed and ")", with the caret after the blanks.
  if (len == 0 && core.pendingAutoClose && QStringView(u")}]$").contains(*core.pendingAutoClose)) {
    const QChar owed = *core.pendingAutoClose;
    core.pendingAutoClose.reset();
    replaceAndPlace(core, TextRange{loc, 0}, feed + QStringLiteral("  ") + feed + owed, feed.size() + 2);
    return;
  }
  if (len == 0 && loc > 0 && loc < length) {
    const QChar before = text.at(loc - 1);
    const QChar after = text.at(loc);
    const bool pair = (before == QLatin1Char('(') && after == QLatin1Char(')')) ||
                      (before == QLatin1Char('{') && after == QLatin1Char('}')) ||
                      (before == QLatin1Char('[') && after == QLatin1Char(']')) ||
                      (before == QLatin1Char('$') && after == QLatin1Char('$'));
    if (pair) {
      // Both feeds carry the indentation of the opener's line, so the closer lines up with that
      // line and the caret sits two blanks deeper. With an indentation of two the caret lands 5
      // units on.
      replaceAndPlace(core, TextRange{loc, 0}, feed + QStringLiteral("  ") + feed, feed.size() + 2);
      return;
    }
  }
  if (len == 0) {
    if (const std::optional<EditorActions::ListMarker> item = EditorActions::listMarkerAtCaret(text, loc);
        item && loc >= item->contentStart) {
      const TextRange line = TextScans::lineBounds(text, loc);
      const qint64 lineEnd = line.location + line.length;
      const QStringView content = QStringView(text).mid(item->contentStart, std::max<qint64>(0, lineEnd - item->contentStart));
      // The whole line is judged, not just the part before the caret, so Return in front of an
      // item's text still continues the list. No content at all counts as empty.
      const bool empty = std::all_of(content.begin(), content.end(), isBlank);
      if (!empty) {
        const QString continued = QLatin1Char('\n') + item->indent + text.at(item->marker) + QLatin1Char(' ');
        replaceAndPlace(core, TextRange{loc, 0}, continued, continued.size());
      } else {
        // The marker and its indentation go but the line feed stays, which leaves the caret on an
        // empty line.
        replaceAndPlace(core, TextRange{item->lineStart, lineEnd - item->lineStart}, QString(), 0);
      }
      return;
    }
  }
  insertText(core, feed);
}

// Walks back over blanks to a feed and the opener, then forward over blanks, a feed and more
// blanks to the closer. Another character on the way means there is no block.
std::optional<TextRange> emptyBlockRange(const QString& text, qint64 caret) {
  const qint64 length = text.size();
  if (caret < 0 || caret > length) return std::nullopt;
  qint64 back = caret;
  while (back > 0 && isBlank(text.at(back - 1))) --back;
  if (back < 2 || text.at(back - 1) != QLatin1Char('\n')) return std::nullopt;
  const QChar opener = text.at(back - 2);
  if (!QStringView(u"$([{").contains(opener)) return std::nullopt;
  qint64 forward = caret;
  while (forward < length && isBlank(text.at(forward))) ++forward;
  if (forward >= length || text.at(forward) != QLatin1Char('\n')) return std::nullopt;
  ++forward;
  while (forward < length && isBlank(text.at(forward))) ++forward;
  if (forward >= length || text.at(forward) != closerOf(opener)) return std::nullopt;
  // For "(\n  \n)" with the caret at 4, back is 2 and forward 5, which gives (1, 4) and leaves
  // "()" after the deletion.
  return TextRange{back - 1, forward - (back - 1)};
}

namespace {

// What both deletions take as one unit around the caret at `loc` (0 < loc or not): the spaces of an
// empty "$  $", an empty block, or an opener with its closer.
std::optional<TextRange> pairedDeletion(const QString& text, qint64 loc) {
  const qint64 length = text.size();
  // From "$  $" with the caret at 2 this removes (1, 2), leaving "$$" with the caret between,
  // which the next deletion takes as a pair.
  if (loc > 1 && loc + 1 < length && text.at(loc - 2) == QLatin1Char('$') && text.at(loc - 1) == QLatin1Char(' ') &&
      text.at(loc) == QLatin1Char(' ') && text.at(loc + 1) == QLatin1Char('$'))
    return TextRange{loc - 1, 2};
  if (const std::optional<TextRange> block = emptyBlockRange(text, loc)) return block;
  if (loc > 0 && isPairAt(text, loc - 1)) return TextRange{loc - 1, 2};
  return std::nullopt;
}

}  // namespace

void deleteBackward(EditorCore& core) {
  if (!core.presentedDocument) return;
  TypingSoundPlayer::shared().play(TypingSoundPlayer::Sound::backspace);
  if (core.selection.length > 0) {
    deleteRange(core, core.selection);
    return;
  }
  const QString& text = textOf(core);
  const qint64 length = text.size();
  const qint64 loc = std::min(core.selection.location, length);
  if (loc <= 0) return;
  if (!core.plainText()) {
    if (const std::optional<TextRange> unit = pairedDeletion(text, loc)) {
      deleteRange(core, *unit);
      return;
    }
  }
  // A whole cluster goes, so a letter takes its accent with it and a surrogate pair is not cut.
  const qint64 from = Movement::previousCharacter(text, loc);
  deleteRange(core, TextRange{from, loc - from});
}

void deleteForward(EditorCore& core) {
  if (!core.presentedDocument) return;
  TypingSoundPlayer::shared().play(TypingSoundPlayer::Sound::backspace);
  if (core.selection.length > 0) {
    deleteRange(core, core.selection);
    return;
  }
  const QString& text = textOf(core);
  const qint64 length = text.size();
  const qint64 loc = std::min(core.selection.location, length);
  if (loc >= length) return;
  if (const std::optional<TextRange> unit = pairedDeletion(text, loc)) {
    deleteRange(core, *unit);
    return;
  }
  deleteRange(core, TextRange{loc, Movement::nextCharacter(text, loc) - loc});
}

// At the start of a line the range is empty and nothing is deleted, so this does not join lines.
void deleteToBeginningOfLine(EditorCore& core) {
  if (!core.presentedDocument) return;
  if (core.selection.length > 0) {
    deleteBackward(core);
    return;
  }
  TypingSoundPlayer::shared().play(TypingSoundPlayer::Sound::backspace);
  const QString& text = textOf(core);
  const qint64 head = std::clamp<qint64>(core.selectionHead, 0, text.size());
  const qint64 start = TextScans::lineBounds(text, head).location;
  deleteRange(core, TextRange{start, head - start});
}

void deleteWordBackward(EditorCore& core) {
  if (!core.presentedDocument) return;
  if (core.selection.length > 0) {
    deleteBackward(core);
    return;
  }
  TypingSoundPlayer::shared().play(TypingSoundPlayer::Sound::backspace);
  const QString& text = textOf(core);
  const qint64 caret = std::min(core.selection.location, qint64(text.size()));
  if (caret <= 0) return;
  auto classBefore = [&](qint64 at) {
    const qint64 from = Movement::previousCharacter(text, at);
    return classOf(QStringView(text).mid(from, at - from));
  };
  // Line feeds are blanks too, so from the start of a line this goes back over the break to the
  // word before. In "foo bar  " the caret at 9 moves to 7, then to 4, and (4, 5) is deleted.
  qint64 scan = caret;
  while (scan > 0 && classBefore(scan) == ClusterClass::blank) scan = Movement::previousCharacter(text, scan);
  if (scan > 0) {
    // A cluster that is neither a letter, a digit nor a blank (an emoji, say) joins the
    // punctuation run, so the key never goes dead after one.
    const ClusterClass run = classBefore(scan) == ClusterClass::alphanumeric ? ClusterClass::alphanumeric : ClusterClass::other;
    while (scan > 0 && classBefore(scan) == run) scan = Movement::previousCharacter(text, scan);
  }
  deleteRange(core, TextRange{scan, caret - scan});
}

}  // namespace TypingRules
