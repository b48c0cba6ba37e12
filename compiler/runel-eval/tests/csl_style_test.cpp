// Citation styles given to bibliographies and citations: built-in names, files and bytes, what
// the fields read back as, the deprecation warning, and where load errors point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "runel/csl/style.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/model/bibliography.h"

namespace runel {
namespace csl_style_test {

using test_support::test_library;

// The expectations below rest on this text: class="note" makes is_note() true, the missing
// bibliography section makes has_bibliography() false, and the info title is read back as "Mine".
constexpr const char* kStyle =
    "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"note\" version=\"1.0\">\n"
    "<info><title>Mine</title></info>\n"
    "<citation><layout><text variable=\"title\"/></layout></citation>\n"
    "</style>\n";

// A project at /csl/ with a style of its own and broken ones.
class Project : public test_support::FileProject {
 public:
  explicit Project(std::string main) : FileProject("/csl/main.rnl", std::move(main)) {
    world().add_bytes("/csl/refs.bib", Bytes::from_string("@book{a, title = {A Book}, author = {Doe, Jane}}\n"));
    world().add_bytes("/csl/mine.csl", Bytes::from_string(kStyle));
    // The same bytes as mine.csl under another path, so a test can tell sharing by content from
    // sharing by path.
    world().add_bytes("/csl/copy.csl", Bytes::from_string(kStyle));
    // The root element covers 7 + 10 + 7 = 24 bytes, without the final newline, which gives the
    // 0..24 expected in the load error. Editing this text moves that range.
    world().add_bytes("/csl/page.csl", Bytes::from_string("<html>\n  <body/>\n</html>\n"));
    // The first line takes 64 bytes with its newline and the info tag 6 more, so the 41-byte link
    // element lies at 70..111, where the error points.
    world().add_bytes("/csl/dependent.csl",
                      Bytes::from_string("<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\">\n"
                                         "<info><link rel=\"independent-parent\" href=\"x\"/></info></style>"));
    // The macro that refers to itself starts after 64 bytes of first line and 7 of the empty info
    // element, and ends at 71 + 41 = 112.
    world().add_bytes("/csl/cycle.csl",
                      Bytes::from_string("<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\">\n"
                                         "<info/><macro name=\"a\"><text macro=\"a\"/></macro>\n"
                                         "<citation><layout/></citation></style>"));
    // The byte e9 would start a multi-byte UTF-8 sequence, but the next byte does not continue it;
    // with 7 valid bytes before it, the failure is at column 8.
    world().add_bytes("/csl/latin1.csl", Bytes::from_string("<style>\xe9</style>"));
  }
};

// The loaded styles of every bibliography set rule, outermost first.
void collect(const Content& content, std::vector<CslStyleSetting>& out) {
  if (content.is<StyledElem>()) {
    const StyledElem& styled = unpack<StyledElem>(content);
    // The chain is built from this element's own styles alone, so a rule further out is not
    // counted again here, and elements styled with something else add no entry.
    if (StyleChain(styled.styles).find(BibliographyElem::vtable(), BibliographyElem::kStyleField)) {
      out.push_back(BibliographyElem::get_style(StyleChain(styled.styles)));
    }
    // Descending after the push is what puts an outer rule ahead of the rules inside it.
    collect(styled.child, out);
  } else if (content.is<SequenceElem>()) {
    // Children are visited in source order. Content that is neither styled nor a sequence ends the
    // walk, so rules inside other elements are not found.
    for (const Content& child : unpack<SequenceElem>(content).children) collect(child, out);
  }
}

// Evaluates the project and gathers its settings. A failed evaluation is recorded and yields an
// empty vector, so callers assert the size before they index into it.
std::vector<CslStyleSetting> rules(Project& project) {
  SourceResult<Module> module = project.run();
  // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function. The
  // streamed message is evaluated only on failure, when there is an error to read.
  EXPECT_TRUE(module.is_ok()) << module.error()[0].message.str();
  std::vector<CslStyleSetting> out;
  if (module.is_ok()) collect(module.value().content(), out);
  return out;
}

TEST(CslStyles, FieldsReadBackTheSource) {
  Project project(
      "#let apa = bibliography(\"refs.bib\", style: \"american-psychological-association\").style\n"
      "#let single = bibliography(\"refs.bib\", style: \"nature\").style\n"
      "#let file = bibliography(\"refs.bib\", style: \"mine.csl\").style\n"
      "#let cited = cite(<a>, style: \"apa\").style\n"
      "#let cited_auto = cite(<a>, style: auto).style\n");
  // The long name reads back as the short one of the same style, while a file keeps the path as it
  // was written. The inner quotes come from repr.
  EXPECT_EQ(project.binding("apa"), "\"apa\"");
  EXPECT_EQ(project.binding("single"), "\"nature\"");
  EXPECT_EQ(project.binding("file"), "\"mine.csl\"");
  EXPECT_EQ(project.binding("cited"), "\"apa\"");
  EXPECT_EQ(project.binding("cited_auto"), "auto");
}

TEST(CslStyles, NamesOfOneRowAndEqualBytesShareOneStyle) {
  // Each rule sits in a content block of its own, so the five settings are siblings and arrive in
  // source order: two names, two files, then raw bytes.
  Project project(
      "#[#set bibliography(style: \"ieee\")\nx]\n"
      "#[#set bibliography(style: \"institute-of-electrical-and-electronics-engineers\")\nx]\n"
      "#[#set bibliography(style: \"mine.csl\")\nx]\n"
      "#[#set bibliography(style: \"copy.csl\")\nx]\n"
      "#[#set bibliography(style: read(\"mine.csl\", encoding: none))\nx]\n");
  std::vector<CslStyleSetting> found = rules(project);
  ASSERT_EQ(found.size(), 5u);
  // Addresses are compared, not contents: both names must lead to the very same style object,
  // which is also the one CslStyle::ieee() gives.
  EXPECT_EQ(&found[0].derived.get(), &found[1].derived.get());
  EXPECT_EQ(&found[0].derived.get(), &CslStyle::ieee().get());
  EXPECT_FALSE(found[0].derived.is_note());
  EXPECT_TRUE(found[0].derived.has_bibliography());
  EXPECT_EQ(&found[2].derived.get(), &found[3].derived.get());
  EXPECT_EQ(&found[2].derived.get(), &found[4].derived.get());
  EXPECT_TRUE(found[2].derived.is_note());
  EXPECT_FALSE(found[2].derived.has_bibliography());
  EXPECT_EQ(found[2].derived.get().title, "Mine");
  // Two names of one row are one source; two files stay apart as settings.
  EXPECT_EQ(found[0], found[1]);
  // The loaded style is shared, yet the settings differ because their sources do: "mine.csl"
  // against "copy.csl".
  EXPECT_NE(found[2], found[3]);
}

TEST(CslStyles, ADeprecatedNameWarnsOncePerEvaluation) {
  Project project("#set bibliography(style: \"chicago-fullnotes\")\nx");
  std::vector<CslStyleSetting> found = rules(project);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].derived.is_note());
  // Comparing the whole vector also pins the count to one. The place is the string literal with
  // its quotes, not the whole set rule.
  EXPECT_EQ(project.warnings(), (std::vector<std::string>{
                                    "style `\"chicago-fullnotes\"` has been deprecated in favor of `\"chicago-notes\"` "
                                    "@ /csl/main.rnl:\"chicago-fullnotes\""}));
  // A name that is no longer deprecated warns nothing.
  Project plain("#set bibliography(style: \"chicago-notes\")\n");
  (void)plain.run();
  // warnings() reads the sink of the latest run, so the run above is needed even though its result
  // is dropped.
  EXPECT_TRUE(plain.warnings().empty());
}

