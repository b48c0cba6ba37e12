// Figures and outlines through the compile loop: kinds, counters and captions once the numbers have
// settled, the figure rule's placement, and outline lines with their prefixes, fills and pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/compiler/compile_pdf.h"

namespace runel::compile_test {

namespace figures_outline_test {

// The text runs of every page joined by "|", then the warnings. The dots of an outline's fill
// become one "…".
std::string shown(std::string_view path, std::string text) {
  auto world = project(path, std::move(text));
  CompileResult result = compile(*world);
  if (result.output.is_err()) {
    const CompilerDiagnostic& error = result.output.error()[0];
    std::string out = "error: " + error.message.str();
    for (const Hint& hint : error.hints) out += " / " + hint.text.str();
    return out;
  }
  std::string out;
  bool dots = false;
  for (const TextRun& run : runs_of(result.output.value())) {
    if (run.text == "." && dots) continue;
    dots = run.text == ".";
    if (!out.empty()) out += '|';
    out += dots ? "\u2026" : run.text;
  }
  for (const CompilerDiagnostic& warning : result.warnings) out += " warning: " + warning.message.str();
  return out;
}

// The x position of the first run whose text is `text`, in points from the page's left edge.
double x_of(std::string_view path, std::string text, std::string_view run_text) {
  auto world = project(path, std::move(text));
  CompileResult result = compile(*world);
  if (result.output.is_err()) return -1;
  for (const TextRun& run : runs_of(result.output.value()))
    if (run.text == run_text) return run.x;
  return -2;
}

struct Row {
  const char* markup;
  const char* expected;
};

void expect_shown(std::string_view prefix, const std::vector<Row>& rows) {
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markup);
    EXPECT_EQ(shown(std::string(prefix) + std::to_string(index++) + ".rnl", row.markup), row.expected);
  }
}

const char* const kRect = "rect(width: 10pt, height: 5pt)";

std::string with_rect(std::string markup) {
  for (size_t at = markup.find("RECT"); at != std::string::npos; at = markup.find("RECT")) markup.replace(at, 4, kRect);
  return markup;
}

// The output of a command run on the file (written to a temporary path, followed by `after`), and
// its exit status.
std::pair<std::string, int> run_on(const std::vector<uint8_t>& pdf, const std::string& command,
                                   const std::string& after = "") {
  std::string path =
      (std::filesystem::temp_directory_path() / ("runel-figures-outline-" + std::to_string(::getpid()) + ".pdf"))
          .string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  std::string out;
  FILE* pipe = popen((command + " " + path + after + " 2>&1").c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  int status = pclose(pipe);
  std::filesystem::remove(path);
  return {out, status};
}

}  // namespace figures_outline_test

// The whole road: an outline of numbered headings, captioned figures of two kinds, a reference and
// a list of figures, compiled and exported as the command line does.
TEST(FiguresOutline, ADocumentWithOutlineAndFiguresExportsTagged) {
  using ::testing::ContainsRegex;
  using ::testing::HasSubstr;
  auto world = project("/road/figures-outline.rnl",
                       "#set heading(numbering: \"1.1\")\n#outline()\n= Intro\n== Scope\n= Method\n"
                       "#figure(rect(width: 20pt, height: 10pt), caption: [Box]) <fig>\n"
                       "#figure([x], kind: table, caption: [T])\nSee @fig.\n#outline(target: figure)\n");
  PdfCompile run = compile_pdf(*world);
  ASSERT_TRUE(run.compile.output.is_ok());
  EXPECT_TRUE(run.compile.warnings.empty()) << run.compile.warnings[0].message.str();
  ASSERT_TRUE(run.pdf && run.pdf->is_ok());
  const std::vector<uint8_t>& pdf = run.pdf->value();
  EXPECT_EQ(figures_outline_test::run_on(pdf, "qpdf --check").second, 0);
  std::string text = figures_outline_test::run_on(pdf, "pdftotext -layout", " -").first;
  EXPECT_THAT(text, HasSubstr("Contents"));
  // The number, the body, the dots and (set apart by the word joiner) the page.
  EXPECT_THAT(text, ContainsRegex("1\\.1 +Scope( \\.)+[^0-9]+1"));
  EXPECT_THAT(text, HasSubstr("Figure 1: Box"));
  EXPECT_THAT(text, HasSubstr("Table 1: T"));
  EXPECT_THAT(text, HasSubstr("See Figure 1."));
  // A line's link reads prefix, quoted body, the word for page and the number: 1.1 “Scope” page 1.
  std::string plain = figures_outline_test::run_on(pdf, "qpdf --qdf --object-streams=disable", " -").first;
  EXPECT_THAT(plain,
              HasSubstr("/Contents <feff0031002e00310020201c00530063006f00700065201d0020007000610067006500200031>"));
  std::string tags = figures_outline_test::run_on(pdf, "pdfinfo -struct-text").first;
  // Level 2 in a TOC of its own inside the outline's, each line a reference to a link.
  EXPECT_THAT(tags, ContainsRegex("TOC\n +TOCI\n +Reference[^\n]*\n( +[^\n]*\n)+ +TOC\n +TOCI"));
  EXPECT_THAT(tags, ContainsRegex("Div\n +Caption"));
  EXPECT_THAT(tags, HasSubstr("Link"));
}

