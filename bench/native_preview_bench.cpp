// The native preview: a text page drawn cold by QtPdf at 2 and 6 pixels per point, and a page view
// made with a kept bitmap up to its first paint (goals: 15 ms, 80 ms and 2 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <atomic>
#include <memory>

#include "core/preview/vector_preview_geometry.h"
#include "qt_bench_main.h"
#include "render/preview/vector_page_render.h"
#include "ui/preview/vector_page_view.h"

namespace native_preview_bench {

// An A4 page of 50 lines of body text, as a compiled page holds.
QByteArray textPagePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(72);
  QPainter painter(&writer);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(10);
  painter.setFont(font);
  for (int line = 0; line < 50; ++line)
    painter.drawText(QPointF(72, 80 + line * 13),
                     QStringLiteral("Line %1 of a page of body text, long enough to fill its measure.").arg(line));
  painter.end();
  return bytes;
}

void BM_RenderTextPageCold(benchmark::State& state) {
  const QByteArray bytes = textPagePdf();
  const double scale = double(state.range(0));
  const std::atomic<bool> cancelled{false};
  double drawMs = 0, makeMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A document of its own each time: nothing PDFium kept from the last draw helps.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto pdf = std::make_unique<QPdfDocument>();
    pdf->load(buffer.get());
    const QSize pixels = vectorBitmapSize(pdf->pagePointSize(0), scale).pixels;
    state.ResumeTiming();
    VectorRenderTimes times;
    QImage image = renderVectorPage(*pdf, 0, pixels, cancelled, &times);
    benchmark::DoNotOptimize(image.constBits());
    state.PauseTiming();
    drawMs += times.drawMs;
    makeMs += times.makeMs;
    pdf.reset();
    buffer.reset();
    state.ResumeTiming();
  }
  // QtPdf's drawing and putting it on white, per page.
  state.counters["draw_ms"] = benchmark::Counter(drawMs, benchmark::Counter::kAvgIterations);
  state.counters["white_ms"] = benchmark::Counter(makeMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderTextPageCold)->Arg(2)->Arg(6)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_KeptBitmapToFirstPaint(benchmark::State& state) {
  QPdfDocument pdf;
  QByteArray bytes = textPagePdf();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  pdf.load(&buffer);
  const std::atomic<bool> cancelled{false};
  const QImage kept = renderVectorPage(pdf, 0, QSize(1191, 1684), cancelled);
  QImage target(QSize(595, 842), QImage::Format_RGB32);
  for (auto _ : state) {
    VectorPageView view;
    view.resize(595, 842);
    view.setPageSizePoints({595, 842});
    view.content()->setImage(kept, 2);
    view.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_KeptBitmapToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace native_preview_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
