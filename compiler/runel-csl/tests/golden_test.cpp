// The fixture bibliography under eight styles, dumped: every entry cited alone, one citation of
// two (the first with a supplement), and the bibliography. RUNEL_UPDATE_GOLDEN=1 rewrites the dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/bib/yaml_bibliography.h"
#include "runel/csl/archive.h"
#include "runel/csl/run.h"
#include "runel/test_support/golden.h"

namespace runel::csl {
namespace golden_test {

using test_support::expect_golden;
using test_support::read_file;

// A failed read is reported here and gives an empty vector, so the size assertion in the test ends
// it before dump_run indexes anything.
std::vector<bib::Entry> fixture() {
  auto read = bib::read_yaml_bibliography(read_file(RUNEL_CSL_TEST_DATA "/fixture.yaml"));
  EXPECT_TRUE(read.is_ok()) << read.error().message;
  return read.is_ok() ? read.value() : std::vector<bib::Entry>{};
}

// The request keeps the addresses of the style and the entries, so both must stay alive until run
// returns. It needs at least three entries, because the pair below takes entries[0] and
// entries[2].
std::string dump_run(const Style& style, const std::vector<bib::Entry>& entries) {
  RunRequest r;
  r.bibliography.style = &style;
  for (const bib::Entry& e : entries) {
    r.bibliography.entries.push_back(&e);
    CitationItem item;
    item.entry = &e;
    r.citations.push_back(CitationRequest{{item}, "en-US"});
  }
  // With seven fixture entries this becomes the eighth citation, placed after each entry has
  // already been cited once.
  CitationItem first, second;
  first.entry = &entries[0];
  first.locator = true;
  second.entry = &entries[2];
  r.citations.push_back(CitationRequest{{first, second}, "en-US"});
  RunResult out = run(r);
  std::string text;
  for (const OutputElement& c : out.citations) text += "cite " + dump(c.children) + "\n";
  // A style without a bibliography still yields its citation lines, plus a marker line so that the
  // dump records the absence.
  if (!out.bibliography) return text + "no bibliography\n";
  for (const RenderedReference& ref : out.bibliography->references) {
    text += ref.key + ": ";
    // The separated first field is optional; where present it goes before the content, with one
    // space between.
    if (ref.first_field) text += dump({*ref.first_field}) + " ";
    text += dump(ref.content) + "\n";
  }
  return text;
}

TEST(CslGolden, FixtureBibliographyUnderEightStyles) {
  std::vector<bib::Entry> entries = fixture();
  ASSERT_EQ(entries.size(), 7u);
  for (const char* name : {"ieee", "apa", "chicago-author-date", "chicago-notes", "modern-language-association",
                           "nature", "vancouver", "gb-7714-2015-numeric"}) {
    SCOPED_TRACE(name);
    auto row = find_builtin_style(name);
    ASSERT_TRUE(row.has_value());
    expect_golden(std::string(RUNEL_CSL_TEST_DATA "/") + name + ".golden", dump_run(*builtin_style(*row), entries));
  }
}

}  // namespace golden_test
}  // namespace runel::csl
