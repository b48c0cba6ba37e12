// Bibliography files as people write them, through the compile loop: BibTeX with comments, a
// crossref cycle and a sort-key command, and YAML entries whose year is written as "date".
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/foundations/bytes.h"

namespace runel::compile_test {

namespace bibliography_files_doc_test {

// Each oddity must leave the entries around it intact: a commented-out entry, a preamble, a
// commented line inside doe, and a loose sentence with an at sign just before roe. The entries p1
// and p2 name each other as crossref parent, which forms the cycle.
const char* const kHandWritten =
    "% Kept by hand; entries below are commented out when withdrawn.\n"
    "@preamble{ \"\\newcommand{\\noopsort}[1]{} \" }\n"
    "% @misc{old, title = {Withdrawn}}\n"
    "@book{knuth, author = {Knuth, Donald}, title = {Sorting}, publisher = {AW},\n"
    "  year = {{\\noopsort{1973b}}1973}}\n"
    "@inproceedings{p1, author = {Alpha, Ann}, title = {Loops}, crossref = {p2}, year = 2001}\n"
    "@inproceedings{p2, author = {Beta, Bob}, title = {Cycles}, crossref = {p1}, year = 2002}\n"
    "@article{doe, author = {Doe, Jane}, title = {Fields}, journal = {J},\n"
    "% note = {not wanted},\n"
    "  year = 2010}\n"
    "Questions to me@example.org.\n"
    "@misc{roe, author = {Roe, Rick}, title = {Plain}, year = 2015}\n";

const char* const kYaml =
    "darwin:\n"
    "  type: book\n"
    "  title: On the Origin of Species\n"
    "  author: Darwin, Charles\n"
    "  date: 1859\n";

struct Compiled {
  std::string text;  // the text runs joined by "|"; "error: " and the first error otherwise
  std::string warnings;
};

// Both bibliography files go beside the document, so a relative name in the markup finds them:
// "/bibfiles/bib.rnl" has its last slash at index 9, and the first 10 characters give
// "/bibfiles/". A path without a slash gives an empty folder, since npos + 1 wraps to 0.
Compiled compiled(std::string_view path, std::string text) {
  auto world = project(path, std::move(text));
  std::string folder(path.substr(0, path.rfind('/') + 1));
  world->add_bytes(folder + "refs.bib", Bytes::from_string(kHandWritten));
  world->add_bytes(folder + "refs.yml", Bytes::from_string(kYaml));
  CompileResult result = compile(*world);
  Compiled out;
  // Gathered before the error check, so a failed compile still reports its warnings.
  for (const CompilerDiagnostic& warning : result.warnings) out.warnings += warning.message.str() + "\n";
  if (result.output.is_err()) {
    out.text = "error: " + result.output.error()[0].message.str();
    return out;
  }
  for (const TextRun& run : runs_of(result.output.value())) out.text += (out.text.empty() ? "" : "|") + run.text;
  return out;
}

TEST(BibliographyFilesDoc, HandWrittenBibTeXLoadsWhole) {
  Compiled c = compiled("/bibfiles/bib.rnl",
                        "@knuth @p1 @p2 @doe @roe\n\n#bibliography(\"refs.bib\", style: \"apa\", title: none)");
  // An exact match: the cycle is reported once rather than once per entry, and nothing else in the
  // file may warn.
  EXPECT_EQ(c.warnings, "crossref cycle between 'p1', 'p2': they inherit nothing from each other\n");
  // Stops here on failure, because the checks for absent text below would also pass on an error
  // message.
  ASSERT_FALSE(c.text.starts_with("error")) << c.text;
  EXPECT_NE(c.text.find("Knuth, 1973"), std::string::npos) << c.text;
  // The argument of the sort-key command must vanish, leaving 1973 from "{\noopsort{1973b}}1973".
  EXPECT_EQ(c.text.find("1973b"), std::string::npos) << c.text;
  for (const char* title : {"Sorting", "Loops", "Cycles", "Fields", "Plain"})
    EXPECT_NE(c.text.find(title), std::string::npos) << title << " in " << c.text;
  EXPECT_EQ(c.text.find("not wanted"), std::string::npos) << c.text;
}

TEST(BibliographyFilesDoc, YamlDateIsTheYear) {
  Compiled c = compiled("/bibfiles/yml.rnl", "See @darwin.\n\n#bibliography(\"refs.yml\", style: \"apa\")");
  EXPECT_EQ(c.warnings, "");
  // The bars are run boundaries: each parenthesis is a run of its own, while author and year share
  // one.
  EXPECT_NE(c.text.find("(|Darwin, 1859|)"), std::string::npos) << c.text;
}

}  // namespace bibliography_files_doc_test

}  // namespace runel::compile_test
