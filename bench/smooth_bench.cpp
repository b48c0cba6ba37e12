// The smooth preview's text work: decoding a page model of 3,000 clusters, 1,000 hit tests on
// it, and copying a 50-page selection (goals: 1 ms, 0.2 ms and 5 ms).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QJsonDocument>

#include "core/preview/page_text_model.h"
#include "core/preview/selection_copy.h"
#include "core/preview/text_selection.h"

namespace smooth_bench {

// 60 lines of 50 clusters, as the bridge writes them: one run a line, shortest round-trip numbers.
QByteArray pageJson() {
  QByteArray json = "{\"runs\":[";
  for (int line = 0; line < 60; ++line) {
    if (line) json += ',';
    QByteArray text, cx, cw, cc;
    for (int g = 0; g < 50; ++g) {
      text += char('a' + (line + g) % 26);
      if (g) cx += ',', cw += ',', cc += ',';
      cx += QByteArray::number(g * 5.8334999999999999, 'g', 17);
      cw += QByteArray::number(5.8334999999999999, 'g', 17);
      cc += QByteArray::number(g);
    }
    json += "{\"x\":72.000000000000014,\"y\":" + QByteArray::number(80 + line * 12.3) +
            ",\"size\":10.000000000000002,\"text\":\"" + text + "\",\"cx\":[" + cx + "],\"cw\":[" + cw +
            "],\"cc\":[" + cc + "]}";
  }
  json += "],\"links\":[";
  for (int link = 0; link < 20; ++link) {
    if (link) json += ',';
    json += "{\"x\":72,\"y\":" + QByteArray::number(80 + link * 30) + ",\"w\":100,\"h\":12,\"page\":3,\"px\":0,\"py\":0}";
  }
  json += "]}";
  return json;
}

void BM_DecodePage(benchmark::State& state) {
  const QByteArray json = pageJson();
  for (auto _ : state) benchmark::DoNotOptimize(decodePageTextModel(json));
  state.counters["bytes"] = double(json.size());
}
BENCHMARK(BM_DecodePage)->Unit(benchmark::kMicrosecond);

void BM_HitTests(benchmark::State& state) {
  const PageTextModel model = *decodePageTextModel(pageJson());
  for (auto _ : state) {
    qsizetype found = 0;
    for (int i = 0; i < 1000; ++i) {
      const double x = 60 + (i * 37) % 320, y = 70 + (i * 53) % 760;
      if (model.link(x, y)) ++found;
      if (const auto run = model.runIndex(x, y)) found += model.runs[*run].characterIndex(x);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HitTests)->Unit(benchmark::kMicrosecond);

void BM_Copy50Pages(benchmark::State& state) {
  const PageTextModel model = *decodePageTextModel(pageJson());
  const qsizetype lastRun = model.runs.size() - 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(assembleSelectionText({0, 0, 3}, {49, lastRun, 20},
                                                   [&](qsizetype) { return &model; }));
}
BENCHMARK(BM_Copy50Pages)->Unit(benchmark::kMillisecond);

}  // namespace smooth_bench
namespace smooth_bench {
// The JSON reader alone, to tell its share of the decoding from the model's.
void BM_ParseOnly(benchmark::State& state) {
  const QByteArray json = pageJson();
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);
}  // namespace smooth_bench
