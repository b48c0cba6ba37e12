/*
 * Puts an input method's unfinished text straight into the document and remembers its place in
 * markedTextRange, where location -1 means no composition. Each update replaces the previous
 * composition; unmarkText forgets the range and leaves the text standing.
 */
#include "core/editor/input_client.h"

#include <QElapsedTimer>
#include <algorithm>

#include "core/editor/editor_core.h"
#include "core/editor/input_probe.h"
#include "core/editor/movement.h"
#include "core/workspace/open_document.h"

double inputProbeNow() {
  static QElapsedTimer since;
  if (!since.isValid()) since.start();
  // Starts at 1 because setMarkedText takes 0 to mean that no entry time is recorded yet.
  return 1 + double(since.nsecsElapsed()) / 1e9;
}

namespace InputClient {

void setMarkedText(EditorCore& core, const QString& text, std::optional<qint64> caretInside,
                   std::optional<TextRange> replacement) {
  if (!core.presentedDocument) return;
  if (core.inputProbe.firstClientEntry == 0) core.inputProbe.firstClientEntry = inputProbeNow();
  const bool marked = hasMarkedText(core);
  // An explicit range wins, then the running composition, then the selection.
  TextRange target = replacement ? *replacement : marked ? core.markedTextRange : core.selection;
  target = clampedRange(core, target);
  core.pendingAutoClose.reset();
  if (!text.isEmpty()) {
    const TextRange put = core.replaceCharacters(target, text);
    core.markedTextRange = put;
    qint64 k = caretInside && *caretInside >= 0 && *caretInside <= put.length ? *caretInside : put.length;
    // A caret asked for inside a cluster of the composition stands after it.
    if (k > 0 && k < put.length) {
      const QString& now = core.presentedDocument->nativeText();
      k = Movement::nextCharacter(now, Movement::previousCharacter(now, put.location + k)) - put.location;
      k = std::min(k, put.length);
    }
    core.placeCaretAndReveal(put.location + k);
  } else {
    core.markedTextRange = TextRange{-1, 0};
    // Empty text cancels a composition by deleting it; with none running, the selected text stays
    // untouched.
    if (marked && target.length > 0) {
      const TextRange put = core.replaceCharacters(target, QString());
      core.placeCaretAndReveal(put.location);
    }
  }
  core.inputProbe.lastClientExit = inputProbeNow();
}

void unmarkText(EditorCore& core) { core.markedTextRange = TextRange{-1, 0}; }

bool hasMarkedText(const EditorCore& core) { return core.markedTextRange.location >= 0; }

TextRange clampedRange(const EditorCore& core, TextRange requested) {
  if (!core.presentedDocument) return TextRange{0, 0};
  const QString& text = core.presentedDocument->nativeText();
  const qint64 length = text.size();
  const qint64 location = std::clamp<qint64>(requested.location, 0, length);
  // The length is limited to what is left before adding, so a huge request can't overflow; {8, 10}
  // in ten units ends at 10.
  const qint64 end = location + std::min(length - location, std::max<qint64>(requested.length, 0));
  // Widened to whole clusters, so an edit there never splits a surrogate pair or a letter from
  // its marks.
  const qint64 start = location < length ? Movement::previousCharacter(text, Movement::nextCharacter(text, location)) : location;
  // For a surrogate pair at 4 and 5, a request of {5, 1} grows to {4, 2}.
  const qint64 stop = end > 0 ? Movement::nextCharacter(text, Movement::previousCharacter(text, end)) : end;
  return TextRange{start, stop - start};
}

}  // namespace InputClient
