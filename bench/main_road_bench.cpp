// The project window's main road: one keystroke in the editor to the repaint of the preview page
// it changed, through the real bridge (the scheduling, the compile, the new generation and the
// page's render), on gen_doc's 10-section document with the caret at its start and on its
// 110-section one (about 100 pages) with the caret on the last page, which the preview shows.
// Wall time; offscreen. Goal: at most 16 ms, one frame at 60 Hz, on 110 sections.
// BM_CompileAlone is the compile of the same edit without the window, BM_PageQueries its page
// queries alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <optional>
#include <string>
#include <utility>

#include "bench_docs.h"
#include "no_panels.h"
#include "qt_bench_main.h"
#include "core/compile/bridge_api.h"
#include "core/compile/bridge_session.h"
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

// A copy of the generated document, since the window writes its edits and session back.
bool copyFolder(const QString& from, const QString& to) {
  // relativeFilePath reads a relative argument as relative to the folder, so both are absolute.
  const QDir source(QFileInfo(from).absoluteFilePath());
  QDirIterator it(source.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(path, target)) return false;
  }
  return QFileInfo::exists(to + QStringLiteral("/main.rnl"));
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

QString documentFolder(const std::string& sections) {
  return QString::fromStdString((bench::docs_folder() / sections).string());
}

// The start of the last word of plain text that the bridge's document (the text's compile) lays
// out on its last page, -1 when none does. Words are tried where a line, a list item or a
// content block starts: the last page may hold no more than a table's cells.
qint64 caretOnLastPage(const QString& text) {
  QMutexLocker hold(&BridgeSession::shared().lock());
  const BridgeApi& api = BridgeApi::current();
  const size_t pages = api.pageCount();
  if (pages < 2) return -1;
  const auto onLastPage = [&](qsizetype at) {
    uint64_t page = 0;
    float x = 0, y = 0;
    return api.jumpFromCursor(uint32_t(at), 0, &page, &x, &y) && page + 1 == pages;
  };
  for (qsizetype at = text.size() - 1; at > 0; --at) {
    if (!text[at].isLetter()) continue;
    const QChar before = text[at - 1];
    const bool starts = before == QLatin1Char('\n') || before == QLatin1Char('[') ||
                        (before == QLatin1Char(' ') && at >= 2 && text[at - 2] == QLatin1Char('-'));
    if (starts && onLastPage(at)) return at;
  }
  return -1;
}

void BM_KeystrokeToRepaint(benchmark::State& state, std::string sections, bool lastPage) {
  AppSettings::shared().setPreviewBackend(PreviewBackend::smooth);
  QTemporaryDir project;
  if (!copyFolder(documentFolder(sections), project.path())) {
    state.SkipWithError("no generated document: run make bench");
    return;
  }
  QFile mainFile(project.filePath(QStringLiteral("main.rnl")));
  if (!mainFile.open(QIODevice::ReadOnly)) {
    state.SkipWithError("unreadable main.rnl");
    return;
  }
  const QString text = QString::fromUtf8(mainFile.readAll());
  NoPanels panels;
  ProjectWindowView view(QUrl::fromLocalFile(QFileInfo(project.path()).canonicalFilePath()), panels,
                         AppSettings::shared());
  view.resize(1280, 800);
  view.show();
  const auto preview = [&]() -> SmoothPreviewView* {
    PreviewPane* pane = view.previewPane();
    auto* screen = pane ? qobject_cast<SmoothMainView*>(pane->screen()) : nullptr;
    return screen ? screen->previewView() : nullptr;
  };
  const auto shown = [&](qsizetype page) {
    SmoothPageView* pageView = preview() ? preview()->pageView(page) : nullptr;
    return pageView ? pageView->content()->rendersShown() : 0;
  };
  if (!waitFor([&] { return shown(0) > 0; }, 60000)) {
    state.SkipWithError("the first page never showed");
    return;
  }
  qint64 caret = 0;
  qsizetype page = 0;
  if (lastPage) {
    caret = caretOnLastPage(text);
    if (caret < 0) {
      state.SkipWithError("no text on the last page");
      return;
    }
    page = view.compiler().displayListDocument().pages().size() - 1;
    preview()->revealPage(page);
    if (!waitFor([&] { return shown(page) > 0; }, 60000)) {
      state.SkipWithError("the last page never showed");
      return;
    }
  }
  CodeEditorAdapter* editor = view.editorHost()->editor();
  editor->perform(caret, true);
  for (auto _ : state) {
    const quint64 generation = view.compiler().displayListGeneration();
    const int before = shown(page);
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(editor->textView(), &press);
    if (!waitFor([&] { return view.compiler().displayListGeneration() > generation && shown(page) > before; },
                 60000)) {
      state.SkipWithError("no repaint");
      return;
    }
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
  }
  state.counters["pages"] = double(view.compiler().displayListDocument().pages().size());
}