TEST(CslStyles, LoadErrorsPointAtTheArgumentOrIntoTheFile) {
  struct Case {
    const char* markup;
    const char* error;
  };
  // "x.csl" is looked up as a file and "x" as a style name. Unreadable or undecodable files point
  // at the argument; content that decodes but is no usable style points at a byte range in the
  // file. Raw bytes have no file, so their position 1:1 goes into the message instead.
  const Case cases[] = {
      {"#bibliography(\"refs.bib\", style: \"x.csl\")",
       "file not found (searched at /csl/x.csl) @ /csl/main.rnl:\"x.csl\""},
      {"#cite(<a>, style: \"x.csl\")", "file not found (searched at /csl/x.csl) @ /csl/main.rnl:\"x.csl\""},
      {"#set bibliography(style: \"x\")", "unknown style: x @ /csl/main.rnl:\"x\""},
      {"#set bibliography(style: \"page.csl\")",
       "failed to load CSL style (expected a CSL <style> as the root element) @ /csl/page.csl:0..24"},
      {"#set cite(style: \"dependent.csl\")",
       "failed to load CSL style (a dependent style (it only names its parent style), not an independent one) @ "
       "/csl/dependent.csl:70..111"},
      {"#set bibliography(style: \"cycle.csl\")",
       "failed to load CSL style (macro `a` calls itself) @ /csl/cycle.csl:71..112"},
      {"#set bibliography(style: \"latin1.csl\")",
       "failed to convert to string (file is not valid UTF-8 in csl/latin1.csl:1:8) @ /csl/main.rnl:\"latin1.csl\""},
      {"#set bibliography(style: bytes(\"<style/>\"))",
       "failed to load CSL style (expected a CSL <style> as the root element at 1:1) @ "
       "/csl/main.rnl:bytes(\"<style/>\")"},
  };
  for (const Case& c : cases) {
    Project project(c.markup);
    EXPECT_EQ(project.error(), c.error) << c.markup;
  }
}

}  // namespace csl_style_test
}  // namespace runel
