// The file tree's flat rows: flattening 20,000 visible rows and one arrow key over them. Goals:
// flattening under 3 ms, the arrow key under 1 ms.
#include <benchmark/benchmark.h>

#include "core/navigator/navigator_tree.h"

namespace navigator_bench {

// 100 open folders of 199 files each, built in memory as a loaded tree: 20,000 rows.
struct OpenTree {
  std::shared_ptr<FileNode> root = std::make_shared<FileNode>(QUrl::fromLocalFile(QStringLiteral("/p")), true);
  std::unique_ptr<NavigatorTree> tree;

  OpenTree() {
    root->children.emplace();
    root->didLoad = true;
    tree = std::make_unique<NavigatorTree>(root, root->url);
    for (int f = 0; f < 100; ++f) {
      auto folder = std::make_shared<FileNode>(QUrl::fromLocalFile(QStringLiteral("/p/ch%1").arg(f)), true);
      folder->children.emplace();
      folder->didLoad = true;
      for (int i = 0; i < 199; ++i)
        folder->children->append(
            std::make_shared<FileNode>(QUrl::fromLocalFile(QStringLiteral("/p/ch%1/s%2.rnl").arg(f).arg(i)), false));
      root->children->append(folder);
      tree->expandedFolders.insert(folder->url);
    }
  }
};

void BM_FlattenVisibleRows(benchmark::State& state) {
  OpenTree open;
  for (auto _ : state) benchmark::DoNotOptimize(open.tree->rows().size());
  state.counters["rows"] = double(open.tree->rows().size());
}
BENCHMARK(BM_FlattenVisibleRows)->Unit(benchmark::kMillisecond);

// From the middle of the list, so the selected row is looked up halfway down.
void BM_ArrowKey(benchmark::State& state) {
  OpenTree open;
  const QList<FlatNode> rows = open.tree->rows();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    open.tree->selection.setOnly(rows[10000 + (step++ % 2)].node->url);
    state.ResumeTiming();
    benchmark::DoNotOptimize(open.tree->pressArrow(+1).scrollTo);
  }
}
BENCHMARK(BM_ArrowKey)->Unit(benchmark::kMillisecond);

}  // namespace navigator_bench