TEST(FiguresOutline, FiguresCountPerKindAndCaptionTheirNumbers) {
  using figures_outline_test::with_rect;
  std::vector<std::string> markup = {
      // Shapes count as images; a table is found inside a block and counts on its own.
      with_rect("#figure(RECT, caption: [A])\n#figure(RECT, caption: [B])\n"
                "#figure(block(table([x])), caption: [T])"),
      "#figure(raw(\"x\", block: true), caption: [R])",
      // A name has no word of its own: without a number it needs none.
      "#figure([x], kind: \"atom\", caption: [C])",
      "#figure([x], kind: \"atom\", numbering: none, caption: [C])",
      "#figure([x], kind: \"atom\", supplement: [Atom], caption: [C])",
      with_rect("#figure(RECT, supplement: none, caption: [C])"),
      // The function sees the table, not the block around it.
      "#figure(block(table([x])), supplement: it => if it.func() == table [Tab] else [No], caption: [C])",
      with_rect("#set text(lang: \"fr\")\n#figure(RECT, caption: [C])"),
      with_rect("#set text(lang: \"zh\")\n#figure(RECT, caption: [C])"),
      with_rect("#set text(lang: \"de\")\n#figure(RECT, caption: [C])"),
      with_rect("#set text(lang: \"es\")\n#figure(RECT, caption: [C])"),
      "#set text(lang: \"ru\")\n#figure(table([x]), caption: [C])",
      // Japanese has no word of its own for a listing.
      "#set text(lang: \"ja\")\n#figure(raw(\"x\", block: true), caption: [C])",
      with_rect("#set text(lang: \"fr\")\n#figure(RECT, caption: figure.caption(separator: [ -- ])[C])"),
      with_rect("#set figure.caption(separator: [ | ])\n#figure(RECT, caption: [C])"),
      // References read the figure's supplement and number.
      with_rect("#figure(RECT, caption: [A])\n#figure(RECT, caption: [B]) <b>\n@b"),
  };
  std::vector<figures_outline_test::Row> rows = {
      {markup[0].c_str(), "Figure\u00a01: A|Figure\u00a02: B|x|Table\u00a01: T"},
      {markup[1].c_str(), "x|Listing\u00a01: R"},
      {markup[2].c_str(), "error: please specify the figure's supplement"},
      {markup[3].c_str(), "x|C"},
      {markup[4].c_str(), "x|Atom\u00a01: C"},
      {markup[5].c_str(), "C"},
      {markup[6].c_str(), "x|Tab\u00a01: C"},
      {markup[7].c_str(), "Fig.\u00a01.\u00a0\u2013 C"},
      {markup[8].c_str(), "图\u00a01\u2003|C"},
      {markup[9].c_str(), "Abbildung\u00a01: C"},
      {markup[10].c_str(), "Figura\u00a01: C"},
      {markup[11].c_str(), "x|Таблица\u00a01. |C"},
      {markup[12].c_str(), "x|Listing\u00a01: C"},
      {markup[13].c_str(), "Fig.\u00a01 \u2013 C"},
      {markup[14].c_str(), "Figure\u00a01 | C"},
      {markup[15].c_str(), "Figure\u00a01: A|Figure\u00a02: B|Figure\u00a02"},
  };
  figures_outline_test::expect_shown("/figures/captions", rows);
}

