// A project search's scan over 2,000 files of 25 kB on disk: a common word, which stops at the
// 10,000-match cap, and a rare word, which reads every file. Goals: under 300 ms and under 150 ms
// with the width of an 8-processor machine.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/search/project_search_controller.h"

namespace project_search_bench {

struct Project {
  QTemporaryDir dir;
  QList<QUrl> files;

  Project() {
    QByteArray body;
    for (int line = 0; body.size() < 25000; ++line)
      body += "Some prose with the word and other filler text, line " + QByteArray::number(line) + ".\n";
    for (int i = 0; i < 2000; ++i) {
      const QString path = dir.filePath(QStringLiteral("ch%1/s%2.rnl").arg(i / 100).arg(i));
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      file.write(i == 1500 ? body + "a rare zebra\n" : body);
      files.append(QUrl::fromLocalFile(path));
    }
  }
  static Project& shared() {
    static Project project;
    return project;
  }
};

void scan(benchmark::State& state, const QString& query) {
  ProjectSearchController::ScanRequest request;
  request.query = query;
  request.files = Project::shared().files;
  request.width = ProjectSearchController::scanWidth(8);
  int matches = 0;
  for (auto _ : state) {
    ScanAccumulator accumulator;
    std::atomic<bool> cancelled{false};
    ProjectSearchController::scanFiles(request, accumulator, cancelled);
    matches = accumulator.totalMatches();
  }
  state.counters["matches"] = matches;
}

void BM_CommonWordUntilTheCap(benchmark::State& state) { scan(state, QStringLiteral("word")); }
BENCHMARK(BM_CommonWordUntilTheCap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RareWord(benchmark::State& state) { scan(state, QStringLiteral("zebra")); }
BENCHMARK(BM_RareWord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace project_search_bench
