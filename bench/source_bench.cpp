// Editing a source: a one-character edit in the middle of a generated document of about 1 MiB
// through Source::edit, which updates the line index and reparses incrementally. Every other
// iteration undoes the edit, so the document stays the same. Compare with parse/document_1mib: the
// document is built from the same blocks.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "runel/syntax/source.h"

namespace {

constexpr size_t kTextSize = 1 << 20;

std::string make_document() {
  const char* const blocks[] = {
      "= Introduction <intro>\n\nSome *strong* and _emphasized_ text with a reference to @intro and a\n"
      "link to https://example.com/page, then more words in a long line of prose.\n\n",
      "#let total(xs, init: 0) = {\n  let sum = init\n  for x in xs { sum += x }\n  sum\n}\n"
      "#set text(size: 11pt, lang: \"en\") if true\n#show heading: it => [#it.body]\n\n",
      "- first item with #emph[inline] content\n  continued on the next line\n- second item\n"
      "  + nested enumeration\n  + another one\n/ Term: its description\n\n",
      "$ sum_(i=0)^n i = (n (n + 1)) / 2 $ and inline $a^2 + b^2 = c^2$, $sqrt(x) + f(x, y; z)$.\n\n",
      "#figure(table(columns: (1fr, 2fr), [a], [b], ..range(3).map(i => [#i])), caption: [A table])\n"
      "#let (a, b, ..rest) = (1, 2, 3, 4)\n#if a < b [smaller] else if a == b [equal] else [larger]\n\n",
  };
  std::string text;
  text.reserve(kTextSize + 512);
  for (size_t i = 0; text.size() < kTextSize; i++) text += blocks[i % std::size(blocks)];
  return text;
}

// Typing a letter into a word of prose in the middle of the document, then deleting it again.
void BM_EditMiddle(benchmark::State& state) {
  std::string text = make_document();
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
