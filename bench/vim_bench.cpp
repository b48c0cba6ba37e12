// The Vim layer's share of a command, without line layout: 10,000 pairs of "dw" and "u" in the
// middle of a 1 MB document, through the engine's key handling, parser, commands and undo.
// Goal: under 10 µs a command.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "app_bench_support.h"
#include "core/editor/editor_core.h"
#include "core/editor/services/vim/vim_engine.h"
#include "core/workspace/open_document.h"

namespace vim_bench {

void BM_DeleteWordAndUndo(benchmark::State& state) {
  app_bench::ensureApplication("bench_vim");
  auto core = std::make_unique<EditorCore>(QString(), QStringLiteral("Mono@13.0"), 13);
  core->setBoundsWidth(600);
  auto document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")),
                                                 app_bench::megabyteOfMarkup(),
                                                 std::nullopt);
  core->presentDocument(document);
  VimEngine engine;
  engine.textView = core.get();
  engine.setEnabled(true);
  const qint64 middle = document->storage().length() / 2 / 43 * 43;  // a line start
  auto press = [&](char c) { engine.handleKeyDown(VimEngine::KeyPress{false, VimKey::char_(QString(QLatin1Char(c)))}); };
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      core->selectAndReveal(middle, middle);
      press('d');
      press('w');
      press('u');
    }
  }
  state.SetItemsProcessed(state.iterations() * 20000);  // commands: each dw and each u
}
BENCHMARK(BM_DeleteWordAndUndo)->Unit(benchmark::kMillisecond);

}  // namespace vim_bench
