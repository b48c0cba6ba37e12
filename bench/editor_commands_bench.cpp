// The editor's line commands: Ctrl+/ over all of 10,000 lines and Alt+Down on a block of 1,000
// lines in the middle of them, each one replacement and one undo step; and a paste of 1 or 10 MB. Argument 0 runs on the
// core alone, 1 adds the relayout on the real typesetter (offscreen, on the pinned monospaced
// font) that a user waits for too. Goals: 5 ms a comment toggle, 2 ms a block move.
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <memory>

#include "core/editor/editing_commands.h"
#include "core/editor/editor_actions.h"
#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"
#include "qt_bench_main.h"
#include "render/editor/line_typesetter.h"

namespace editor_commands_bench {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_BENCH_FONT));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

QString lines(int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QStringLiteral("    let value = calc.pow(x, %1) // a note\n").arg(i);
  return text;
}

struct Editor {
  Editor(const QString& text, bool laidOut) : typesetter(mono()), core(QString(), QStringLiteral("mono@13.0"), 13) {
    if (laidOut) core.setTypesetter(&typesetter);
    core.setBoundsWidth(700);
    core.presentDocument(std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/bench/a.rnl")), text,
                                                        std::nullopt));
  }
  ~Editor() { core.setTypesetter(nullptr); }
  void select(qint64 from, qint64 to) {
    core.selectionAnchor = from;
    core.selectionHead = to;
    core.selection = TextRange{from, to - from};
  }
  FontTypesetter typesetter;
  EditorCore core;
};

// Comments all lines out, then in again on the next iteration: the same work both ways.
void BM_ToggleCommentOver10000Lines(benchmark::State& state) {
  Editor editor(lines(10000), state.range(0) == 1);
  for (auto _ : state) {
    editor.select(0, editor.core.presentedDocument->storage().length());
    const qint64 before = editor.core.presentedDocument->storage().length();
    EditingCommands::toggleLineComment(editor.core);
    if (editor.core.presentedDocument->storage().length() == before) return state.SkipWithError("nothing toggled");
    state.PauseTiming();
    editor.core.presentedDocument->undoManager().removeAllActions();
    state.ResumeTiming();
  }
  state.counters["lines"] = double(editor.core.lines.size());
}
BENCHMARK(BM_ToggleCommentOver10000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Lines 4,500 to 5,499 of 10,000 go down a line and back up on the next iteration.
void BM_MoveThousandLineBlock(benchmark::State& state) {
  const QString text = lines(10000);
  Editor editor(text, state.range(0) == 1);
  const qint64 lineLength = text.indexOf(QLatin1Char('\n')) + 1;
  qint64 from = 4500 * lineLength;
  bool down = true;
  for (auto _ : state) {
    editor.select(from, from + 1000 * lineLength - 1);
    EditingCommands::moveLines(editor.core, !down);
    if (editor.core.selection.location == from) return state.SkipWithError("the block did not move");
    from = editor.core.selection.location;
    down = !down;
    state.PauseTiming();
    editor.core.presentedDocument->undoManager().removeAllActions();
    state.ResumeTiming();
  }
  state.counters["lines"] = double(editor.core.lines.size());
}
BENCHMARK(BM_MoveThousandLineBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A paste of 1, 10 and 20 MB into an empty document, one undo step: the time grows with the size.
void BM_PasteMegabytes(benchmark::State& state) {
  const QString paste(state.range(0) << 20, QLatin1Char('p'));
  for (auto _ : state) {
    state.PauseTiming();
    Editor editor(QString(), false);
    state.ResumeTiming();
    EditorActions::paste(editor.core, paste);
    state.PauseTiming();
    if (editor.core.presentedDocument->undoManager().undoCount() != 1) return state.SkipWithError("not one step");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * paste.size() * 2);
}
BENCHMARK(BM_PasteMegabytes)->Arg(1)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace editor_commands_bench

RUNEL_QT_BENCHMARK_MAIN(QGuiApplication)
