// Bytes as a script of edits on one document, driven the way the editor view drives them: typing
// runs at the caret (a run breaks on another kind or place), discrete replacements, caret moves,
// undo and redo. The storage and nativeText always agree; at the end, undoing everything gives the
// first text and redoing everything the newest.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/workspace/open_document.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

struct View {
  explicit View(OpenDocument& document) : document(document) {}
  OpenDocument& document;
  qint64 caret = 0;
  std::shared_ptr<TypingRunRecord> run;
  bool open = false;
  TypingEditKind kind = TypingEditKind::insert;
  qint64 expected = -1;

  void close() {
    if (open) document.undoManager().endUndoGrouping();
    open = false;
    run.reset();
    expected = -1;
  }
  void type(TypingEditKind next, TextRange range, const QString& text) {
    if (open && (next != kind || range.location != expected)) close();
    if (!open) {
      document.undoManager().beginUndoGrouping();
      open = true;
      kind = next;
    }
    const SelectionTriple prior{caret, caret, {caret, 0}};
    auto result = document.replaceCharacters(range, text, next, run, false, prior);
    run = result.typingRun;
    expected = next == TypingEditKind::insert ? range.location + 1
               : next == TypingEditKind::deleteBackward ? range.location - 1 : range.location;
    caret = result.location + result.newLength;
  }
  void check() const {
    if (document.nativeText().size() != document.storage().length()) std::abort();
    if (&document.nativeText() != &document.storage().string()) std::abort();
  }
};

QString textFrom(Reader& in) {
  static const char16_t units[] = {u'a', u'\n', u'\t', u'é', 0xD83D, 0xDE00, u'\r', u'z'};
  QString text;
  for (int n = in.byte() % 5; n > 0; --n) text.append(QChar(units[in.byte() % 8]));
  return text;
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
        view.close();
        const qint64 location = qint64(in.byte()) - 8, count = in.byte() % 12;
        document.undoManager().beginUndoGrouping();
        auto result = document.replaceCharacters({location, count}, textFrom(in));
        document.undoManager().endUndoGrouping();
        view.caret = result.location + result.newLength;
        break;
      }
      case 5:
        view.close();
        document.undoManager().undo();
        break;
      case 6:
        view.close();
        document.undoManager().redo();
        break;
    }
    view.caret = std::min<qint64>(view.caret, document.storage().length());
    view.check();
  }
  view.close();
  // The newest text of the history: what redoing whatever was undone last leads to.
  while (document.undoManager().canRedo()) document.undoManager().redo();
  const QString last = document.nativeText();
  while (document.undoManager().canUndo()) document.undoManager().undo();
  if (document.nativeText() != first) std::abort();
  while (document.undoManager().canRedo()) document.undoManager().redo();
  if (document.nativeText() != last) std::abort();
  view.check();
  return 0;
}
