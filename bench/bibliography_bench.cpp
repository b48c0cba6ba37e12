// Reading a 5,000-entry bibliography as BibLaTeX and as its YAML form. Goals, not thresholds: each
// parse under 40 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "runel/bib/biblatex.h"
#include "runel/bib/yaml_bibliography.h"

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

}  // namespace
