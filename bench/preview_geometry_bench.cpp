// The preview's geometry over a 10,000-page document of two page sizes: laying it out, finding the
// range of page views and the current page, and one scroll step (constrain the origin, find the
// range, decide each page's render). Goals: layout under 2 ms, a scroll step under 20 µs.
#include <benchmark/benchmark.h>

#include "core/preview/preview_geometry.h"

namespace preview_geometry_bench {

QList<QSizeF> document() {
  QList<QSizeF> sizes;
  for (int i = 0; i < 10000; ++i) sizes.append(i % 3 ? QSizeF(595, 842) : QSizeF(842, 595));
  return sizes;
}

void BM_Layout(benchmark::State& state) {
  const QList<QSizeF> sizes = document();
  for (auto _ : state) benchmark::DoNotOptimize(layoutPreviewPages(sizes));
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);

void BM_VisibleRange(benchmark::State& state) {
  const PreviewLayout layout = layoutPreviewPages(document());
  double y = 0;
  for (auto _ : state) {
    y = y > layout.documentSize.height() ? 0 : y + 9973;
    const QRectF visible(0, y, 854, 600);
    benchmark::DoNotOptimize(pagesInRange(layout.frames, pageViewRange(visible)));
    benchmark::DoNotOptimize(currentPageIndex(layout.frames, visible));
  }
}
BENCHMARK(BM_VisibleRange)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep(benchmark::State& state) {
  const PreviewLayout layout = layoutPreviewPages(document());
  const QSizeF viewport = QSizeF(800, 600) / 1.3;
  QPointF origin(0, 0);
  double scales[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  for (auto _ : state) {
    origin = constrainedOrigin(origin + QPointF(0, 40), viewport, layout.documentSize);
    if (origin.y() >= layout.documentSize.height() - viewport.height()) origin = QPointF(0, 0);
    const QRectF visible(origin, viewport);
    const PageRange range = pagesInRange(layout.frames, pageViewRange(visible));
    const double target = displayListRenderScale(2, 1.3);
    for (qsizetype i = range.first; i <= range.last; ++i) {
      double& scale = scales[i % 8];
      if (needsRenderAtScale(scale, target, false)) scale = target;
    }
    benchmark::DoNotOptimize(currentPageIndex(layout.frames, visible));
  }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

}  // namespace preview_geometry_bench
