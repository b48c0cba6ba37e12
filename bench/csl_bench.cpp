// Reading the built-in citation styles from their XML: each of the 80 (goal: under 2 ms each) and
// ieee alone (goal: under 1 ms). The archive keeps what it reads, so these call the reader itself.
// Then whole runs of 1,000 entries and 2,000 citations in ieee and apa, apa's with disambiguation
// and collapsing at work (goals: under 50 ms in ieee, under 100 ms in apa).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "runel/csl/archive.h"
#include "runel/csl/read.h"
#include "runel/csl/run.h"

namespace runel::csl {
namespace {

std::string_view text_of(size_t row) {
  std::span<const uint8_t> data = builtin_style_data(row);
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

// One case per row, in table order.
void BM_ReadStyle(benchmark::State& state) {
  size_t row = static_cast<size_t>(state.range(0));
  state.SetLabel(std::string(builtin_style_names(row)[0]));
  for (auto _ : state) benchmark::DoNotOptimize(read_style(text_of(row)));
}
BENCHMARK(BM_ReadStyle)->DenseRange(0, 79)->Unit(benchmark::kMillisecond);

void BM_ReadIeee(benchmark::State& state) {
  size_t row = *find_builtin_style("ieee");
  for (auto _ : state) benchmark::DoNotOptimize(read_style(text_of(row)));
}
BENCHMARK(BM_ReadIeee)->Unit(benchmark::kMillisecond);

// 1,000 entries by 300 authors over five years, so that names and years repeat and call for added
// names, initials and suffixes.
const std::vector<bib::Entry>& run_entries() {
  static const std::vector<bib::Entry> entries = [] {
    std::vector<bib::Entry> out(1000);
    for (size_t i = 0; i < out.size(); i++) {
      bib::Entry& e = out[i];
      e.key = "e" + std::to_string(i);
      e.type = i % 3 == 0 ? "book" : "article-journal";
      bib::RichText title;
      title.append("On the ");
      title.append("DNA", bib::Segment::NoCase);
      title.append(" of cells, part " + std::to_string(i));
      e.set_text("title", title);
      bib::RichText journal;
      journal.append("Journal of Things");
      e.set_text("container-title", journal);
      bib::RichText page;
      page.append(std::to_string(i % 90 + 1) + "-" + std::to_string(i % 90 + 12));
      e.set_text("page", page);
      bib::NameList names;
      names.names.push_back(bib::Name{"Author" + std::to_string(i % 300), i % 2 ? "Jane" : "John", "", "", "", ""});
      if (i % 4 == 0) names.names.push_back(bib::Name{"Second" + std::to_string(i % 7), "Ann", "", "", "", ""});
      e.set_names("author", names);
      bib::Date issued;
      issued.start = bib::DatePart{static_cast<int32_t>(2015 + i % 5), 0, 0};
      e.set_date("issued", issued);
    }
    return out;
  }();
  return entries;
}

RunRequest run_request(const Style& style) {
  const std::vector<bib::Entry>& entries = run_entries();
  RunRequest r;
  r.bibliography.style = &style;
  for (const bib::Entry& e : entries) r.bibliography.entries.push_back(&e);
  // 2,000 cites: one to three entries per request, some with a supplement.
  for (size_t k = 0, n = 0; n < 2000; k++) {
    CitationRequest c;
    for (size_t j = 0; j <= k % 3 && n < 2000; j++, n++) {
      CitationItem item;
      item.entry = &entries[(n * 7) % entries.size()];
      item.locator = n % 5 == 0;
      item.locator_hash = n % 3;
      c.items.push_back(item);
    }
    r.citations.push_back(std::move(c));
  }
  return r;
}

void BM_RunIeee(benchmark::State& state) {
  std::shared_ptr<const Style> style = builtin_style(*find_builtin_style("ieee"));
  RunRequest r = run_request(*style);
  for (auto _ : state) benchmark::DoNotOptimize(run(r));
}
BENCHMARK(BM_RunIeee)->Unit(benchmark::kMillisecond);

void BM_RunApa(benchmark::State& state) {
  std::shared_ptr<const Style> style = builtin_style(*find_builtin_style("apa"));
  RunRequest r = run_request(*style);
  for (auto _ : state) benchmark::DoNotOptimize(run(r));
}
BENCHMARK(BM_RunApa)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel::csl
