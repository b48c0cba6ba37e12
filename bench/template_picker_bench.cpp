// The template picker's main-thread work, offscreen: one keystroke in the search over 1,000
// templates (the filter, the cards and the thumbnail views of the screen in view; goal: under
// 2 ms), and a thumbnail view showing a picture already cached (goal: under 1 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include "qt_bench_main.h"
#include "ui/shell/panels.h"
#include "ui/templates/template_grid.h"
#include "ui/templates/template_picker_view.h"
#include "ui/templates/template_thumbnail.h"

namespace template_picker_bench {

// QFile creates the file but not its folders, so the parent path is made first. A failed open is
// silent here; only the template count checked after reload() can reveal it.
void writePickerFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void BM_SearchKeystrokeOverAThousandTemplates(benchmark::State& state) {
  // The built-in folder stays empty, so the count of 1000 below stands for the user templates
  // alone.
  QTemporaryDir user, builtIn;
  for (int i = 0; i < 1000; ++i) {
    const QString folder = user.filePath(QStringLiteral("t%1").arg(i));
    writePickerFile(folder + QStringLiteral("/runel.toml"),
                    "[package]\nname = \"template-" + QByteArray::number(i) +
                        "\"\nversion = \"1.0.0\"\ndescription = \"A template for letters and reports.\"\n"
                        "keywords = [\"cv\", \"letter\"]\ncategories = [\"office\"]\n");
    writePickerFile(folder + QStringLiteral("/template/main.rnl"), "= Hello\n");
  }
  TemplatePickerView picker(Panels::qt());
  picker.builtInFolder = builtIn.path();
  picker.userFolder = user.path();
  picker.resize(980, 640);
  picker.show();
  picker.reload();
  if (picker.templates().size() != 1000) state.SkipWithError("not every template was read");
  // "templ" then "templa": every template still passes, the heaviest keystroke.
  bool longer = false;
  for (auto _ : state) {
    // Alternating the two texts makes each iteration a real change of the search.
    picker.setSearch(longer ? QStringLiteral("templa") : QStringLiteral("templ"));
    longer = !longer;
    benchmark::DoNotOptimize(picker.grid()->cards().size());
  }
}
BENCHMARK(BM_SearchKeystrokeOverAThousandTemplates)->Unit(benchmark::kMicrosecond);

void BM_ShowACachedThumbnail(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("thumbnail.png"));
  QImage page(1200, 1697, QImage::Format_RGB32);
  page.fill(Qt::white);
  page.save(path);
  {
    // This first view fills the cache and is destroyed at the end of the block, so the timed views
    // must find the picture without it. The picture arrives through the event loop, hence the
    // pumping; the 5 second limit turns a failed read into an error, not a hang.
    TemplateThumbnail first(QUrl::fromLocalFile(path));
    first.show();
    QElapsedTimer waited;
    waited.start();
    while (first.image().isNull() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (first.image().isNull()) state.SkipWithError("the picture was not read");
  }
  // A child widget becomes visible only when its parent is shown. With a hidden cell, view.show()
  // would leave the view hidden and repaint() would paint nothing.
  QWidget cell;
  cell.resize(200, 200);
  cell.show();
  for (auto _ : state) {
    // Building and destroying the view are both timed. It dies at the end of each pass, before its
    // parent, so the cell never deletes this stack object.
    TemplateThumbnail view(QUrl::fromLocalFile(path), &cell);
    view.resize(190, 200);
    view.show();
    // No events are processed between construction and this check, so the picture must be there at
    // once.
    if (view.image().isNull()) state.SkipWithError("the cache missed");
    view.repaint();
  }
}
BENCHMARK(BM_ShowACachedThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace template_picker_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
