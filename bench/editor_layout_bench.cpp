// The editor's line layout on the real typesetter: a full layout of 20,000 lines, one keystroke
// in the middle of them (an incremental relayout), and the whole-text tokenise of 1 MB that the
// background recolouring runs after a paragraph was coloured. Goals: under 150 ms, under 1 ms,
// under 20 ms (off the main thread). Offscreen, on the pinned monospaced font.
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <memory>

#include "core/compile/runel_bridge.h"
#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"
#include "qt_bench_main.h"
#include "render/editor/line_typesetter.h"

namespace editor_layout_bench {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_BENCH_FONT));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

QString lines(int count) {
  QString text;
  for (int i = 0; i < count; ++i)
    text += i % 4 == 3 ? QStringLiteral("\n") : QStringLiteral("Some *strong* words and #f(x) with $x^2$ here.\n");
  return text;
}

struct Editor {
  explicit Editor(const QString& text) : typesetter(mono()), core(QString(), QStringLiteral("mono@13.0"), 13) {
    core.setTypesetter(&typesetter);
    core.setBoundsWidth(700);
    core.presentDocument(std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")), text,
                                                        std::nullopt));
  }
  ~Editor() { core.setTypesetter(nullptr); }
  FontTypesetter typesetter;
  EditorCore core;
};

void BM_FullLayout20000Lines(benchmark::State& state) {
  Editor editor(lines(20000));
  for (auto _ : state) {
    editor.core.rebuildLines();
    benchmark::DoNotOptimize(editor.core.lines.size());
  }
}
BENCHMARK(BM_FullLayout20000Lines)->Unit(benchmark::kMillisecond);

// A character typed in the middle of 20,000 lines: the large-document path.
void BM_KeystrokeIn20000Lines(benchmark::State& state) {
  Editor editor(lines(20000));
  qint64 caret = editor.core.presentedDocument->storage().length() / 2;
  caret = editor.core.lineBounds(caret).location + 5;
  for (auto _ : state) {
    editor.core.replaceCharacters(TextRange{caret, 0}, QStringLiteral("x"));
    ++caret;
  }
  state.counters["path_incr_local"] = editor.core.lastEditPath == QLatin1String("incr-local") ? 1 : 0;
}
BENCHMARK(BM_KeystrokeIn20000Lines)->Unit(benchmark::kMicrosecond);

// The bridge builds on the text it coloured last; typing in a large document colours a
// paragraph between two whole-text runs, so each run here follows one.
void BM_Retokenize1MB(benchmark::State& state) {
  QString text;
  while (text.size() < (1 << 20)) text += lines(4);
  const QString paragraph = lines(3);
  for (auto _ : state) {
    state.PauseTiming();
    benchmark::DoNotOptimize(RunelBridge::highlightTokens(paragraph, 500000).size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunelBridge::highlightTokens(text).size());
  }
}
BENCHMARK(BM_Retokenize1MB)->Unit(benchmark::kMillisecond);

}  // namespace editor_layout_bench

RUNEL_QT_BENCHMARK_MAIN(QGuiApplication)