TEST(FiguresOutline, TheFigureRuleStacksAndPlaces) {
  using figures_outline_test::with_rect;
  std::vector<std::string> markup = {
      "#figure([Body], caption: figure.caption(position: top)[C])",
      "#set figure(caption: [Set])\n#figure([Body], caption: none)",
      "#set page(height: 200pt)\nBefore\n#figure([Float], placement: bottom)\nAfter",
      "#set page(height: 200pt)\nBefore\n#figure([Float], placement: top)\nAfter",
      "#set page(height: 200pt)\nBefore\n#figure([Float], placement: auto)\nAfter",
      "#figure([x], scope: \"parent\")",
      "#figure([x], scope: \"parent\", placement: auto)",
  };
  std::vector<figures_outline_test::Row> rows = {
      {markup[0].c_str(), "Figure\u00a01: C|Body"},
      {markup[1].c_str(), "Body"},
      // A floating figure leaves the flow: it comes after the text that follows it.
      {markup[2].c_str(), "Before|After|Float"},
      {markup[3].c_str(), "Float|Before|After"},
      // Automatic placement picks the nearer end: the figure stands near the top.
      {markup[4].c_str(), "Float|Before|After"},
      {markup[5].c_str(),
       "error: parent-scoped placement is only available for floating figures / you can enable floating placement "
       "with `figure(placement: auto, ..)`"},
      {markup[6].c_str(), "x"},
  };
  figures_outline_test::expect_shown("/figures/rule", rows);
}

TEST(FiguresOutline, OutlinesListWhatTheirTargetFinds) {
  const std::string headings = "#set heading(numbering: \"1.1\")\n= A\n== B\n=== C\n";
  std::vector<std::string> markup = {
      "#outline()\n" + headings,
      "#outline(depth: 2)\n" + headings,
      "#outline(title: none)\n= A",
      "#set text(lang: \"de\")\n#outline()\n= A",
      "#set text(lang: \"ja\")\n#outline()\n= A",
      "#set text(lang: \"ru\")\n#outline()\n= A",
      "#outline(target: footnote)\nA#footnote[N]",
      // Figures are listed at level 1 whatever their kind; one without caption and number is not.
      "#outline(title: none, target: figure)\n#figure([x], caption: [Cap])\n#figure([y], numbering: none)",
      "#outline(title: none, target: figure.where(kind: table))\n#figure([x], caption: [I])\n"
      "#figure(table([t]), caption: [T])",
      "#set outline.entry(fill: none)\n#outline(title: none)\n= A",
  };
  std::vector<figures_outline_test::Row> rows = {
      {markup[0].c_str(),
       "Contents|1|A |\u2026| \u20601|1.1|B |\u2026| \u20601|1.1.1|C |\u2026| \u20601|1|A|1.1|B|1.1.1|C"},
      {markup[1].c_str(), "Contents|1|A |\u2026| \u20601|1.1|B |\u2026| \u20601|1|A|1.1|B|1.1.1|C"},
      {markup[2].c_str(), "A |\u2026| \u20601|A"},
      {markup[3].c_str(), "Inhaltsverzeichnis|A |\u2026| \u20601|A"},
      {markup[4].c_str(), "目次|A |\u2026| \u20601|A"},
      {markup[5].c_str(), "Содержание|A |\u2026| \u20601|A"},
      {markup[6].c_str(), "error: cannot outline footnote"},
      {markup[7].c_str(), "Figure\u00a01|Cap |\u2026| \u20601|x|Figure\u00a01: Cap|y"},
      {markup[8].c_str(),
       "Table\u00a01|T |\u2026| \u20601|x|Figure\u00a01: I|t|Table\u00a01: T"},
      {markup[9].c_str(), "A|\u20601|A"},
  };
  figures_outline_test::expect_shown("/outline/lists", rows);
}

