// Bytes choose two built-in styles, the list's and a second one some requests take, entries from a
// small pool and requests of up to eight cites, with supplements, hidden cites and purposes: a run
// must end, answer every request and list every entry, and give the same trees when run again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runel/bib/yaml_bibliography.h"
#include "runel/csl/archive.h"
#include "runel/csl/render.h"
#include "runel/csl/run.h"

namespace {

const std::vector<runel::bib::Entry>& pool() {
  static const std::vector<runel::bib::Entry> entries = [] {
    auto read = runel::bib::read_yaml_bibliography(
        "s1:\n  type: book\n  title: Alpha\n  author: [\"Smith, John\"]\n  issued: 2020\n"
        "s2:\n  type: book\n  title: Beta\n  author: [\"Smith, John\"]\n  issued: 2020\n"
        "s3:\n  type: book\n  title: Gamma\n  author: [\"Smith, Anne\"]\n  issued: 2020\n"
        "d1:\n  type: article-journal\n  title: Delta\n  author: [\"Doe, A\", \"Roe, B\", \"Poe, C\", \"Moe, D\"]\n"
        "  issued: 2019\n  page: 1-9\n"
        "d2:\n  type: article-journal\n  title: Delta\n  author: [\"Doe, A\", \"Lee, B\", \"Kee, C\", \"Zee, D\"]\n"
        "  issued: 2019\n"
        "an:\n  type: webpage\n  title: Anonymous\n"
        "an2:\n  type: webpage\n  title: Anonymous\n"
        "vb:\n  type: chapter\n  title: Letters\n  author:\n    - family: Beethoven\n      given: Ludwig\n"
        "      non-dropping-particle: van\n  editor: [\"Smith, John\"]\n  issued: 1972\n");
    return read.is_ok() ? read.value() : std::vector<runel::bib::Entry>{};
  }();
  return entries;
}

std::string dump_all(const runel::csl::RunResult& out) {
  std::string d;
  for (const auto& c : out.citations) d += runel::csl::dump(c.children) + "\n";
  if (out.bibliography) {
    for (const auto& ref : out.bibliography->references) d += runel::csl::dump(ref.content) + "\n";
  }
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<runel::bib::Entry>& entries = pool();
  if (size < 2 || entries.empty()) return 0;
  size_t styles = runel::csl::builtin_style_count();
  std::shared_ptr<const runel::csl::Style> style = runel::csl::builtin_style(data[0] % styles);
  std::shared_ptr<const runel::csl::Style> other = runel::csl::builtin_style((data[1] >> 2) % styles);
  if (!style || !other) return 0;
  runel::csl::RunRequest request;
  request.bibliography.style = style.get();
  request.starting_count = data[1] % 4;
  for (const runel::bib::Entry& e : entries) request.bibliography.entries.push_back(&e);
  // Each request: a count byte (its high bit for the second style), then one byte per cite (entry,
  // supplement, hidden, purpose).
  size_t i = 2;
  while (i < size && request.citations.size() < 64) {
    runel::csl::CitationRequest cite;
    if (data[i] & 0x80) cite.style = other.get();
    size_t count = data[i++] % 8 + 1;
    for (size_t k = 0; k < count && i < size; k++, i++) {
      uint8_t b = data[i];
      runel::csl::CitationItem item;
      item.entry = &entries[b % entries.size()];
      item.locator = (b & 0x10) != 0;
      item.locator_hash = (b >> 5) & 1;
      item.hidden = (b & 0xE0) == 0xE0;
      item.purpose = static_cast<runel::csl::CitationPurpose>((b / 7) % 5);
      cite.items.push_back(item);
    }
    request.citations.push_back(cite);
  }
  runel::csl::RunResult out = runel::csl::run(request);
  if (out.citations.size() != request.citations.size()) std::abort();
  if (out.bibliography && out.bibliography->references.size() != entries.size()) std::abort();
  if (dump_all(runel::csl::run(request)) != dump_all(out)) std::abort();
  return 0;
}
