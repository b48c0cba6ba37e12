// The preview pane over a 100-page document: the main thread's work from a new display-list
// generation to the pane's repaint (the compile service publishing it, the screen and its view
// taking it, the queued refreshes, and one synchronous paint). Page renders are left out: the
// stand-in bridge has no display lists, so each render ends at its fetch. Offscreen. Goal: under
// 5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThreadPool>

#include "core/compile/bridge_api.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/settings/app_settings.h"
#include "qt_bench_main.h"
#include "render/compile/runel_compiler.h"
#include "ui/preview/preview_controller.h"
#include "ui/preview/preview_pane.h"

namespace preview_pane_bench {

uint8_t* noDisplayList(size_t, size_t* length) noexcept {
  *length = 0;
  return nullptr;
}

void setUp() {
  static BridgeApi api = [] {
    BridgeApi made = BridgeApi::real();
    made.pageDisplayList = &noDisplayList;
    return made;
  }();
  BridgeApi::install(&api);
}

void publish(RunelCompiler& compiler, quint64 revision) {
  CompileOutcome outcome;
  PendingCompile request;
  request.backend = PreviewBackend::displayList;
  request.fileEpoch = compiler.fileEpoch();
  for (int i = 0; i < 100; ++i)
    outcome.pages.append(DisplayPage{i % 3 ? QSizeF(595, 842) : QSizeF(842, 595), revision + quint64(i)});
  compiler.apply(outcome, request);
}

void BM_NewGenerationToRepaint(benchmark::State& state) {
  setUp();
  AppSettings::shared().setPreviewBackend(state.range(0) ? PreviewBackend::smooth : PreviewBackend::displayList);
  RunelCompiler compiler([](std::function<void()>) {});
  PreviewController controller;
  PreviewSyncController sync;
  PreviewPaneInputs inputs;
  inputs.compiler = &compiler;
  inputs.settings = &AppSettings::shared();
  inputs.controller = &controller;
  inputs.previewSync = &sync;
  inputs.onToggleWindow = [] {};
  PreviewPane pane(std::move(inputs));
  pane.resize(600, 800);
  pane.show();
  quint64 revision = 1;
  publish(compiler, revision);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    revision += 1000;
    publish(compiler, revision);
    QCoreApplication::sendPostedEvents();
    pane.repaint();
    state.PauseTiming();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewGenerationToRepaint)->Arg(0)->Arg(1)->ArgName("smooth")->Unit(benchmark::kMillisecond);

}  // namespace preview_pane_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
