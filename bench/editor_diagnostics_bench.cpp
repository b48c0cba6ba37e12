// The editor's diagnostics and search, offscreen: a new list of 1,000 diagnostics spread over
// 20,000 lines grouped, anchored and placed as banners, and a search for "e" over 1 MB (every
// match found, the nearest made current). Goals: under 10 ms and under 5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>

#include "core/workspace/open_document.h"
#include "qt_bench_main.h"
#include "ui/editor/services/vorel_code_view.h"
#include "ui/editor/vorel_text_view.h"

namespace editor_diagnostics_bench {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_BENCH_FONT));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

std::unique_ptr<VorelCodeView> pane(const QString& text) {
  VorelCodeViewConfig config;
  config.font = mono();
  config.document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")), text,
                                                   std::nullopt);
  std::unique_ptr<VorelCodeView> view(VorelCodeView::make(config));
  view->update(config);
  view->resize(800, 600);
  view->show();
  QApplication::processEvents();
  return view;
}

void BM_Refresh1000DiagnosticsIn20000Lines(benchmark::State& state) {
  QString text;
  for (int i = 0; i < 20000; ++i) text += QStringLiteral("Some *strong* words and #f(x) with $x^2$ here.\n");
  std::unique_ptr<VorelCodeView> view = pane(text);
  EditorCore& core = view->textView()->core();
  // Two lists that differ in every message, so each refresh reconfigures every banner.
  QList<RunelBridge::Diagnostic> lists[2];
  for (int i = 0; i < 1000; ++i)
    for (int k = 0; k < 2; ++k)
      lists[k].append(RunelBridge::Diagnostic{TextRange{qint64(i) * 20 * 48 + 5, 3},
                                              i % 3 ? RunelBridge::Diagnostic::Severity::warning
                                                    : RunelBridge::Diagnostic::Severity::error,
                                              QStringLiteral("unknown variable `x%1`%2").arg(i).arg(k ? "!" : ""), QUrl()});
  int which = 0;
  for (auto _ : state) {
    core.updateDiagnostics(lists[which]);
    which ^= 1;
  }
  benchmark::DoNotOptimize(core.diagnosticBanners.size());
}
BENCHMARK(BM_Refresh1000DiagnosticsIn20000Lines)->Unit(benchmark::kMillisecond);

void BM_SearchOneLetterIn1MB(benchmark::State& state) {
  QString text;
  while (text.size() < (1 << 20)) text += QStringLiteral("Some *strong* words and #f(x) with $x^2$ here.\n");
  std::unique_ptr<VorelCodeView> view = pane(text);
  EditorCore& core = view->textView()->core();
  for (auto _ : state) {
    core.setSearchQuery(QStringLiteral("e"));
    state.PauseTiming();
    core.setSearchQuery(QString());
    state.ResumeTiming();
  }
  state.counters["matches"] = double(text.count(QLatin1Char('e')));
}
BENCHMARK(BM_SearchOneLetterIn1MB)->Unit(benchmark::kMillisecond);

}  // namespace editor_diagnostics_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
