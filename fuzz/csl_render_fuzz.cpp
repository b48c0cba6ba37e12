// Reads arbitrary bytes as a CSL style and runs a fixed set of items through it: every style that
// reads must render, however deep its macros, large its numbers or odd its options, within the
// renderer's budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "runel/bib/yaml_bibliography.h"
#include "runel/csl/read.h"
#include "runel/csl/run.h"

namespace {

const std::vector<runel::bib::Entry>& fixed_entries() {
  static const std::vector<runel::bib::Entry> entries = [] {
    auto read = runel::bib::read_yaml_bibliography(
        "a:\n  type: article-journal\n  title: The <span class=\"nocase\">DNA</span> of $x^2$\n"
        "  author: [\"Doe, Jane\", \"van Beethoven, Ludwig\", \"Roe, R.\"]\n  container-title: J\n"
        "  page: 321-328\n  volume: 3\n  issued: 2020-03/2021-04\n  DOI: 10.1/x\n"
        "b:\n  type: book\n  title: Collected essays\n  editor: [\"Smith, Anna\"]\n  translator: [\"Smith, Anna\"]\n"
        "  edition: 2\n  issued: -44~\n  URL: https://example.org\n"
        "c:\n  type: chapter\n  title: A chapter\n  issued: 2019-21\n");
    return read.is_ok() ? read.value() : std::vector<runel::bib::Entry>{};
  }();
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto style = runel::csl::read_style(text);
  if (style.is_err()) return 0;
  const std::vector<runel::bib::Entry>& entries = fixed_entries();
  runel::csl::RunRequest request;
  request.bibliography.style = &style.value();
  request.starting_count = 2;
  runel::csl::CitationRequest all;
  for (const runel::bib::Entry& e : entries) {
    request.bibliography.entries.push_back(&e);
    runel::csl::CitationItem item;
    item.entry = &e;
    item.locator = &e == &entries.front();
    all.items.push_back(item);
  }
  request.citations.push_back(all);
  runel::csl::RunResult out = runel::csl::run(request);
  // One citation per request; a bibliography lists every entry.
  if (out.citations.size() != 1) std::abort();
  if (out.bibliography && out.bibliography->references.size() != entries.size()) std::abort();
  return 0;
}
