// The bibliography pane's widgets offscreen over a 5,000-record file: showing the pane (the model's
// parse, the list and the detail laid out and painted once), one search keystroke (filter, rows,
// repaint) and one selection change with its draft load and the detail's rebuild. Goals, not
// thresholds: under 100 ms, under 16 ms and under 10 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/bibliography/bib_pane_model.h"
#include "core/workspace/workspace.h"
#include "qt_bench_main.h"
#include "ui/bibliography/bib_library_view.h"
#include "ui/bibliography/bib_record_detail.h"
#include "ui/bibliography/bib_record_list.h"
#include "ui/shell/panels.h"

namespace bib_view_bench {

struct QuietPanels : Panels {
  std::optional<QString> chooseProjectFolder(QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseNewProjectLocation(QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseProjectFile(QWidget*) override { return std::nullopt; }
  ConflictChoice askAboutDiskConflict(QWidget*, const QUrl&) override { return ConflictChoice::keepMyEdits; }
  std::optional<QString> chooseExportDestination(QWidget*, const QString&, const QString&) override { return std::nullopt; }
  void showExportError(QWidget*, const QString&) override {}
  bool confirmMoveToTrash(QWidget*, const QString&) override { return false; }
};

// A project whose refs.bib holds 5,000 records, selected.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<Workspace> workspace;
  QUrl url;
  QuietPanels panels;
  Library() {
    QString text;
    for (int i = 0; i < 5000; ++i)
      text += QStringLiteral("@article{doe%1,\n  author  = {Doe, Jane and Roe, Richard},\n  title   = {On the {DNA} of "
                             "number %1},\n  journal = {Journal of Examples},\n  year    = %2,\n}\n\n")
                  .arg(i)
                  .arg(1950 + i % 70);
    QFile file(dir.filePath(QStringLiteral("refs.bib")));
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    file.close();
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    url = QUrl::fromLocalFile(file.fileName());
    workspace->selectFile(url);
  }
};

// The library's pane, shown at 1000 x 700 with its first events handled.
struct ShownPane {
  BibPaneModel model;
  BibLibraryView view;
  explicit ShownPane(Library& library) : model(library.url, *library.workspace), view(library.panels) {
    view.resize(1000, 700);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
  }
};

void BM_ShowFiveThousandRecords(benchmark::State& state) {
  Library library;
  for (auto _ : state) {
    ShownPane pane(library);
    benchmark::DoNotOptimize(pane.view.grab());
    if (pane.view.list()->rows().rowCount() != 5000) return state.SkipWithError("rows missing");
  }
}
BENCHMARK(BM_ShowFiveThousandRecords)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  Library library;
  ShownPane pane(library);
  BibPaneModel& model = pane.model;
  BibLibraryView& view = pane.view;
  bool longer = false;
  for (auto _ : state) {
    // One more or one less letter, as typing and deleting do.
    longer = !longer;
    model.setSearch(longer ? QStringLiteral("doe49") : QStringLiteral("doe4"));
    view.list()->viewport()->repaint();
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_SelectionWithDraftLoad(benchmark::State& state) {
  Library library;
  ShownPane pane(library);
  BibPaneModel& model = pane.model;
  BibLibraryView& view = pane.view;
  int row = 0;
  for (auto _ : state) {
    row = (row + 1) % 50;
    model.setSelectedIDs({model.records().at(row).id()});
    QApplication::processEvents();  // the draft loads on the next turn
    view.detail()->repaint();
    if (model.draftKey() != model.records().at(row).key) return state.SkipWithError("draft not loaded");
  }
}
BENCHMARK(BM_SelectionWithDraftLoad)->Unit(benchmark::kMillisecond);

}  // namespace bib_view_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
