// Footnotes, references and quotes through the compile loop: what their rules show once the
// labels they name have settled, and the errors of targets they cannot show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/layout/frame.h"

namespace runel::compile_test {

namespace notes_refs_test {

// The text runs of every page joined by "|"; runs smaller than the body text are marked with "^".
std::string shown(std::string_view path, std::string text) {
  auto world = project(path, std::move(text));
  CompileResult result = compile(*world);
  if (result.output.is_err()) return "error: " + result.output.error()[0].message.str();
  std::string out;
  for (const TextRun& run : runs_of(result.output.value())) {
    if (!out.empty()) out += '|';
    if (run.size < 10.9) out += '^';
    out += run.text;
  }
  for (const CompilerDiagnostic& warning : result.warnings) out += " warning: " + warning.message.str();
  return out;
}

// The first error's message and hints, joined by " / ".
std::string failure(std::string_view path, std::string text) {
  auto world = project(path, std::move(text));
  CompileResult result = compile(*world);
  if (result.output.is_ok()) return "ok";
  const CompilerDiagnostic& error = result.output.error()[0];
  std::string out = error.message.str();
  for (const Hint& hint : error.hints) out += " / " + hint.text.str();
  return out;
}

void collect_alts(std::string& out, const Frame& frame) {
  for (const auto& [pos, item] : frame.items()) {
    if (const GroupItem* group = item.as_group()) collect_alts(out, group->frame);
    const Tag* tag = item.as_tag();
    const Tag::Start* start = tag ? tag->as_start() : nullptr;
    if (!start || !start->elem.is<LinkMarker>()) continue;
    const std::optional<SharedString>& alt = unpack<LinkMarker>(start->elem).alt;
    out += "[" + (alt ? alt->str() : std::string("none")) + "]";
  }
}

// The alternative texts of every link in the document, each in brackets.
std::string alts(std::string_view path, std::string text) {
  auto world = project(path, std::move(text));
  CompileResult result = compile(*world);
  if (result.output.is_err()) return "error: " + result.output.error()[0].message.str();
  std::string out;
  for (const Page& page : result.output.value().pages) collect_alts(out, page.frame);
  return out;
}

struct Row {
  const char* markup;
  const char* expected;
};

}  // namespace notes_refs_test

using notes_refs_test::Row;

void expect_rows(std::string_view prefix, const std::vector<Row>& rows, std::string (*run)(std::string_view, std::string)) {
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markup);
    EXPECT_EQ(run(std::string(prefix) + std::to_string(index++) + ".rnl", row.markup), row.expected);
  }
}

// Markers stand in the text at full size (superscript glyphs); entries are smaller, at the foot.
TEST(NotesRefs, FootnotesNumberTheirNotesAndReferencesRepeatThem) {
  expect_rows("/notes/shown", {
      // A reference does not step the counter: the next note is 3; @ of a footnote is a marker.
      {"A#footnote[X] <a> B#footnote[Y] C#footnote(<a>) D#footnote[Z]",
       "A|1| B|2| C|1| D|3|^1|^X|^2|^Y|^3|^Z"},
      {"A#footnote[X] <a> B#footnote(<b>) <c> C#footnote(<a>) <b> D#footnote(<c>)", "A|1| B|1| C|1| D|1|^1|^X"},
      {"A#footnote[X] <a> B @a", "A|1| B|1|^1|^X"},
      // The entry shows its note's numbering, which the set rule gave the note.
      {"#set footnote(numbering: \"a\")\nA#footnote[X]", "A|a|^a|^X"},
      {"A#footnote(numbering: \"i\")[X]", "A|i|^i|^X"},
      // A set rule reaches the notes it covers, and their entries with them, but no other entry;
      // one in force around the listing reaches no entry at all.
      {"A#footnote[X] #[#set footnote(numbering: \"a\"); B#footnote[Y]]", "A|1| |B|b|^1|^X|^b|^Y"},
      {"#show footnote.entry: set footnote(numbering: \"a\")\nA#footnote[X]", "A|1|^1|^X"},
  }, notes_refs_test::shown);
}

TEST(NotesRefs, FootnotesThatCannotBeShown) {
  expect_rows("/notes/bad", {
      {"= H <h>\nA#footnote(<h>)", "referenced element should be a footnote"},
      {"A#footnote(<me>) <me>", "footnote cannot reference itself"},
      {"A#footnote(<b>) <a> B#footnote(<a>) <b>", "footnote cannot reference itself"},
      {"#footnote.entry(footnote[X])",
       "footnote entry must have a location / try using a query or a show rule to customize the footnote instead"},
      {"#footnote.entry(1)", "expected content, found integer"},
      // Other content becomes the body of a new footnote, which was never placed.
      {"#footnote.entry([X])",
       "footnote entry must have a location / try using a query or a show rule to customize the footnote instead"},
  }, notes_refs_test::failure);
}

TEST(NotesRefs, ReferencesShowSupplementAndNumber) {
  const std::string heading = "#set heading(numbering: \"1.\")\n= Intro <intro>\n";
  expect_rows("/refs/shown", {
      {(heading + "@intro").c_str(), "1.|Intro|Section\u00a01"},
      {(heading + "@intro[Chapter]").c_str(), "1.|Intro|Chapter\u00a01"},
      {(heading + "#ref(<intro>, supplement: none)").c_str(), "1.|Intro|1"},
      {(heading + "#ref(<intro>, supplement: it => if it.func() == heading [H] else [X])").c_str(),
       "1.|Intro|H\u00a01"},
      {("#set page(numbering: \"1\")\n" + heading + "#ref(<intro>, form: \"page\")").c_str(),
       "1.|Intro|page\u00a01|1"},
      // Once the label is known, a show rule sees the element (it saw none in the first layout).
      {(heading + "#show ref: it => if it.element == none [unknown] else [known]\n@intro").c_str(),
       "1.|Intro|known"},
  }, notes_refs_test::shown);
}

