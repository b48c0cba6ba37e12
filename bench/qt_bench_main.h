// The main of the benchmarks that need a Qt application: offscreen, with a home and XDG folders of
// their own, and the application on main's stack, destroyed before the process's statics. As a
// function-local static it outlived Qt's own: at exit it deleted a pointing device (made at a
// window's first enter event) that unregistered from a device list already gone, or emptied a
// font cache whose thread storage was gone, and the binary crashed after its last benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace bench {

// Runs the registered benchmarks inside an `App` (QGuiApplication or QApplication).
template <class App>
int run_qt_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The settings a benchmark changes go to a home of its own.
  QTemporaryDir home;
  setenv("HOME", qPrintable(home.path()), 1);
  setenv("XDG_CONFIG_HOME", qPrintable(home.path() + QStringLiteral("/config")), 1);
  setenv("XDG_DATA_HOME", qPrintable(home.path() + QStringLiteral("/data")), 1);
  setenv("XDG_CACHE_HOME", qPrintable(home.path() + QStringLiteral("/cache")), 1);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  App app(qtArgc, qtArgv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

#define RUNEL_QT_BENCHMARK_MAIN(App) \
  int main(int argc, char** argv) { return bench::run_qt_benchmarks<App>(argc, argv); }
