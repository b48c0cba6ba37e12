// Reads arbitrary bytes as a BibLaTeX database on both levels: each read gives entries or errors
// with ranges inside the text, never a crash; the raw level's ranges lie inside the text too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/bib/biblatex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  runel::bib::RawBibliography raw = runel::bib::parse_raw_bib(text);
  for (const auto& entry : raw.entries) {
    if (entry.range.end > size || text[entry.range.start] != '@') std::abort();
    for (const auto& field : entry.fields) {
      if (field.value.start > field.value.end || field.value.end > size) std::abort();
    }
  }
  runel::bib::BibResult resolved = runel::bib::read_biblatex(text);
  for (const auto& error : resolved.errors) {
    if (error.message.empty() || error.range.start > error.range.end || error.range.end > size) std::abort();
  }
  if (!resolved.errors.empty() && !resolved.entries.empty()) std::abort();
  return 0;
}
