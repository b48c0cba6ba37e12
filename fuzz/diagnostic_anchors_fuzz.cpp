// Bytes as a text, lists of diagnostics over it (ranges anywhere, also past its end) and edits,
// on an editor core in fake time with a one-row-per-line typesetter: after every step each line
// anchor lies inside the text, every banner's line has a group, and refreshes never crash.
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"
#include "tests/fake_timers.h"
#include "tests/row_typesetter.h"

namespace {

// Past the end every read is 0, so a step cut short still completes and the main loop ends.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

QString textFrom(Reader& in, int most) {
  // Surrogate halves and CR and LF are drawn one unit at a time, so both whole pairs and lone
  // halves occur. The length is at most one below most, which must not be 0.
  static const char16_t units[] = {u'a', u'\n', u' ', u'b', 0xD83D, 0xDE00, u'\r', u'\n'};
  QString text;
  for (int n = in.byte() % most; n > 0; --n) text.append(QChar(units[in.byte() % 8]));
  return text;
}

void check(const EditorCore& core) {
  const qint64 n = core.presentedDocument->storage().length();
  // An anchor may end exactly at the text's length, as an empty one at the end does.
  for (const BannerLineAnchor& anchor : core.diagnosticBannerLineAnchors)
    if (anchor.start < 0 || anchor.length < 0 || anchor.start + anchor.length > n) std::abort();
  // A banner may lack its group only while diagnostics are pending or marked dirty.
  for (auto it = core.diagnosticBanners.cbegin(); it != core.diagnosticBanners.cend(); ++it)
    if (!core.diagnosticLines.contains(it.key()) && !core.pendingDiagnostics && !core.diagnosticsDirty) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does; only
  // one instance may exist, hence the statics.
  static int argc = 1;
  static char name[] = "fuzz_diagnostic_anchors";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
  vorel_test::FakeTimers time;
  Reader in{data, size};
  vorel_test::RowTypesetter rows;
  rows.advance = 6;
  rows.gutter = 20;
  {
    // Declared after the clock and the typesetter, in its own scope, so it is destroyed before
    // them and before the deferred deletes below.
    EditorCore core(textFrom(in, 40), QStringLiteral("Mono@13.0"), 13);
    core.setTypesetter(&rows);
    core.setBoundsWidth(300);
    while (in.more()) {
      const qint64 length = core.presentedDocument->storage().length();
      switch (in.byte() % 5) {
        case 0: {
          QList<RunelBridge::Diagnostic> list;
          for (int n = in.byte() % 6; n > 0; --n) {
            RunelBridge::Diagnostic d;
            // Starts run from -8 to 247 with lengths 0 to 3, so ranges fall before, inside and
            // after the text.
            d.range = TextRange{qint64(in.byte()) - 8, in.byte() % 4};
            d.severity = in.byte() % 2 ? RunelBridge::Diagnostic::Severity::error : RunelBridge::Diagnostic::Severity::warning;
            d.message = in.byte() % 2 ? QStringLiteral("one") : QStringLiteral("two\nlines");
            list.append(d);
          }
          core.updateDiagnostics(list);
          break;
        }
        case 1: {
          const qint64 at = length ? in.byte() % (length + 1) : 0;
          // Clamped to what is left: with length 10 and at 8, a drawn 5 becomes 2. An edit can
          // split a surrogate pair.
          const qint64 cut = std::min<qint64>(in.byte() % 6, length - at);
          core.replaceCharacters(TextRange{at, cut}, textFrom(in, 6));
          break;
        }
        case 2:
          time.advance(in.byte() * 10);
          break;
        case 3:
          // The number may match no banner.
          core.toggleDiagnosticDetail(in.byte() % 8);
          break;
        case 4:
          core.setBoundsWidth(50 + in.byte() * 3);
          core.handleResize();
          break;
      }
      check(core);
    }
    core.setTypesetter(nullptr);
  }
  // No event loop runs here, so objects released with deleteLater would otherwise pile up from
  // input to input.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