// The request of a compile of the document, compiled once, and the caret of the road's edits; no
// request when the document or the text on its last page is missing.
std::optional<std::pair<PendingCompile, qint64>> editedRequest(benchmark::State& state, const std::string& sections,
                                                               bool lastPage) {
  const QString folder = documentFolder(sections);
  QFile mainFile(folder + QStringLiteral("/main.rnl"));
  if (!mainFile.open(QIODevice::ReadOnly)) {
    state.SkipWithError("no generated document: run make bench");
    return std::nullopt;
  }
  PendingCompile request;
  request.source = QString::fromUtf8(mainFile.readAll());
  request.projectRoot = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
  request.mainRelativePath = QStringLiteral("main.rnl");
  request.backend = PreviewBackend::smooth;
  benchmark::DoNotOptimize(RunelCompiler::compileAndDecode(request));  // warms the caches
  const qint64 caret = lastPage ? caretOnLastPage(request.source) : 0;
  if (caret < 0) {
    state.SkipWithError("no text on the last page");
    return std::nullopt;
  }
  return std::pair{std::move(request), caret};
}

// The compile the road waits for, alone: the same document, one more letter at the same caret
// each time.
void BM_CompileAlone(benchmark::State& state, std::string sections, bool lastPage) {
  auto edited = editedRequest(state, sections, lastPage);
  if (!edited) return;
  auto& [request, caret] = *edited;
  for (auto _ : state) {
    request.source.insert(caret, QLatin1Char('a'));
    QMutexLocker hold(&BridgeSession::shared().lock());
    benchmark::DoNotOptimize(RunelCompiler::compileAndDecode(request));
  }
}

// Its part after the compile: every page's size and revision, which the compile service reads
// for the preview. A revision costs an encoding of the page only where the edit changed it.
void BM_PageQueries(benchmark::State& state, std::string sections, bool lastPage) {
  auto edited = editedRequest(state, sections, lastPage);
  if (!edited) return;
  auto& [request, caret] = *edited;
  for (auto _ : state) {
    state.PauseTiming();
    request.source.insert(caret, QLatin1Char('a'));
    QMutexLocker hold(&BridgeSession::shared().lock());
    compileInProject(request);
    state.ResumeTiming();
    benchmark::DoNotOptimize(loadDisplayListPages());
  }
}

}  // namespace main_road_bench

int main(int argc, char** argv) {
  using namespace main_road_bench;
  for (auto [sections, lastPage] : {std::pair{"10", false}, std::pair{"110", true}}) {
    benchmark::RegisterBenchmark(("BM_KeystrokeToRepaint/" + std::string(sections)).c_str(), BM_KeystrokeToRepaint,
                                 sections, lastPage)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark(("BM_CompileAlone/" + std::string(sections)).c_str(), BM_CompileAlone, sections,
                                 lastPage)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark(("BM_PageQueries/" + std::string(sections)).c_str(), BM_PageQueries, sections,
                                 lastPage)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
  }
  return bench::run_qt_benchmarks<QApplication>(argc, argv);
}
