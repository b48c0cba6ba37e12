// Bytes as a script of edits on one document, driven the way the editor view drives them: typing
// runs at the caret (a run breaks on another kind or place), discrete replacements, caret moves,
// undo and redo. The storage and nativeText always agree; at the end, undoing everything gives the
// first text and redoing everything the newest. The same bytes then drive an editor core: its
// typing kinds, pastes, selections and pauses in fake time; its selection always lies inside the
// text, and undoing everything gives the first text again.
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"
#include "tests/fake_timers.h"

namespace {

// Past its end the reader keeps giving 0 without moving, so a step cut short by the end of the
// input still finishes, with zeros for its missing operands. Each pass of a script loop reads at
// least its step byte, so the loop ends.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

// Holds the caret and the typing run between steps. While `open` is set, one undo grouping is
// pending on the document, and `run` is the record its last edit returned.
struct View {
  explicit View(OpenDocument& document) : document(document) {}
  OpenDocument& document;
  qint64 caret = 0;
  std::shared_ptr<TypingRunRecord> run;
  bool open = false;
  TypingEditKind kind = TypingEditKind::insert;
  qint64 expected = -1;

  // Harmless when no run is open, so callers need not test first. Dropping `run` makes the next
  // typed edit start without a record.
  void close() {
    if (open) document.undoManager().endUndoGrouping();
    open = false;
    run.reset();
    expected = -1;
  }
  // Joins the edit to the open run only if it has the same kind and starts at `expected`.
  // Backspacing from caret 5 removes {4, 1}, leaving the caret at 4 and `expected` at 3, which is
  // where the next backspace starts.
  void type(TypingEditKind next, TextRange range, const QString& text) {
    if (open && (next != kind || range.location != expected)) close();
    if (!open) {
      document.undoManager().beginUndoGrouping();
      open = true;
      kind = next;
    }
    // Taken before the edit, since `caret` moves below.
    const SelectionTriple prior{caret, caret, {caret, 0}};
    auto result = document.replaceCharacters(range, text, next, run, false, prior);
    run = result.typingRun;
    expected = next == TypingEditKind::insert ? range.location + 1
               : next == TypingEditKind::deleteBackward ? range.location - 1 : range.location;
    caret = result.location + result.newLength;
  }
  void check() const {
    if (document.nativeText().size() != document.storage().length()) std::abort();
    // Compares addresses: `nativeText` must be the storage's own string, not an equal copy.
    if (&document.nativeText() != &document.storage().string()) std::abort();
  }
};

// Gives zero to four units. The two surrogate halves are drawn independently, so a lone half can
// come out: bytes 2, 0, 4 give `a` and an unpaired high surrogate.
QString textFrom(Reader& in) {
  static const char16_t units[] = {u'a', u'\n', u'\t', u'é', 0xD83D, 0xDE00, u'\r', u'z'};
  QString text;
  for (int n = in.byte() % 5; n > 0; --n) text.append(QChar(units[in.byte() % 8]));
  return text;
}

// A position equal to the length is valid: it is the caret after the last unit.
void checkSelection(const EditorCore& core) {
  const qint64 n = core.presentedDocument->storage().length();
  if (core.presentedDocument->nativeText().size() != n) std::abort();
  if (core.selectionAnchor < 0 || core.selectionAnchor > n || core.selectionHead < 0 || core.selectionHead > n)
    std::abort();
  if (core.selection.location < 0 || core.selection.length < 0 || core.selection.location + core.selection.length > n)
    std::abort();
}

void runViewScript(const uint8_t* data, size_t size) {
  // Timers and deferred deletes want the application object.
  static int argc = 1;
  static char name[] = "fuzz_edit_script";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
  // Declared before the core, so it is destroyed after it.
  vorel_test::FakeTimers time;
  Reader in{data, size};
  const QString first = textFrom(in);
  {
    EditorCore core(first, QStringLiteral("Mono@13.0"), 13);
    core.setBoundsWidth(300);
    // Anchor, head and range are written directly, so all three have to change together.
    auto caretAt = [&core](qint64 at) {
      core.selectionAnchor = core.selectionHead = at;
      core.selection = TextRange{at, 0};
    };
    while (in.more()) {
      const qint64 length = core.presentedDocument->storage().length();
      // With a range selected this is its start; the two delete steps work from there and ignore
      // its length.
      const qint64 caret = core.selection.location;
      switch (in.byte() % 8) {
        case 0: {
          static const QString typed[] = {QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("\t"),
                                          QString::fromUtf16(u"😀"), QString::fromUtf16(u"é")};
          const TextRange put = core.replaceCharacters(core.selection, typed[in.byte() % 5]);
          caretAt(put.location + put.length);
          break;
        }
        case 1:
          if (caret > 0) {
            core.replaceCharacters(TextRange{caret - 1, 1}, QString());
            caretAt(caret - 1);
          }
          break;
        case 2:
          if (caret < length) core.replaceCharacters(TextRange{caret, 1}, QString());
          caretAt(caret);
          break;
        case 3:
          time.advance(in.byte() * 4.0);
          break;
        case 4:
          // The start stays within the text but the end may pass it: at length 4, bytes 4 and 2
          // ask for {4, 2}.
          core.selectRange(TextRange{in.byte() % (length + 1), in.byte() % 3});
          break;
        case 5: {
          const TextRange put = core.replaceCharacters(core.selection, textFrom(in));
          caretAt(put.location + put.length);
          break;
        }
        case 6:
          core.undo();
          break;
        case 7:
          core.redo();
          break;
      }
      checkSelection(core);
    }
    // Ends any typing group still pending before the history is unwound.
    core.closeTypingUndoGroup();
    while (core.presentedDocument->undoManager().canUndo()) core.undo();
    if (core.presentedDocument->nativeText() != first) std::abort();
    checkSelection(core);
  }
  // No event loop runs here, so deferred deletions are delivered by hand, after the scope above
  // has destroyed the core.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const QString first = textFrom(in);
  OpenDocument document(QUrl(), first, std::nullopt);
  View view{document};
  while (in.more()) {
    const qint64 length = document.storage().length();
    switch (in.byte() % 7) {
      case 0:
      {
        // An emoji takes two units, so the run's next character breaks it, as in the editor.
        static const QString typed[] = {QStringLiteral("a"), QStringLiteral("b"), QString::fromUtf16(u"😀")};
        view.type(TypingEditKind::insert, {view.caret, 0}, typed[in.byte() % 3]);
      }
        break;
      case 1:
        // Removes one UTF-16 unit, so it can split an emoji's pair.
        if (view.caret > 0) view.type(TypingEditKind::deleteBackward, {view.caret - 1, 1}, QString());
        break;
      case 2:
        if (view.caret < length) view.type(TypingEditKind::deleteForward, {view.caret, 1}, QString());
        break;
      case 3:
        view.close();
        view.caret = in.byte() % (length + 1);
        break;
      case 4: {
        // Closing first keeps this replacement's group from nesting inside the typing run's.
        view.close();
        // Locations run from -8 to 247 and counts from 0 to 11, so the range may lie partly or
        // wholly outside the text. The caret therefore follows the result, not the request.
        const qint64 location = qint64(in.byte()) - 8, count = in.byte() % 12;
        document.undoManager().beginUndoGrouping();
        auto result = document.replaceCharacters({location, count}, textFrom(in));
        document.undoManager().endUndoGrouping();
        view.caret = result.location + result.newLength;
        break;
      }
      case 5:
        // The run's grouping must end before the history moves. Undo is called even when there is
        // nothing to undo.
        view.close();
        document.undoManager().undo();
        break;
      case 6:
        view.close();
        document.undoManager().redo();
        break;
    }
    // Undo or redo can shorten the text under the caret: a caret at 5 over text now 2 long moves
    // to 2.
    view.caret = std::min<qint64>(view.caret, document.storage().length());
    view.check();
  }
  view.close();
  // The newest text of the history: what redoing whatever was undone last leads to.
  while (document.undoManager().canRedo()) document.undoManager().redo();
  // Taken only after redoing everything, because the script may have ended on undo steps.
  const QString last = document.nativeText();
  while (document.undoManager().canUndo()) document.undoManager().undo();
  if (document.nativeText() != first) std::abort();
  while (document.undoManager().canRedo()) document.undoManager().redo();
  if (document.nativeText() != last) std::abort();
  view.check();
  // Starts again from the first byte with a reader of its own.
  runViewScript(data, size);
  return 0;
}
