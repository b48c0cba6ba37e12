// Completion's ranking: 5,000 candidates of mixed kinds ranked against a three-letter prefix, each
// scored once. Goal: under 2 ms.
// A keystroke to the popup it brings, through the compiler: "e" typed after "#l" on a line of its
// own before the middle paragraph of bench/gen_doc.py's 110 sections (below $RUNEL_BENCH_DOCS, or
// the build's bench-docs folder), offscreen; the answer's way back and the popup's paint count.
// Goal: 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <QThreadPool>

#include "bench_docs.h"
#include "core/editor/services/completion_engine.h"
#include "core/editor/services/completion_requester.h"
#include "core/workspace/open_document.h"
#include "qt_bench_main.h"
#include "ui/editor/completion_popup_view.h"
#include "ui/editor/vorel_text_view.h"

namespace completion_bench {

QList<CompletionItem> candidates() {
  static const char* const stems[] = {"table", "text", "title", "terms", "image", "integral", "inset", "tint",
                                      "heading", "highlight", "hide", "list", "link", "line", "label", "lorem"};
  QList<CompletionItem> items;
  for (int i = 0; i < 5000; ++i) {
    CompletionItem item;
    item.label = QString::fromLatin1(stems[i % 16]) + QStringLiteral(".part%1").arg(i);
    item.kind = CompletionItem::Kind(i % 10);
    items.append(item);
  }
  return items;
}

void BM_Rank5000ForAThreeLetterPrefix(benchmark::State& state) {
  const QList<CompletionItem> items = candidates();
  for (auto _ : state) benchmark::DoNotOptimize(CompletionEngine::rankItems(items, QStringLiteral("itn")));
}
BENCHMARK(BM_Rank5000ForAThreeLetterPrefix)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToShownPopupIn110Sections(benchmark::State& state) {
  const std::string bytes = bench::read_text(bench::docs_folder() / "110" / "main.rnl");
  if (bytes.empty()) {
    state.SkipWithError("no gen_doc document of 110 sections");
    return;
  }
  QString text = QString::fromStdString(bytes);
  const qsizetype start = text.lastIndexOf(QStringLiteral("\n\n"), text.size() / 2);
  const qsizetype at = start < 0 ? text.size() / 2 : start + 2;
  text.insert(at, QStringLiteral("#l\n"));
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_BENCH_FONT));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  VorelTextView view(text, font);
  view.resize(800, 600);
  view.show();
  const qint64 caret = at + 2;
  view.moveCaret(caret, false);
  QApplication::processEvents();
  QImage image(560, 8 * 24 + 35, QImage::Format_ARGB32_Premultiplied);
  qsizetype rows = 0;
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    QApplication::sendEvent(&view, &press);
    while (!view.completionPopup()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view.completionPopup()->render(&image);

    state.PauseTiming();
    rows = view.completionPopup()->items().size();
    // Back to "#l" without asking again; the caret's move closes the popup.
    view.replaceCharacters(TextRange{caret, 1}, QString());
    view.core().pendingCompletionRefresh = false;
    view.moveCaret(caret, false);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_KeystrokeToShownPopupIn110Sections)->Unit(benchmark::kMillisecond);

}  // namespace completion_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
