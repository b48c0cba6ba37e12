// The BibTeX kit on the generated file of 5,000 entries: parsing it with both option sets,
// converting 100,000 field values taken from it, and tokenizing and highlighting its first 1 MB.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include "bibtexkit/bibtex_highlighter.h"
#include "bibtexkit/bibtex_parser.h"
#include "bibtexkit/bibtex_tokenizer.h"
#include "bibtexkit/latex_converter.h"

namespace {

// The file is read and decoded once, on the first call, and every benchmark here shares that text.
// A file that cannot be opened gives an empty string, which the callers test for.
const QString& generatedBib() {
  static const QString text = [] {
    QFile file(QStringLiteral(VOREL_BIBTEXKIT_DATA "/generated.bib"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
  }();
  return text;
}

void parseWith(benchmark::State& state, const BibTeXParser::Options& options) {
  const QString& text = generatedBib();
  // SkipWithError does not return from the function; called before the loop, it makes the loop run
  // zero times.
  if (text.isEmpty()) state.SkipWithError("the generated file is missing");
  for (auto _ : state) {
    // The result is local to the loop body, so freeing its entries counts in the time as well as
    // the parse.
    BibTeXParser::Result result = BibTeXParser::parse(text, options);
    benchmark::DoNotOptimize(result.entries.size());
  }
}

void BM_ParseDefault(benchmark::State& state) { parseWith(state, BibTeXParser::Options::default_); }
void BM_ParseStrict(benchmark::State& state) { parseWith(state, BibTeXParser::Options::strict); }

// The parse and the gathering of values come before the loop, so only the conversions are timed.
void BM_Convert100kValues(benchmark::State& state) {
  QStringList values;
  BibTeXParser::Result result = BibTeXParser::parse(generatedBib(), BibTeXParser::Options::strict);
  for (const BibTeXEntry& entry : result.entries)
    for (const QString& value : entry.fields()) values.append(value);
  // The fill below repeats the list from its own start, at most doubling it: 40,000 values become
  // 80,000, then 100,000.
  if (values.isEmpty()) state.SkipWithError("the generated file is missing");
  while (!values.isEmpty() && values.size() < 100000) values += values.mid(0, 100000 - values.size());
  for (auto _ : state) {
    qsizetype total = 0;
    // Summing the lengths makes the result depend on every conversion.
    for (const QString& value : values) total += LaTeXConverter::convert(value).size();
    benchmark::DoNotOptimize(total);
  }
}

// Sizes are in UTF-16 units: a text of 600,000 gets its first 448,576 again to reach 1,048,576.
QString firstMegabyte() {
  QString text = generatedBib().left(1 << 20);
  // An empty text would never grow, and the fill below would not end.
  if (text.isEmpty()) return text;
  while (text.size() < (1 << 20)) text += generatedBib().left((1 << 20) - text.size());
  return text;
}

void BM_Tokenize1MB(benchmark::State& state) {
  const QString text = firstMegabyte();
  if (text.isEmpty()) state.SkipWithError("the generated file is missing");
  BibTeXTokenizer tokenizer;
  for (auto _ : state) benchmark::DoNotOptimize(tokenizer.tokenize(text).size());
}

void BM_Highlight1MB(benchmark::State& state) {
  const QString text = firstMegabyte();
  if (text.isEmpty()) state.SkipWithError("the generated file is missing");
  // Built once, so the loop times highlighting without the theme's setup.
  BibTeXHighlighter highlighter{AnyBibTeXTheme(DefaultLightTheme())};
  for (auto _ : state) benchmark::DoNotOptimize(highlighter.highlight(text).runs.size());
}

}  // namespace

BENCHMARK(BM_Tokenize1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Highlight1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStrict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert100kValues)->Unit(benchmark::kMillisecond);
