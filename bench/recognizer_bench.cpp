// The symbol recogniser on the templates generated from the math font: scoring every class for one
// drawing, and rasterising drawings of 2,000 to 100,000 points. Goals, on the main thread: under
// 5 ms for a prediction over all classes, under 0.2 ms for rasterising 2,000 points.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "core/palette/doodlex_store.h"
#include "qt_bench_main.h"
#include "render/palette/doodlex_symbol_recognizer.h"

namespace {

DoodlexStore& store() {
  static DoodlexStore generated(DoodlexResources::fromRoot(QStringLiteral(VOREL_DOODLEX_DIR)));
  return generated;
}

// A hand-drawn-like spiral of `points` points over a 200-point square.
Drawing spiral(int points) {
  Stroke stroke;
  stroke.reserve(points);
  for (int i = 0; i < points; ++i) {
    const double t = double(i) / points;
    const double angle = t * 6 * M_PI;
    stroke.append(QPointF(100 + 90 * t * std::cos(angle), 100 + 90 * t * std::sin(angle)));
  }
  return {stroke};
}

void BM_PredictAllClasses(benchmark::State& state) {
  const std::optional<DoodlexModel>& model = store().model();
  if (!model) {
    state.SkipWithError("no generated model");
    return;
  }
  const Doodlex::Image image = *DoodlexSymbolRecognizer::rasterize(spiral(400));
  for (auto _ : state) benchmark::DoNotOptimize(model->predict(image));
  state.counters["classes"] = double(model->classCount());
}
BENCHMARK(BM_PredictAllClasses)->Unit(benchmark::kMillisecond);

void BM_Rasterize(benchmark::State& state) {
  const Drawing drawing = spiral(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DoodlexSymbolRecognizer::rasterize(drawing));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Rasterize)->Arg(2000)->Arg(20000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// What the palette runs after each stroke: rasterise, score, rank six.
void BM_RecognizeStroke(benchmark::State& state) {
  DoodlexSymbolRecognizer recognizer(store());
  const Drawing drawing = spiral(2000);
  for (auto _ : state) benchmark::DoNotOptimize(recognizer.recognize(drawing, 6));
}
BENCHMARK(BM_RecognizeStroke)->Unit(benchmark::kMillisecond);

}  // namespace

RUNEL_QT_BENCHMARK_MAIN(QGuiApplication)