// Inputs that could cost what their numbers say: each ends quickly.
TEST(FiguresOutline, OutlinesOfExtremeDocuments) {
  figures_outline_test::expect_shown(
      "/outline/extreme", {
                              // Taken literally, the level indents the entry far off the page, leaving the fill no
                              // room; the table of widths stays sparse and the indent is summed in closed form.
                              {"#outline(title: none)\n#heading(level: 1000000000)[Deep]", "Deep | \u20601|Deep"},
                              {"= A #outline()",
                               "error: maximum show rule depth exceeded / maybe a show rule matches its own output / "
                               "maybe there are too deeply nested elements"},
                          });
}

TEST(FiguresOutline, EntryMethodsAndTheirErrors) {
  figures_outline_test::expect_shown(
      "/outline/methods",
      {
          {"#show heading: it => context outline.entry(1, it).indented(none, [x])\n= H",
           "error: must be called within the context of an outline"},
          {"#outline.entry(1, heading[H])",
           "error: heading must have a location / try using a show rule to customize the outline.entry instead"},
          {"#outline.entry.body([x])", "error: expected outline entry"},
          {"#outline.entry(1, [x])", "error: cannot outline text"},
          // A user's rule composes the line from the methods.
          {"#show outline.entry: it => [#it.body() on #it.page()]\n#outline(title: none)\n= A", "A on 1|A"},
          {"#show outline.entry: it => [#it.prefix() / #it.body()]\n#outline(title: none)\n#set heading(numbering: "
           "\"1.\")\n= A",
           "1. / A|1.|A"},
      });
}

// Where bodies and prefixes start, from the page's left edge (margins of 10pt; 1.2em of 11pt text
// is 13.2pt).
TEST(FiguresOutline, EntriesAreIndentedByLevel) {
  const std::string page = "#set page(width: 300pt, height: 300pt, margin: 10pt)\n";
  struct Case {
    std::string markup;
    const char* run;
    double x;
  };
  std::vector<Case> cases = {
      // Without prefixes a level-3 entry sits two fallback widths in.
      {page + "#outline(title: none)\n= A\n== B\n=== C\n", "C ", 10 + 2 * 13.2},
      {page + "#outline(title: none, indent: 2em)\n= A\n== B\n=== C\n", "C ", 10 + 44},
      // The function is called with 0 for level 1.
      {page + "#outline(title: none, indent: n => (n + 1) * 7pt)\n= A\n", "A ", 17},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_NEAR(figures_outline_test::x_of("/outline/indent" + std::to_string(index++) + ".rnl", c.markup, c.run), c.x,
                0.01);
  }
  // Numbered: once converged, the level-2 prefix starts where the level-1 body does.
  std::string numbered = page + "#set heading(numbering: \"1.1\")\n#outline(title: none)\n= A\n== B\n";
  double body = figures_outline_test::x_of("/outline/aligned-a.rnl", numbered, "A ");
  double prefix = figures_outline_test::x_of("/outline/aligned-b.rnl", numbered, "1.1");
  EXPECT_GT(body, 10.0);
  EXPECT_NEAR(prefix, body, 0.01);
  // A level no heading has takes the fallback width: level 3 under level 1 starts 1.2em past the
  // level-1 body.
  std::string gap = page + "#set heading(numbering: \"1.1\")\n#outline(title: none)\n= A\n=== C\n";
  double gap_body = figures_outline_test::x_of("/outline/gap-a.rnl", gap, "A ");
  EXPECT_NEAR(figures_outline_test::x_of("/outline/gap-c.rnl", gap, "1.0.1"), gap_body + 13.2, 0.01);
}

TEST(FiguresOutline, RightToLeftBodiesAreIsolated) {
  figures_outline_test::expect_shown(
      "/outline/rtl", {
                          {"#set text(dir: rtl)\n#outline(title: none)\n= A", "\u202bA|\u202c |\u2026| |\u20601|A"},
                      });
}

}  // namespace runel::compile_test
