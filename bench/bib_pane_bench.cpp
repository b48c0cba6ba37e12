// The bibliography pane's costs on the main thread for a 5,000-entry file: parsing it through the
// bridge and through our own scanner, and one commit of an edited field into it (the write, the
// parse after it and the workspace taking the text). Goals, not thresholds: under 30 ms, under
// 20 ms and under 5 ms.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app_bench_support.h"
#include "core/bibliography/bib_library.h"
#include "core/bibliography/bib_pane_model.h"
#include "core/compile/runel_bridge.h"
#include "core/workspace/workspace.h"

namespace bib_pane_bench {

QString fiveThousandEntries() {
  QString text;
  for (int i = 0; i < 5000; ++i)
    text += QStringLiteral("@article{key%1,\n  author  = {M{\\\"u}ller, J. and Doe, Jane},\n  title   = {On the {DNA} of "
                           "number %1},\n  journal = {Journal of Examples},\n  year    = %2,\n  pages   = {1--10},\n}\n\n")
                .arg(i)
                .arg(1950 + i % 70);
  return text;
}

void BM_ParseThroughBridge(benchmark::State& state) {
  const QString text = fiveThousandEntries();
  for (auto _ : state) {
    std::optional<QList<BibRecord>> records = BibLibrary::parse(text);
    if (!records || records->size() != 5000) return state.SkipWithError("the bridge gave no records");
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_ParseThroughBridge)->Unit(benchmark::kMillisecond);

// The bridge's own share of the above: its parse and JSON, without our decoding.
void BM_BridgeCallOnly(benchmark::State& state) {
  const QString text = fiveThousandEntries();
  for (auto _ : state) {
    std::optional<QString> json = RunelBridge::bibParse(text);
    if (!json) return state.SkipWithError("the bridge gave no records");
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_BridgeCallOnly)->Unit(benchmark::kMillisecond);

void BM_ParseFallback(benchmark::State& state) {
  const QString text = fiveThousandEntries();
  for (auto _ : state) {
    QList<BibRecord> records = BibLibrary::parseFallback(text);
    if (records.size() != 5000) return state.SkipWithError("records missing");
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_ParseFallback)->Unit(benchmark::kMillisecond);

// One commit of an edited title in the middle of the file, alternating between two values.
void BM_CommitOneRecord(benchmark::State& state) {
  app_bench::ensureApplication("bench_bib_pane");
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("refs.bib")));
  if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the file");
  file.write(fiveThousandEntries().toUtf8());
  file.close();
  Workspace workspace(QUrl::fromLocalFile(dir.path()));
  const QUrl url = QUrl::fromLocalFile(file.fileName());
  workspace.selectFile(url);
  BibPaneModel model(url, workspace);
  int round = 0;
  for (auto _ : state) {
    const BibRecord record = model.records().at(2500);
    QList<BibField> fields = record.fields;
    fields[1].value = (++round % 2) ? QStringLiteral("Edited") : QStringLiteral("Edited again");
    fields[1].edited = true;
    model.commit(record, record.entryType, record.key, fields);
  }
  if (model.records().size() != 5000) state.SkipWithError("records lost");
}
BENCHMARK(BM_CommitOneRecord)->Unit(benchmark::kMillisecond);

}  // namespace bib_pane_bench
