// Editing a source: a one-character edit in the middle of a generated document of about 1 MiB
// through Source::edit, which updates the line index and reparses incrementally. Every other
// iteration undoes the edit, so the document stays the same. Compare with parse/document_1mib: the
// document is built from the same blocks.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench_document.h"
#include "runel/syntax/source.h"

namespace {

// Typing a letter into a word of prose in the middle of the document, then deleting it again.
void BM_EditMiddle(benchmark::State& state) {
  std::string text = bench::make_document();
  const size_t at = text.find("more words", text.size() / 2) + 2;
  runel::Source source = runel::Source::new_(runel::FileId::from_raw(1), std::move(text));
  bool inserted = false;
  for (auto _ : state) {
    runel::IndexRange rebuilt = inserted ? source.edit({at, at + 1}, "") : source.edit({at, at}, "x");
    benchmark::DoNotOptimize(rebuilt);
    inserted = !inserted;
  }
}
BENCHMARK(BM_EditMiddle)->Name("source/edit_middle_1mib")->Unit(benchmark::kMicrosecond);

}  // namespace
