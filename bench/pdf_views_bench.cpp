// The PDF views' main-thread work, offscreen. A swap in the compiled-PDF preview between two
// 100-page documents, with the viewport's repaint: goal 16 ms. A warm switch between two project
// PDF files whose viewers are cached: goal 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "core/preview/preview_state.h"
#include "core/workspace/workspace.h"
#include "qt_bench_main.h"
#include "ui/preview/pdf_kit_view.h"
#include "ui/preview/viewers/pdf_file_view.h"

namespace pdf_views_bench {

QByteArray pagesPdf(int pages, const QColor& ink) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  QPdfWriter writer(&out);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) writer.newPage();
    painter.fillRect(QRectF(60, 60, 300, 40), ink);
    painter.drawText(QPointF(60, 140), QStringLiteral("Page %1").arg(i + 1));
  }
  return bytes;
}

struct LoadedPdf {
  QByteArray bytes;
  QBuffer buffer;
  QPdfDocument document;
};

std::shared_ptr<QPdfDocument> loadPdf(const QByteArray& bytes) {
  auto owned = std::make_shared<LoadedPdf>();
  owned->bytes = bytes;
  owned->buffer.setBuffer(&owned->bytes);
  owned->buffer.open(QIODevice::ReadOnly);
  owned->document.load(&owned->buffer);
  return std::shared_ptr<QPdfDocument>(owned, &owned->document);
}

void BM_SwapA100PageDocument(benchmark::State& state) {
  const QByteArray red = pagesPdf(100, Qt::red), blue = pagesPdf(100, Qt::blue);
  PreviewState preview;
  PDFKitView view(&preview, nullptr);
  view.resize(800, 1000);
  view.show();
  view.setDocument(loadPdf(red));
  QCoreApplication::processEvents();
  bool flip = false;
  for (auto _ : state) {
    // Loading is the compile thread's; the swap and its paint are the main thread's.
    state.PauseTiming();
    std::shared_ptr<QPdfDocument> next = loadPdf(flip ? red : blue);
    flip = !flip;
    // Each swap takes its own snapshot, as swaps further apart than the fade do.
    view.overlay()->hide();
    state.ResumeTiming();
    view.setDocument(next);
    view.pdfView()->viewport()->repaint();
  }
}
BENCHMARK(BM_SwapA100PageDocument)->Unit(benchmark::kMillisecond);

void BM_WarmSwitchBetweenTwoPdfFiles(benchmark::State& state) {
  QTemporaryDir folder;
  const QByteArray bytes = pagesPdf(20, Qt::darkGreen);
  QList<QUrl> files;
  for (const char* name : {"a.pdf", "b.pdf"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    files.append(QUrl::fromLocalFile(file.fileName()));
  }
  Workspace workspace(QUrl::fromLocalFile(folder.path()));
  int fired = 0;
  for (const QUrl& url : files) {
    QWidget* container = showPDFFile(workspace, url, [&] { ++fired; });
    container->resize(800, 1000);
    container->show();
    QElapsedTimer wait;
    wait.start();
    while (!workspace.viewerCache.hasWarmViewer(url) && wait.elapsed() < 10000) QCoreApplication::processEvents();
  }
  int next = 0;
  for (auto _ : state) {
    showPDFFile(workspace, files[next], [&] { ++fired; });
    next = 1 - next;
  }
  QCoreApplication::processEvents();
}
BENCHMARK(BM_WarmSwitchBetweenTwoPdfFiles)->Unit(benchmark::kMicrosecond);

}  // namespace pdf_views_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
