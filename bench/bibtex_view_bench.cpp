// The BibTeX view on the first 1 MB of the generated file, offscreen: showing it (made, measured,
// highlighted and painted once), and one repaint after a scroll. Goals: under 60 ms and under 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "bibtexkit/views/bibtex_text_canvas.h"
#include "bibtexkit/views/bibtex_view.h"
#include "qt_bench_main.h"

namespace {

const QString& megabyte() {
  static const QString text = [] {
    QFile file(QStringLiteral(VOREL_BIBTEXKIT_DATA "/generated.bib"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QString whole = QString::fromUtf8(file.readAll());
    QString out;
    while (!whole.isEmpty() && out.size() < (1 << 20)) out += whole.left((1 << 20) - out.size());
    return out;
  }();
  return text;
}

void BM_BibTeXViewShow(benchmark::State& state) {
  if (megabyte().isEmpty()) state.SkipWithError("the generated file is missing");
  QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    BibTeXViewWidget view(BibTeXView(megabyte(), BibTeXViewConfiguration::full()));
    view.resize(800, 600);
    view.show();
    QPainter painter(&image);
    view.render(&painter);
  }
}
BENCHMARK(BM_BibTeXViewShow)->Unit(benchmark::kMillisecond);

void BM_BibTeXViewRepaintAfterScroll(benchmark::State& state) {
  if (megabyte().isEmpty()) state.SkipWithError("the generated file is missing");
  BibTeXViewWidget view(BibTeXView(megabyte(), BibTeXViewConfiguration::full()));
  view.resize(800, 600);
  view.show();
  QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    view.render(&painter);
  }
  QScrollBar* bar = view.textArea()->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    // A page further each time, so every paint lays out lines it has not shown before.
    bar->setValue((++step * bar->pageStep()) % std::max(1, bar->maximum()));
    QPainter painter(&image);
    view.render(&painter);
  }
}
BENCHMARK(BM_BibTeXViewRepaintAfterScroll)->Unit(benchmark::kMillisecond);

}  // namespace

RUNEL_QT_BENCHMARK_MAIN(QApplication)
