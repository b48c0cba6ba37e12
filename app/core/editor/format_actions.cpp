/*
 * Turns formatting actions into text replacements on the editor core, each followed by an explicit
 * new selection. A button's tag becomes an action, and applyFormat sends that to a wrapping or a
 * line-start command before giving the editor the focus. The commands take the selection and the
 * line starts before they edit, because the new selection is calculated from those old offsets.
 */
#include "core/editor/format_actions.h"

#include <QList>
#include <algorithm>
#include <array>

#include "core/editor/editor_core.h"
#include "core/editor/text_scans.h"
#include "core/workspace/open_document.h"

namespace FormatActions {

namespace {

// Needs a presented document, which the public commands check first. The reference follows the
// live text, so anything needed after an edit has to be copied out before it.
const QString& textOf(const EditorCore& core) { return core.presentedDocument->nativeText(); }

// The starts of the lines the selection touches; one that ends at a line's start leaves that line out.
QList<qint64> selectedLineStarts(const EditorCore& core) {
  const QString& text = textOf(core);
  const qint64 length = text.size();
  const TextRange selection = core.selection;
  const qint64 end = selection.location + selection.length;
  QList<qint64> starts{TextScans::lineBounds(text, std::min(selection.location, length)).location};
  for (;;) {
    const qint64 feed = text.indexOf(QLatin1Char('\n'), starts.back());
    const qint64 next = feed < 0 ? length : feed + 1;
    // In "ab\ncd\nef" a selection from 1 to 3 yields only line start 0, while one from 1 to 4
    // yields 0 and 3. Reaching the end of the text also stops the loop, so an empty last line
    // isn't added.
    if (next >= length || next >= end) break;
    starts.append(next);
  }
  return starts;
}

// Inserts `texts[i]` at `starts[i]`, last first so the earlier offsets hold, as one undo step.
void insertAtLineStarts(EditorCore& core, const QList<qint64>& starts, const QList<QString>& texts) {
  UndoManager& undo = core.presentedDocument->undoManager();
  undo.beginUndoGrouping();
  for (qsizetype i = starts.size() - 1; i >= 0; --i) core.replaceCharacters(TextRange{starts[i], 0}, texts[i]);
  undo.endUndoGrouping();
}

constexpr std::array buttons{
    FormatButton{"com.vorel.touchbar.bold", "bold", EditorFormatAction::bold, "Bold"},
    FormatButton{"com.vorel.touchbar.italic", "italic", EditorFormatAction::italic, "Italic"},
    FormatButton{"com.vorel.touchbar.underline", "underline", EditorFormatAction::underline, "Underline"},
    FormatButton{"com.vorel.touchbar.heading", "increase.quotelevel", EditorFormatAction::heading, "Heading"},
    FormatButton{"com.vorel.touchbar.bullet", "list.bullet", EditorFormatAction::bulletList, "Bullet list"},
    FormatButton{"com.vorel.touchbar.number", "list.number", EditorFormatAction::numberList, "Numbered list"},
    FormatButton{"com.vorel.touchbar.math", "sum", EditorFormatAction::math, "Inline math"},
};

}  // namespace

// Looks for markers outside the selection first, then inside it, and wraps only when neither is
// found. Since wrapping leaves the inner text selected, a second call finds the markers outside
// and removes them.
void toggleWrap(EditorCore& core, QChar marker) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  const QString& text = textOf(core);
  const qint64 f = core.selection.location;
  const qint64 g = core.selection.length;
  const qint64 h = f + g;
  if (g == 0) {
    const TextRange put = core.replaceCharacters(TextRange{f, 0}, QString(2, marker));
    core.selectAndReveal(put.location + 1, put.location + 1);
    return;
  }
  const QString selected = text.mid(f, g);
  // The bounds tests come first because a selection can touch either end of the text. In "a *bc*
  // d" with "bc" selected at 3, the markers are at 2 and 5; the four units from 2 become "bc",
  // selected from 2 to 4.
  const bool outside = f > 0 && h < text.size() && text.at(f - 1) == marker && text.at(h) == marker;
  if (outside) {
    core.replaceCharacters(TextRange{f - 1, g + 2}, selected);
    core.selectAndReveal(f - 1, f - 1 + g);
    return;
  }
  // A single selected marker both starts and ends with itself, so a length of at least 2 is needed
  // to have a pair to remove.
  if (g >= 2 && selected.startsWith(marker) && selected.endsWith(marker)) {
    core.replaceCharacters(TextRange{f, g}, selected.mid(1, g - 2));
    core.selectAndReveal(f, f + g - 2);
    return;
  }
  const TextRange put = core.replaceCharacters(TextRange{f, g}, marker + selected + marker);
  core.selectAndReveal(put.location + 1, put.location + 1 + g);
}

