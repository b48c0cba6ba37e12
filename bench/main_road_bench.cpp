// The project window's main road: one keystroke in the editor of gen_doc's 10-section document
// to the repaint of the page it changed, through the real bridge (the scheduling, the compile,
// the new generation and the page's render). Wall time; offscreen. Goal: the compile plus 10 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <cstdlib>

#include "bench_docs.h"
#include "core/settings/app_settings.h"
#include "render/compile/runel_compiler.h"
#include "ui/editor/vorel_text_view.h"
#include "ui/preview/preview_pane.h"
#include "ui/preview/preview_screens.h"
#include "ui/preview/smooth_page_view.h"
#include "ui/preview/smooth_preview_view.h"
#include "ui/shell/panels.h"
#include "ui/window/code_editor_adapter.h"
#include "ui/window/diagnostics_editor.h"
#include "ui/window/project_window_view.h"

namespace main_road_bench {

class NoPanels final : public Panels {
public:
  std::optional<QString> chooseProjectFolder(QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseNewProjectLocation(QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseProjectFile(QWidget*) override { return std::nullopt; }
  ConflictChoice askAboutDiskConflict(QWidget*, const QUrl&) override { return ConflictChoice::keepMyEdits; }
  std::optional<QString> chooseExportDestination(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }
  void showExportError(QWidget*, const QString&) override {}
};

void setUp() {
  static int argc = 1;
  static char name[] = "bench_main_road";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QTemporaryDir home;
  setenv("HOME", qPrintable(home.path()), 1);
  setenv("XDG_CONFIG_HOME", qPrintable(home.path() + QStringLiteral("/config")), 1);
  setenv("XDG_DATA_HOME", qPrintable(home.path() + QStringLiteral("/data")), 1);
  setenv("XDG_CACHE_HOME", qPrintable(home.path() + QStringLiteral("/cache")), 1);
  static QApplication app(argc, argv);
}

// A copy of the generated document, since the window writes its edits and session back.
bool copyFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(path, target)) return false;
  }
  return true;
}

template <typename Done>
bool waitFor(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void BM_KeystrokeToRepaint(benchmark::State& state) {
  setUp();
  AppSettings::shared().setPreviewBackend(PreviewBackend::smooth);
  QTemporaryDir project;
  if (!copyFolder(QString::fromStdString((bench::docs_folder() / "10").string()), project.path())) {
    state.SkipWithError("no generated document: run make bench");
    return;
  }
  NoPanels panels;
  ProjectWindowView view(QUrl::fromLocalFile(QFileInfo(project.path()).canonicalFilePath()), panels,
                         AppSettings::shared());
  view.resize(1280, 800);
  view.show();
  const auto page = [&]() -> SmoothPageView* {
    PreviewPane* pane = view.previewPane();
    auto* screen = pane ? qobject_cast<SmoothMainView*>(pane->screen()) : nullptr;
    return screen ? screen->previewView()->pageView(0) : nullptr;
  };
  if (!waitFor([&] { return page() && page()->content()->rendersShown() > 0; }, 60000)) {
    state.SkipWithError("the first page never showed");
    return;
  }
  CodeEditorAdapter* editor = view.editorHost()->editor();
  editor->perform(0, true);
  for (auto _ : state) {
    const quint64 generation = view.compiler().displayListGeneration();
    const int shown = page()->content()->rendersShown();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(editor->textView(), &press);
    if (!waitFor([&] {
          return view.compiler().displayListGeneration() > generation && page() &&
                 page()->content()->rendersShown() > shown;
        }, 60000)) {
      state.SkipWithError("no repaint");
      return;
    }
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_KeystrokeToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The compile the road waits for, alone: the same document edited by one letter each time.
void BM_CompileAlone(benchmark::State& state) {
  setUp();
  const std::filesystem::path folder = bench::docs_folder() / "10";
  PendingCompile request;
  request.source = QString::fromStdString(bench::read_text(folder / "main.rnl"));
  request.projectRoot = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
  request.mainRelativePath = QStringLiteral("main.rnl");
  request.backend = PreviewBackend::smooth;
  for (auto _ : state) {
    request.source.prepend(QLatin1Char('a'));
    benchmark::DoNotOptimize(RunelCompiler::compileAndDecode(request));
  }
}
BENCHMARK(BM_CompileAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace main_road_bench
