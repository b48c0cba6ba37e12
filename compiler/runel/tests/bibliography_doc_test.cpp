// Bibliographies in a compiled document: the keys the document's bibliographies hold, in
// document and entry order, and the heading each would set above its list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/text/text.gen.h"

namespace runel::compile_test {

namespace bibliography_doc_test {

// The keys with their titles ("key" or "key: title"), and the first bibliography's heading text
// under `styles` ("none" without one).
struct Seen {
  std::vector<std::string> keys;
  std::string title;
};

Seen seen(std::string_view path, std::string text, const Styles& styles = {}) {
  auto world = project(path, std::move(text));
  CompileResult result = compile(*world);
  Seen out;
  if (result.output.is_err()) {
    out.title = "error: " + result.output.error()[0].message.str();
    return out;
  }
  const auto& introspector = *result.output.value().introspector;
  for (const auto& [key, title] : BibliographyElem::keys(introspector)) {
    out.keys.push_back(title ? key + ": " + *title : key);
  }
  QueryResult bibs = introspector.query(Selector::elem(BibliographyElem::vtable()));
  if (bibs.empty()) return out;
  std::optional<Content> heading = BibliographyElem::realize_title(bibs[0], StyleChain(styles));
  out.title = heading ? plain_text(unpack<HeadingElem>(*heading).body).str() : "none";
  return out;
}

TEST(BibliographyDoc, KeysInDocumentAndEntryOrderAndTitles) {
  Seen two = seen("/bib/keys.rnl",
                  "#bibliography(bytes(\"@misc{b, title = {The {B}}}\\n@misc{a}\"))\n"
                  "#bibliography(bytes(\"c:\\n  title: C <i>c</i>\\n\"), title: [Works])\n");
  EXPECT_EQ(two.keys, (std::vector<std::string>{"b: The B", "a", "c: C c"}));
  EXPECT_EQ(two.title, "Bibliography");
  Styles german;
  german.push(TextElem::set_lang(Lang::parse("de").release_value()));
  EXPECT_EQ(seen("/bib/de.rnl", "#bibliography(bytes(\"@misc{a}\"))", german).title, "Bibliografie");
  EXPECT_EQ(seen("/bib/none.rnl", "#bibliography(bytes(\"@misc{a}\"), title: none)").title, "none");
  EXPECT_TRUE(seen("/bib/empty.rnl", "Text").keys.empty());
}

}  // namespace bibliography_doc_test

}  // namespace runel::compile_test
