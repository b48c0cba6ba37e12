// The editor core's own share of what a user waits for, without line layout: a keystroke joined
// to a typing run in a 1 MB document, and a warm switch between two 1 MB documents. Goals: under
// 5 µs a keystroke, under 1 ms a switch.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "app_bench_support.h"
#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"

namespace editor_core_bench {

// 10,000 grouped keystrokes at the end of a 1 MB document (state.range(0) = 1: in the middle).
void BM_GroupedKeystrokes(benchmark::State& state) {
  app_bench::ensureApplication("bench_editor_core");
  const bool middle = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto core = std::make_unique<EditorCore>(QString(), QStringLiteral("Mono@13.0"), 13);
    core->setBoundsWidth(600);
    auto document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")),
                                                   app_bench::megabyteOfMarkup(),
                                                   std::nullopt);
    core->presentDocument(document);
    qint64 caret = middle ? document->storage().length() / 2 : document->storage().length();
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) {
      core->selectionAnchor = core->selectionHead = caret;
      core->selection = TextRange{caret, 0};
      caret += core->replaceCharacters(core->selection, QStringLiteral("k")).length;
    }
    state.PauseTiming();
    core.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GroupedKeystrokes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Presenting the other of two unchanged 1 MB documents, each with its layout parked.
void BM_WarmSwitch(benchmark::State& state) {
  app_bench::ensureApplication("bench_editor_core");
  EditorCore core(QString(), QStringLiteral("Mono@13.0"), 13);
  core.setBoundsWidth(600);
  const QString text = app_bench::megabyteOfMarkup();
  auto a = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")), text, std::nullopt);
  auto b = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/b.rnl")), text, std::nullopt);
  core.presentDocument(a);
  core.presentDocument(b);
  core.presentDocument(a);
  bool toB = true;
  for (auto _ : state) {
    core.presentDocument(toB ? b : a);
    if (!core.lastLayoutWasWarm) return state.SkipWithError("cold switch");
    toB = !toB;
  }
}
BENCHMARK(BM_WarmSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace editor_core_bench