// A marker's link reads "Footnote" and the number, an entry's link the number, a reference's the
// supplement and the number with a space between, which stays when the supplement is none.
TEST(NotesRefs, LinksTellTheirAlternativeTexts) {
  const std::string heading = "#set heading(numbering: \"1.\")\n= Intro <intro>\n";
  expect_rows("/refs/alts", {
      {"A#footnote[X]", "[Footnote 1][1]"},
      {"#set text(lang: \"de\")\nA#footnote[X]", "[Fußnote 1][1]"},
      {(heading + "@intro").c_str(), "[Section 1]"},
      {(heading + "#ref(<intro>, supplement: none)").c_str(), "[ 1]"},
  }, notes_refs_test::alts);
}

TEST(NotesRefs, ReferencesToWhatHasNoNumber) {
  expect_rows("/refs/bad", {
      {"= H <h>\n@h",
       "cannot reference heading without numbering / you can enable heading numbering with `#set heading(numbering: \"1.\")`"},
      {"#par[P] <p>\n\n@p", "cannot reference par"},
      {"@nope", "label `<nope>` does not exist in the document"},
      {"= H <h>\n#ref(<h>, form: \"page\")",
       "cannot reference without page numbering / you can enable page numbering with `#set page(numbering: \"1\")`"},
  }, notes_refs_test::failure);
}

TEST(NotesRefs, BibliographyKeysBecomeCitationsUnlessALabelClaimsThem) {
  const std::string bib = "#bibliography(bytes(\"@book{plato, title = {Republic}}\n@misc{intro}\"), title: none)\n";
  // A reference to an entry is a citation; the page form never cites.
  EXPECT_EQ(notes_refs_test::shown("/refs/bib0.rnl", bib + "See @plato."), "[1]|Republic|.|See |[1]|.");
  EXPECT_EQ(notes_refs_test::failure("/refs/bib1.rnl", bib + "#ref(<plato>, form: \"page\")"),
            "label `<plato>` does not exist in the document");
  EXPECT_EQ(
      notes_refs_test::failure("/refs/bib2.rnl", bib + "#set heading(numbering: \"1.\")\n= Intro <intro>\n@intro"),
      "label `<intro>` occurs both in the document and a bibliography / change either the heading's label or "
      "the bibliography key to resolve the ambiguity");
}

// A reference inside the element it names settles on that element's number or page.
TEST(NotesRefs, ReferencesInsideTheirOwnTargetsSettle) {
  expect_rows("/refs/inside", {
      {"#set heading(numbering: \"1.\")\n= Intro @intro <intro>", "1.|Intro |Section\u00a01"},
      {"#set page(numbering: \"1\")\n#set heading(numbering: \"1.\")\n= A #ref(<a>, form: \"page\") <a>",
       "1.|A |page\u00a01|1"},
      // The body's reference is a second marker of the note, which adds no entry.
      {"A#footnote[See @fn] <fn>", "A|1|^1|^See|^1"},
  }, notes_refs_test::shown);
}

// Nesting built by code, deeper than markup can nest: quotes realize inside each other and stop at
// the rule depth limit; each footnote's entry is laid out on its own, so nested notes all get one.
TEST(NotesRefs, DeepNestingEndsInAnErrorOrInEntries) {
  EXPECT_EQ(notes_refs_test::failure("/deep/quotes.rnl", "#let q = [x]\n#for i in range(10000) { q = quote(q) }\n#q"),
            "maximum show rule depth exceeded / maybe a show rule matches its own output / maybe there are too "
            "deeply nested elements");
  auto world = project("/deep/notes.rnl", "#let f = [x]\n#for i in range(10000) { f = footnote(f) }\n#f");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << result.output.error()[0].message.str();
  EXPECT_TRUE(result.warnings.empty());
  std::vector<TextRun> runs = runs_of(result.output.value());
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[runs.size() - 2].text, "10000");
  EXPECT_EQ(runs.back().text, "x");
}

TEST(NotesRefs, QuotesAlternateAndBlocksCarryTheirAttribution) {
  expect_rows("/quotes/shown", {
      {"#quote[a #quote[b #quote[c]]]", "“a |‘b |“c”|’|”"},
      {"#quote(block: true)[Body]", "Body"},
      {"#quote(block: true, quotes: true)[Body]", "“Body”"},
      {"#quote(block: true, attribution: [Someone])[Body]", "Body|— Someone"},
      {"#quote(attribution: [Someone])[Body]", "“Body”"},
      // A label becomes a citation, which needs a bibliography.
      {"#quote(attribution: <plato>)[Body]", "error: the document does not contain a bibliography"},
      {"#quote(block: true, attribution: <plato>)[Body]", "error: the document does not contain a bibliography"},
      {"#set text(lang: \"de\")\n#quote[a #quote[b]]", "„a |‚b‘|“"},
  }, notes_refs_test::shown);
}

}  // namespace runel::compile_test
