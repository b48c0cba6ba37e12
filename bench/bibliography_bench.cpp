// Reading a 5,000-entry bibliography as BibLaTeX and as its YAML form. Goals, not thresholds: each
// parse under 40 ms.
// A document of 200 paragraphs with 2,000 citations of 1,000 entries and its IEEE bibliography,
// compiled with every cache emptied, beside the same text with the numbers written out, without
// and with its bibliography written out as the same grid; the last two also export the PDF. Goal:
// the cited document costs no more than 20% over its written-out twin with the list.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "runel/bib/biblatex.h"
#include "runel/bib/yaml_bibliography.h"
#include "runel/compiler/compile.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/memo/eviction.h"

namespace {

constexpr int kEntries = 5000;

const std::string& bib_text() {
  static const std::string text = [] {
    std::string out = "@string{jchem = \"Journal of Chemistry\"}\n";
    for (int i = 0; i < kEntries; i++) {
      out += "@article{key" + std::to_string(i) + ",\n  author = {van Beethoven, Ludwig and M{\\\"u}ller, J.},\n" +
             "  title = {On the {DNA} of $E=mc^2$ number " + std::to_string(i) + "},\n  journal = jchem,\n" +
             "  volume = {" + std::to_string(i % 40) + "},\n  pages = {1--10},\n  date = {2020-03},\n" +
             "  doi = {10.1000/" + std::to_string(i) + "},\n}\n";
    }
    return out;
  }();
  return text;
}

const std::string& yaml_text() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < kEntries; i++) {
      out += "key" + std::to_string(i) +
             ":\n  type: article-journal\n  author: [\"Beethoven, Ludwig\", \"Müller, J.\"]\n" +
             "  title: On the <span class=\"nocase\">DNA</span> of $E=mc^2$ number " + std::to_string(i) + "\n" +
             "  container-title: Journal of Chemistry\n  volume: " + std::to_string(i % 40) +
             "\n  page: 1-10\n  issued: 2020-03\n  DOI: 10.1000/" + std::to_string(i) + "\n";
    }
    return out;
  }();
  return text;
}

void BM_BibLatex5000(benchmark::State& state) {
  for (auto _ : state) {
    runel::bib::BibResult r = runel::bib::read_biblatex(bib_text());
    if (r.entries.size() != kEntries) state.SkipWithError("entries lost");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BibLatex5000)->Unit(benchmark::kMillisecond);

void BM_YamlBibliography5000(benchmark::State& state) {
  for (auto _ : state) {
    auto r = runel::bib::read_yaml_bibliography(yaml_text());
    if (r.is_err() || r.value().size() != kEntries) state.SkipWithError("entries lost");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_YamlBibliography5000)->Unit(benchmark::kMillisecond);

constexpr int kDocEntries = 1000;
constexpr int kParagraphs = 200;
constexpr int kPerParagraph = 10;

const std::string& doc_bib() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < kDocEntries; i++) {
      std::string n = std::to_string(i);
      out += "@article{key" + n + ", author = {Author" + n + ", Jane and Writer, Sam}, title = {Findings number " + n +
             "}, journal = {Journal of Tests}, volume = {" + std::to_string(i % 40) + "}, pages = {1--10}, year = {" +
             std::to_string(1950 + i % 70) + "}}\n";
    }
    return out;
  }();
  return text;
}

// Every entry cited twice, first in key order, so IEEE numbers key k as k + 1 and the written-out
// text reads the same as the cited one.
std::string cited_text(bool cited) {
  std::string text;
  for (int p = 0; p < kParagraphs; p++) {
    for (int j = 0; j < kPerParagraph; j++) {
      int k = (p * kPerParagraph + j) % kDocEntries;
      std::string cite = cited ? "@key" + std::to_string(k) : "[" + std::to_string(k + 1) + "]";
      text += "Sentence " + std::to_string(j) + " of paragraph " + std::to_string(p) + " leans on " + cite +
              " for its claim. ";
    }
    text += "\n\n";
  }
  if (cited) text += "#bibliography(\"refs.bib\", style: \"ieee\")\n";
  return text;
}

// The IEEE list as the bibliography lays it out: a heading, then labels and entries in two
// automatic columns.
std::string written_out_list() {
  std::string out = "= Bibliography\n#grid(columns: (auto, auto), column-gutter: 0.65em, row-gutter: 1.2em,\n";
  for (int i = 0; i < kDocEntries; i++) {
    std::string n = std::to_string(i);
    out += "  [\\[" + std::to_string(i + 1) + "\\]], [J. Author" + n + " and S. Writer, \u201CFindings number " + n +
           ",\u201D _Journal of Tests_, vol. " + std::to_string(i % 40) + ", pp. 1\u201310, " +
           std::to_string(1950 + i % 70) + ".],\n";
  }
  return out + ")\n";
}

// Every cache emptied, then a compile, and with `pdf` the export too, as `runel compile` does.
void run_cold(benchmark::State& state, std::string text, bool pdf) {
  runel::MemoryWorld world(runel::default_library(), "/bench/citations.rnl", std::move(text));
  world.add_bytes("/bench/refs.bib", runel::Bytes::from_string(doc_bib()));
  world.add_builtin_fonts();
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    runel::memo::evict(0);
    state.ResumeTiming();
    if (pdf) {
      runel::PdfCompile run = runel::compile_pdf(world);
      if (run.compile.output.is_err() || !run.compile.warnings.empty() || !run.pdf || run.pdf->is_err()) {
        state.SkipWithError("the document did not compile and export cleanly");
        return;
      }
      pages = run.pages;
      benchmark::DoNotOptimize(run);
    } else {
      runel::CompileResult result = runel::compile(world);
      if (result.output.is_err() || !result.warnings.empty()) {
        state.SkipWithError("the document did not compile cleanly");
        return;
      }
      pages = result.output.value().pages.size();
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_CompileCitations2000(benchmark::State& state) { run_cold(state, cited_text(true), false); }
void BM_CompileWrittenOut2000(benchmark::State& state) { run_cold(state, cited_text(false), false); }
BENCHMARK(BM_CompileCitations2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWrittenOut2000)->Unit(benchmark::kMillisecond);

void BM_ExportCitations2000(benchmark::State& state) { run_cold(state, cited_text(true), true); }
void BM_ExportWrittenOutWithList2000(benchmark::State& state) {
  run_cold(state, cited_text(false) + written_out_list(), true);
}
BENCHMARK(BM_ExportCitations2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWrittenOutWithList2000)->Unit(benchmark::kMillisecond);

}  // namespace
