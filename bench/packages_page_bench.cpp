// The package library and its page, offscreen: scanning a cache of 1,000 versions (10 namespaces
// of 10 packages of 10 versions), and building the Packages page over it. Goals: under 10 ms and
// under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/packages/package_library.h"
#include "core/settings/defaults_store.h"
#include "qt_bench_main.h"
#include "ui/settings/packages_settings_view.h"
#include "ui/shell/panels.h"

namespace packages_page_bench {

// A cache of 1,000 version folders that the bridge names as its own.
struct BenchCache {
  static inline QString root;
  static char* cacheDir() noexcept { return strdup(root.toUtf8().constData()); }

  QTemporaryDir dir;
  BridgeApi api = BridgeApi::real();
  const BridgeApi* previous = nullptr;

  BenchCache() {
    root = dir.filePath("cache");
    for (int n = 0; n < 10; ++n)
      for (int p = 0; p < 10; ++p)
        for (int v = 0; v < 10; ++v) QDir().mkpath(QStringLiteral("%1/ns%2/pkg%3/0.%4.0").arg(root).arg(n).arg(p).arg(v));
    api.packageCacheDir = &cacheDir;
    previous = BridgeApi::install(&api);
  }
  ~BenchCache() { BridgeApi::install(previous); }
};

void BM_ScanAThousandVersions(benchmark::State& state) {
  BenchCache cache;
  for (auto _ : state) benchmark::DoNotOptimize(PackageLibrary::scanPackages(BenchCache::root));
  state.SetLabel("goal: under 10 ms");
}
BENCHMARK(BM_ScanAThousandVersions)->Unit(benchmark::kMillisecond);

void BM_BuildThePackagesPage(benchmark::State& state) {
  BenchCache cache;
  DefaultsStore defaults;
  for (auto _ : state) {
    PackagesSettingsView page(defaults, Panels::qt(), [](const QString&) {});
    page.resize(580, 480);
    page.show();
    QApplication::processEvents();
  }
  state.SetLabel("goal: under 50 ms");
}
BENCHMARK(BM_BuildThePackagesPage)->Unit(benchmark::kMillisecond);

}  // namespace packages_page_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
