// The app's compile scheduler on bench/gen_doc.py's document of 10 sections (below
// $RUNEL_BENCH_DOCS): 100 edits 1 ms apart through one RunelCompiler on the real bridge and its
// own thread pool, with the smooth renderer. Reports the compiles made and the time from the
// bridge's last return of a compile to its outcome being published on the main thread.
// Goals: two compiles (the first edit, then the newest waiting one); published within 1 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "core/compile/bridge_api.h"
#include "core/compile/uptime.h"
#include "render/compile/runel_compiler.h"

namespace app_schedule_bench {

std::atomic<int> compiles{0};
std::atomic<double> bridgeReturnMs{0};

size_t compile(const char* root, const char* main, const char* source, const char* pp, const char* ps) noexcept {
  ++compiles;
  return BridgeApi::real().compileInProject(root, main, source, pp, ps);
}
uint64_t revision(size_t page) noexcept {
  uint64_t value = BridgeApi::real().pageRevision(page);
  bridgeReturnMs = uptimeMs();
  return value;
}
void freeDiagnostics(DiagnosticsResult result) noexcept {
  BridgeApi::real().freeDiagnosticsResult(result);
  bridgeReturnMs = uptimeMs();
}

QString documentText() {
  const char* env = std::getenv("RUNEL_BENCH_DOCS");
  QFile file(QString::fromLocal8Bit(env && *env ? env : "build-release/bench-docs") + "/10/main.rnl");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void BM_HundredEdits(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_app_schedule";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  const QString text = documentText();
  if (text.isEmpty()) {
    state.SkipWithError("no bench document: run make bench");
    return;
  }
  BridgeApi api = BridgeApi::real();
  api.compileInProject = &compile;
  api.pageRevision = &revision;
  api.freeDiagnosticsResult = &freeDiagnostics;
  const BridgeApi* previous = BridgeApi::install(&api);
  std::vector<double> publishMs;
  int round = 0;
  for (auto _ : state) {
    compiles = 0;
    RunelCompiler compiler;
    QObject::connect(&compiler, &RunelCompiler::diagnosticsChanged,
                     [&] { publishMs.push_back(uptimeMs() - bridgeReturnMs.load()); });
    QEventLoop loop;
    QObject::connect(&compiler, &RunelCompiler::isCompilingChanged, [&] {
      if (!compiler.isCompiling()) loop.quit();
    });
    int sent = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      PendingCompile request;
      // Every round and edit differs, so the bridge never answers from an unchanged text.
      request.source = text + QStringLiteral("\n%1 %2").arg(round).arg(sent);
      request.backend = PreviewBackend::smooth;
      compiler.schedule(request);
      if (++sent == 100) ticks.stop();
    });
    ticks.start();
    while (sent < 100 || compiler.isCompiling()) loop.exec();
    ++round;
  }
  BridgeApi::install(previous);
  std::sort(publishMs.begin(), publishMs.end());
  state.counters["compiles"] = double(compiles.load());
  state.counters["publish_median_ms"] = publishMs.empty() ? 0 : publishMs[publishMs.size() / 2];
  state.counters["publish_worst_ms"] = publishMs.empty() ? 0 : publishMs.back();
}
BENCHMARK(BM_HundredEdits)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace app_schedule_bench