void wrapSelection(EditorCore& core, const QString& prefix, const QString& suffix) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  const qint64 n = prefix.size();
  const TextRange selection = core.selection;
  const QString selected = textOf(core).mid(selection.location, selection.length);
  const TextRange put = core.replaceCharacters(selection, prefix + selected + suffix);
  // Selecting from the range the edit returned skips the prefix: "#underline[" has 11 units, so
  // three units selected at 4 end up selected from 15 to 18. With nothing selected the caret lands
  // between prefix and suffix.
  core.selectAndReveal(put.location + n, put.location + n + selected.size());
}

// `before` collects what is inserted at or before the selection's start, `total` everything
// inserted. With plain lines starting at 0 and 10 and a selection from 3 to 20, they are 2 and 4,
// so the selection becomes 5 to 24.
void addHeadingLevel(EditorCore& core) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  const QString& text = textOf(core);
  const QList<qint64> starts = selectedLineStarts(core);
  QList<QString> texts;
  const TextRange selection = core.selection;
  qint64 before = 0;
  qint64 total = 0;
  for (const qint64 start : starts) {
    // The caret can be on an empty line at the very end, where there is no character to read. The
    // markers are all chosen before the first insertion, while the line starts still match the
    // text.
    const bool deeper = start < text.size() && text.at(start) == QLatin1Char('=');
    texts.append(deeper ? QStringLiteral("=") : QStringLiteral("= "));
    total += texts.back().size();
    if (start <= selection.location) before += texts.back().size();
  }
  insertAtLineStarts(core, starts, texts);
  if (selection.length > 0)
    core.selectAndReveal(selection.location + before, selection.location + selection.length + total);
  else
    core.selectAndReveal(selection.location + before, selection.location + before);
}

void insertLinePrefix(EditorCore& core, const QString& prefix) {
  if (!core.presentedDocument) return;
  core.closeTypingUndoGroup();
  const QList<qint64> starts = selectedLineStarts(core);
  const TextRange selection = core.selection;
  insertAtLineStarts(core, starts, QList<QString>(starts.size(), prefix));
  const qint64 d = prefix.size();
  // Only the first line's prefix goes in before the selection's start, but all of them before its
  // end: "- " on three lines moves the start by 2 and the end by 6. A bare caret moves by one
  // prefix.
  if (selection.length > 0)
    core.selectAndReveal(selection.location + d, selection.location + selection.length + d * starts.size());
  else
    core.selectAndReveal(selection.location + d, selection.location + d);
}

void applyFormat(EditorCore& core, EditorFormatAction action) {
  switch (action) {
    case EditorFormatAction::bold:
      toggleWrap(core, QLatin1Char('*'));
      break;
    case EditorFormatAction::italic:
      toggleWrap(core, QLatin1Char('_'));
      break;
    case EditorFormatAction::underline:
      wrapSelection(core, QStringLiteral("#underline["), QStringLiteral("]"));
      break;
    case EditorFormatAction::heading:
      addHeadingLevel(core);
      break;
    case EditorFormatAction::bulletList:
      insertLinePrefix(core, QStringLiteral("- "));
      break;
    case EditorFormatAction::numberList:
      insertLinePrefix(core, QStringLiteral("+ "));
      break;
    case EditorFormatAction::math:
      wrapSelection(core, QStringLiteral("$"), QStringLiteral("$"));
      break;
  }
  // The focus goes back to the editor even when the command had no document to change.
  core.takeFocus();
}

std::span<const FormatButton> formatButtons() { return buttons; }

std::span<const FormatButton> formatButtons(bool plainText) {
  if (plainText) return {};
  return buttons;
}

bool formatButtonTapped(EditorCore& core, int tag) {
  const std::optional<EditorFormatAction> action = editorFormatActionFromRaw(tag);
  // An unknown tag leaves text, selection and focus as they were.
  if (!action) return false;
  applyFormat(core, *action);
  return true;
}

}  // namespace FormatActions
