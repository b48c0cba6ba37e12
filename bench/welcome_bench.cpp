// The welcome window, offscreen: made with 10 recent projects, shown (which prunes the list and runs
// the release-notes rule) and painted once. Goal: under 30 ms to the first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "core/settings/defaults_store.h"
#include "core/shell/recent_projects.h"
#include "no_panels.h"
#include "qt_bench_main.h"
#include "ui/shell/welcome_window.h"

namespace welcome_bench {

void BM_WelcomeWithTenRecentsToFirstPaint(benchmark::State& state) {
  QTemporaryDir root;
  DefaultsStore defaults;
  RecentProjects recents(defaults);
  for (int i = 0; i < 10; ++i) {
    const QString folder = root.filePath(QStringLiteral("projects/a rather long folder name %1/paper").arg(i));
    QDir().mkpath(folder);
    recents.add(QUrl::fromLocalFile(folder));
  }
  NoPanels panels;
  for (auto _ : state) {
    auto window = std::make_unique<WelcomeWindow>(panels, recents, defaults);
    window->show();
    const QPixmap painted = window->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WelcomeWithTenRecentsToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace welcome_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
