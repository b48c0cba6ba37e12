// The search result list at the match cap: the position of the last of 10,000 matches in 500
// files, and one arrow key with the repaint it causes. Goals: under 0.5 ms and under 3 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/search/project_search_controller.h"
#include "core/search/search_rows.h"
#include "core/workspace/workspace.h"
#include "qt_bench_main.h"
#include "ui/search/project_search_view.h"
#include "ui/search/search_result_list.h"

namespace search_rows_bench {

// 500 files of 20 matching lines each, searched once: 10,000 matches.
struct Searched {
  QTemporaryDir dir;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<ProjectSearchController> controller;

  Searched() {
    QByteArray body;
    for (int line = 0; line < 20; ++line) body += "a line with the needle " + QByteArray::number(line) + "\n";
    for (int i = 0; i < 500; ++i) {
      QFile file(dir.filePath(QStringLiteral("s%1.rnl").arg(i, 3, 10, QLatin1Char('0'))));
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      file.write(body);
    }
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    controller = std::make_unique<ProjectSearchController>(*workspace);
    // The run starts after the query's pause, as typing starts it.
    controller->setQuery(QStringLiteral("needle"));
    while (!controller->isSearching()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (controller->isSearching()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (controller->matchCount() != 10000) std::abort();
  }
  static Searched& shared() {
    static Searched searched;
    return searched;
  }
};

void BM_RowOffsetOfTheLastMatch(benchmark::State& state) {
  const QList<FileSearchResult>& results = Searched::shared().controller->results();
  const SearchRows::Row last = SearchRows::Row::match(results.last().lineMatches.last().id, results.last().url);
  const QSet<QUrl> collapsed;
  for (auto _ : state) benchmark::DoNotOptimize(SearchRows::rowOffset(last, results, collapsed));
}
BENCHMARK(BM_RowOffsetOfTheLastMatch)->Unit(benchmark::kMicrosecond);

// Down and up in the middle of the list, each painted at once.
void BM_ArrowKeyWithRepaint(benchmark::State& state) {
  Searched& searched = Searched::shared();
  ProjectSearchView view(*searched.controller, searched.workspace->rootURL);
  view.resize(300, 800);
  view.show();
  QCoreApplication::processEvents();
  const QList<FileSearchResult>& results = searched.controller->results();
  view.selectMatch(results[250].lineMatches[10].id, results[250].url);
  int delta = 1;
  for (auto _ : state) {
    view.moveSelection(delta);
    view.list()->viewport()->repaint();
    delta = -delta;
  }
}
BENCHMARK(BM_ArrowKeyWithRepaint)->Unit(benchmark::kMillisecond);

}  // namespace search_rows_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
