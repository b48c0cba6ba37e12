// Citations and bibliographies through the compile loop: what the text shows, how the list is laid
// out, and the errors of citations that find no entry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/pdf/marker_tag.h"

namespace runel::compile_test {

namespace citations_doc_test {

const char* const kRefs =
    "@article{a, author = {Doe, Jane}, title = {Alpha Rays}, journal = {Journal of Tests}, year = {2020}}\n"
    "@book{b, author = {Roe, Richard}, title = {Beta Waves}, publisher = {Test Press}, year = {2019}}\n"
    "@misc{c, author = {Poe, Edgar}, title = {Gamma}, year = {2018}}\n";

const char* const kMore = "@misc{x, title = {Other}, year = {2001}}\n@misc{a, title = {Second Alpha}, year = {2002}}\n";

// Two works of one author and year, and titles with math, good and broken.
const char* const kWorks =
    "@book{s1, author = {Smith, John}, title = {Alpha Smith}, publisher = {P}, year = {2020}}\n"
    "@book{s2, author = {Smith, John}, title = {Beta Smith}, publisher = {P}, year = {2020}}\n"
    "@article{m, author = {Doe, Jane}, title = {Waves of $x^2$}, journal = {J}, year = {2021}}\n"
    "@misc{broken, title = {Broken $x^$}, year = {2021}}\n";

struct Compiled {
  std::string text;      // the text runs joined by "|"; "error: " and the first error otherwise
  std::string warnings;  // each warning's message, one a line
  std::vector<TextRun> runs;
  std::vector<const Frame*> frames;
  size_t bib_entries = 0;  // marker tags of bibliography entries
  size_t labels = 0;       // marker tags of entry labels
};

void count_tags(Compiled& out, const Frame& frame) {
  for (const auto& [pos, item] : frame.items()) {
    if (const GroupItem* group = item.as_group()) count_tags(out, group->frame);
    const Tag* tag = item.as_tag();
    const Tag::Start* start = tag ? tag->as_start() : nullptr;
    if (!start || !start->elem.is<PdfMarkerTag>()) continue;
    PdfMarkerTagKind kind = unpack<PdfMarkerTag>(start->elem).kind;
    if (kind.variant() == PdfMarkerTagKind::Variant::BibEntry) out.bib_entries++;
    if (kind.variant() == PdfMarkerTagKind::Variant::ListItemLabel) out.labels++;
  }
}

Compiled compiled(std::string_view path, std::string text) {
  auto world = project(path, std::move(text));
  std::string folder(path.substr(0, path.rfind('/') + 1));
  world->add_bytes(folder + "refs.bib", Bytes::from_string(kRefs));
  world->add_bytes(folder + "more.bib", Bytes::from_string(kMore));
  world->add_bytes(folder + "works.bib", Bytes::from_string(kWorks));
  CompileResult result = compile(*world);
  Compiled out;
  for (const CompilerDiagnostic& warning : result.warnings) out.warnings += warning.message.str() + "\n";
  if (result.output.is_err()) {
    const CompilerDiagnostic& error = result.output.error()[0];
    out.text = "error: " + error.message.str();
    for (const Hint& hint : error.hints) out.text += " / " + hint.text.str();
    return out;
  }
  out.runs = runs_of(result.output.value());
  for (const TextRun& run : out.runs) out.text += (out.text.empty() ? "" : "|") + run.text;
  for (const auto& page : result.output.value().pages) count_tags(out, page.frame);
  return out;
}

std::string shown(std::string_view path, std::string text) {
  Compiled c = compiled(path, std::move(text));
  return c.warnings.empty() ? c.text : c.text + " warnings: " + c.warnings;
}

// The x position of the first run whose text starts with `text`.
double x_of(const Compiled& c, std::string_view text) {
  for (const TextRun& run : c.runs) {
    if (run.text.starts_with(text)) return run.x;
  }
  return -1;
}

TEST(CitationsDoc, NumericCitationsAndTheirGrid) {
  Compiled c = compiled("/cite/ieee.rnl", "See @a and @b[p. 5].\n\n#bibliography(\"refs.bib\")");
  EXPECT_EQ(c.warnings, "");
  EXPECT_NE(c.text.find("[1]"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("[2, p. 5]"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("Bibliography"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("Alpha Rays"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("Beta Waves"), std::string::npos) << c.text;
  // Only what is cited is listed, each entry with its label in the first column.
  EXPECT_EQ(c.text.find("Gamma"), std::string::npos) << c.text;
  EXPECT_EQ(c.bib_entries, 2u);
  EXPECT_EQ(c.labels, 2u);
  double label = x_of(c, "[1]");
  double entry = x_of(c, "J.");
  EXPECT_GT(entry, label);
}

TEST(CitationsDoc, AuthorDateEntriesHangTheirSecondLine) {
  Compiled c = compiled("/cite/apa.rnl",
                        "#set page(width: 120pt)\nSee @a.\n\n#bibliography(\"refs.bib\", style: \"apa\", full: true)");
  EXPECT_EQ(c.warnings, "");
  EXPECT_NE(c.text.find("See |(|Doe, 2020|)|."), std::string::npos) << c.text;
  // Every entry listed; the first line of each starts 1.5 em left of the lines after it.
  double first = x_of(c, "Doe, J.");
  ASSERT_GE(first, 0) << c.text;
  bool hanging = false;
  for (const TextRun& run : c.runs) hanging = hanging || std::abs(run.x - (first + 16.5)) < 0.01;
  EXPECT_TRUE(hanging) << c.text;
  EXPECT_EQ(c.bib_entries, 3u);
  EXPECT_EQ(c.labels, 0u);
}

TEST(CitationsDoc, FormsAndNoteStyles) {
  const std::string bib = "\n\n#bibliography(\"refs.bib\", title: none)";
  // An invisible citation still lists its entry.
  EXPECT_EQ(shown("/cite/none.rnl", "A#cite(<c>, form: none)B" + bib).find("Gamma") != std::string::npos, true);
  std::string notes = shown("/cite/notes.rnl", "#set cite(style: \"chicago-notes\")\nText @a." + bib);
  // A normal citation in a note style becomes a footnote: its number and its note.
  EXPECT_NE(notes.find("Text|1"), std::string::npos) << notes;
  std::string prose = shown("/cite/prose.rnl", "#set cite(style: \"chicago-notes\")\nText #cite(<a>, form: \"prose\")." + bib);
  EXPECT_EQ(prose.find("Text|1"), std::string::npos) << prose;
  EXPECT_NE(prose.find("Doe"), std::string::npos) << prose;
}

// The text between « and » with the runs joined.
std::string between_marks(const Compiled& c) {
  std::string flat;
  for (const TextRun& run : c.runs) flat += run.text;
  size_t open = flat.find("«");
  size_t close = flat.find("»", open);
  if (open == std::string::npos || close == std::string::npos) return "missing marks: " + c.text;
  open += std::string_view("«").size();
  return flat.substr(open, close - open);
}

TEST(CitationsDoc, EachFormInAuthorDateAndNumericStyles) {
  struct Row {
    const char* style;
    const char* form;
    const char* expected;
  };
  const Row rows[] = {
      {"apa", "\"normal\"", "(Doe, 2020)"},
      {"apa", "\"prose\"", "Doe (2020)"},
      {"apa", "\"full\"", "Doe, J. (2020). Alpha Rays. Journal of Tests."},
      {"apa", "\"author\"", "Doe"},
      {"apa", "\"year\"", "2020"},
      {"apa", "none", ""},
      {"ieee", "\"normal\"", "[1]"},
      {"ieee", "\"prose\"", "J. Doe [1]"},
      {"ieee", "\"full\"", "J. Doe, “Alpha Rays,” Journal of Tests, 2020."},
      {"ieee", "\"author\"", "J. Doe"},
      {"ieee", "\"year\"", "2020"},
      {"ieee", "none", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.style) + " " + row.form);
    static int n = 0;
    Compiled c = compiled("/cite/form" + std::to_string(n++) + ".rnl",
                          std::string("«#cite(<a>, form: ") + row.form + ")»\n\n#bibliography(\"refs.bib\", style: \"" +
                              row.style + "\", title: none)");
    EXPECT_EQ(c.warnings, "");
    EXPECT_EQ(between_marks(c), row.expected);
    // Whatever the form, the entry is listed.
    EXPECT_EQ(c.bib_entries, 1u);
  }
}

// A repeated supplement is plain ibid; a new one is ibid with its supplement. The citations' style
// is not the list's, and positions still run across all of them.
TEST(CitationsDoc, IbidInNoteStyles) {
  Compiled c = compiled("/cite/ibid.rnl",
                        "#set cite(style: \"turabian-fullnote-8\")\n"
                        "A @a[p. 1]. B @a[p. 1]. C @a[p. 2]. D @b. E @a.\n\n#bibliography(\"refs.bib\", title: none)");
  EXPECT_EQ(c.warnings, "");
  std::string flat;
  for (const TextRun& run : c.runs) flat += run.text + " ";
  EXPECT_NE(flat.find("Alpha Rays"), std::string::npos) << flat;
  // Each cite opens its footnote, so ibid. takes a capital.
  EXPECT_NE(flat.find("2 Ibid. 3 Ibid., p. 2 . 4"), std::string::npos) << flat;
  // After another work, the short form.
  EXPECT_NE(flat.find("5 Doe, “Alpha Rays.”"), std::string::npos) << flat;
}

// Citations in another style than the list's, rendered with it in one run: numbers from the list,
// suffixes and positions across styles.
TEST(CitationsDoc, CitationsInAnotherStyleThanTheList) {
  Compiled numeric = compiled("/cite/mixed.rnl",
                              "«#cite(<s1>, style: \"apa\") and @s2 and #cite(<m>, style: \"apa\")»\n\n"
                              "#bibliography(\"works.bib\", title: none)");
  EXPECT_EQ(numeric.warnings, "");
  EXPECT_EQ(between_marks(numeric), "(Smith, 2020a) and [2] and (Doe, 2021)");
  EXPECT_EQ(numeric.labels, 3u);
  Compiled notes = compiled("/cite/mixed_notes.rnl",
                            "#set cite(style: \"turabian-fullnote-8\")\n"
                            "A @a. B #cite(<b>, style: \"ieee\"). C @a.\n\n#bibliography(\"refs.bib\", title: none)");
  EXPECT_EQ(notes.warnings, "");
  std::string flat;
  for (const TextRun& run : notes.runs) flat += run.text + " ";
  // The numeric citation stays in the text, and the note after it is no ibid.
  EXPECT_NE(flat.find("[2]"), std::string::npos) << flat;
  EXPECT_NE(flat.find("2 Doe, “Alpha Rays.”"), std::string::npos) << flat;
}

TEST(CitationsDoc, SameAuthorAndYearGetSuffixes) {
  Compiled c = compiled("/cite/suffix.rnl", "«@s1 and @s2»\n\n#bibliography(\"works.bib\", style: \"apa\", title: none)");
  EXPECT_EQ(c.warnings, "");
  EXPECT_EQ(between_marks(c), "(Smith, 2020a) and (Smith, 2020b)");
  std::string flat;
  for (const TextRun& run : c.runs) flat += run.text;
  EXPECT_NE(flat.find("Smith, J. (2020a). Alpha Smith"), std::string::npos) << flat;
  EXPECT_NE(flat.find("Smith, J. (2020b). Beta Smith"), std::string::npos) << flat;
}

// Math in a title is typeset in the list; math that does not parse shows as written.
TEST(CitationsDoc, MathInTitles) {
  Compiled c = compiled("/cite/math.rnl", "@m @broken\n\n#bibliography(\"works.bib\", title: none)");
  EXPECT_EQ(c.warnings, "");
  std::string flat;
  for (const TextRun& run : c.runs) flat += run.text + "|";
  EXPECT_EQ(flat.find('$'), std::string::npos) << flat;
  EXPECT_NE(flat.find("Waves of |𝑥|2|"), std::string::npos) << flat;
  EXPECT_NE(flat.find("Broken x^"), std::string::npos) << flat;
}

// Lists and citations that depend on each other's layout settle, or warn, and never loop.
TEST(CitationsDoc, NestedListsAndCitationsSettle) {
  const char* const rows[] = {
      "#footnote[#bibliography(\"refs.bib\")] @a",
      "#bibliography(\"refs.bib\", title: [Works after @b])\n@a",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    static int n = 0;
    Compiled c = compiled("/cite/nested" + std::to_string(n++) + ".rnl", row);
    EXPECT_EQ(c.text.find("error"), std::string::npos) << c.text;
    EXPECT_TRUE(c.warnings.empty() || c.warnings == "citations and bibliographies did not stabilize\n") << c.warnings;
  }
}

TEST(CitationsDoc, AssignmentToBibliographies) {
  struct Row {
    const char* markup;
    const char* expected;  // "error: ..." or a part of the text
  };
  const Row rows[] = {
      {"#cite(<a>)", "error: the document does not contain a bibliography"},
      // Adjacent citations form one group, which the style shows as one citation.
      {"@a @c\n#bibliography(\"refs.bib\")", "[1]|, |[2]|Bibliography"},
      // Before both lists a goes to the following one; after both, to the last, which numbers on.
      {"@a\n#bibliography(\"refs.bib\")\n#bibliography(\"more.bib\")\n@a", "[1]|Bibliography|[1]|J. Doe"},
      {"@a\n#bibliography(\"refs.bib\")\n#bibliography(\"more.bib\")\n@a", "|[2]|“Second Alpha.” 2002.|[2]"},
      {"#cite(<x>)\n#bibliography(\"refs.bib\")", "error: citation key `x` is not present in the bibliography"},
      {"#cite(<zz>)\n#bibliography(\"refs.bib\")\n#bibliography(\"more.bib\")",
       "error: citation key `zz` is not present in any bibliography"},
      {"#bibliography(\"more.bib\", target: <mine>)\n#bibliography(\"refs.bib\")\n#cite(<b>) <mine>",
       "error: key `b` does not exist in the bibliography / the citation was assigned to this bibliography"},
      // The targeted list holds the key, the other one does not.
      {"#bibliography(\"refs.bib\", target: <mine>)\n#bibliography(\"more.bib\")\n#cite(<b>) <other>",
       "error: citation is not covered by any bibliography / a bibliography containing the key `b` exists, but its "
       "`target` excludes this citation"},
      // A target that matches the bibliography itself takes no citation.
      {"#bibliography(\"refs.bib\", target: <self>) <self>\n#cite(<a>)",
       "error: citation is not covered by any bibliography / a bibliography containing the key `a` exists, but its "
       "`target` excludes this citation"},
      // Two targets take the same citation: the earlier list owns it.
      {"#bibliography(\"more.bib\", target: <mine>)\n#bibliography(\"refs.bib\", target: <mine>)\n#cite(<a>) <mine>",
       "Bibliography|[1]|“Second Alpha.” 2002.|Bibliography|[1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markup);
    static int n = 0;
    std::string out = compiled("/cite/assign" + std::to_string(n++) + ".rnl", row.markup).text;
    if (std::string_view(row.expected).starts_with("error: ")) {
      EXPECT_EQ(out, row.expected);
    } else {
      EXPECT_NE(out.find(row.expected), std::string::npos) << out;
    }
  }
}

}  // namespace citations_doc_test

}  // namespace runel::compile_test
