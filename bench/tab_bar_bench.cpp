// The editor tab strip, offscreen: a reconcile pass over 50 tabs after one of them moved, and one
// drag event of a lifted tab that stays in its slot. Goals: under 1 ms and under 0.3 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/workspace/workspace.h"
#include "qt_bench_main.h"
#include "ui/window/tab_bar_view.h"

namespace tab_bar_bench {

// A workspace with `count` open files and its strip, 1,600 points wide, shown.
struct Strip {
  QTemporaryDir dir;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<TabBarView> bar;

  explicit Strip(int count) {
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
      const QString path = dir.filePath(QStringLiteral("chapter%1.rnl").arg(i));
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write("= Chapter");
      urls.append(QUrl::fromLocalFile(path));
    }
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    workspace->selectFile(urls[0]);
    for (int i = 1; i < count; ++i) workspace->openInNewTab(urls[i]);
    bar = std::make_unique<TabBarView>(*workspace);
    bar->resize(1600, 35);
    bar->show();
    QApplication::processEvents();
  }
};

void BM_ReconcileFiftyTabsAfterAMove(benchmark::State& state) {
  Strip strip(50);
  for (auto _ : state) {
    const QList<EditorTab>& tabs = strip.workspace->tabs();
    strip.workspace->moveTab(tabs[10].id, tabs[30].id);
    strip.bar->reconcile();
  }
  state.SetLabel("goal: under 1 ms");
}
BENCHMARK(BM_ReconcileFiftyTabsAfterAMove)->Unit(benchmark::kMicrosecond);

void BM_DragEventWithinASlot(benchmark::State& state) {
  Strip strip(50);
  TabItemView* item = strip.bar->itemViews()[20];
  const double x = item->frame().center().x();
  strip.bar->beginPress(item, QPointF(x, 17));
  strip.bar->handleDrag(QPointF(x + 5, 17));  // lifted
  bool right = false;
  for (auto _ : state) {
    strip.bar->handleDrag(QPointF(x + (right ? 6 : 4), 17));
    right = !right;
  }
  strip.bar->endPress(item);
  state.SetLabel("goal: under 0.3 ms");
}
BENCHMARK(BM_DragEventWithinASlot)->Unit(benchmark::kMicrosecond);

}  // namespace tab_bar_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
