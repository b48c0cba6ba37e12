// A key press in the editor to the end of the paint that follows it, half-way down 20,000 lines,
// offscreen: the key goes through the key table, the edit relays out, the view paints into an
// image. Goal: 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "core/workspace/open_document.h"
#include "qt_bench_main.h"
#include "ui/editor/services/vorel_code_view.h"
#include "ui/editor/vorel_text_view.h"

namespace editor_keys_bench {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_BENCH_FONT));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

void BM_KeyToPaintIn20000Lines(benchmark::State& state) {
  QString text;
  for (int i = 0; i < 20000; ++i)
    text += i % 4 == 3 ? QStringLiteral("\n") : QStringLiteral("Some *strong* words and #f(x) with $x^2$ here.\n");
  VorelCodeViewConfig config;
  config.font = mono();
  config.document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")), text,
                                                   std::nullopt);
  std::unique_ptr<VorelCodeView> view(VorelCodeView::make(config));
  view->update(config);
  view->resize(800, 600);
  view->show();
  QApplication::processEvents();
  VorelTextView* editor = view->textView();
  editor->moveCaret(text.size() / 2, true);
  QApplication::processEvents();
  QImage image(editor->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &press);
    editor->render(&image);
  }
  state.counters["incr_local"] = editor->core().lastEditPath == QLatin1String("incr-local") ? 1 : 0;
}
BENCHMARK(BM_KeyToPaintIn20000Lines)->Unit(benchmark::kMillisecond);

}  // namespace editor_keys_bench

RUNEL_QT_BENCHMARK_MAIN(QApplication)
