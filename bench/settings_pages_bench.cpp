// The Editor settings page, offscreen: built the first time (the installed families probed for
// the font list) and again; and the family rule over 5,000 names. Goals: under 150 ms, under
// 30 ms, and under a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "qt_bench_main.h"
#include "ui/settings/look_settings_view.h"

namespace settings_pages_bench {

void BM_BuildEditorPageFirstTime(benchmark::State& state) {
  DefaultsStore defaults;
  AppSettings settings(defaults);
  for (auto _ : state) {
    LookSettingsView page(settings, [] {});
    page.resize(580, 480);
    page.show();
    QApplication::processEvents();
  }
  state.SetLabel("goal: under 150 ms");
}
// Once: the family list is built on the first page only.
BENCHMARK(BM_BuildEditorPageFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildEditorPageAgain(benchmark::State& state) {
  DefaultsStore defaults;
  AppSettings settings(defaults);
  for (auto _ : state) {
    LookSettingsView page(settings, [] {});
    page.resize(580, 480);
    page.show();
    QApplication::processEvents();
  }
  state.SetLabel("goal: under 30 ms");
}
BENCHMARK(BM_BuildEditorPageAgain)->Unit(benchmark::kMillisecond);

void BM_FamilyRuleOverFiveThousandNames(benchmark::State& state) {
  // The installed families, then made-up names that resolve to a fallback.
  QStringList names = QFontDatabase::families();
  for (int i = 0; names.size() < 5000; ++i) names.append(QStringLiteral("Family %1 Mono").arg(i));
  for (auto _ : state) benchmark::DoNotOptimize(LookSettingsView::monospacedFamiliesOf(names));
  state.SetLabel("goal: under 1 s");
}
BENCHMARK(BM_FamilyRuleOverFiveThousandNames)->Unit(benchmark::kMillisecond);

}  // namespace settings_pages_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
