// `runel compile` as a user runs it: the program started on files in a fresh folder, its exit
// status, its standard error and the file it leaves, read back with the PDF tools.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "package_fixtures.h"
#include "patterns.h"

namespace {

namespace fs = std::filesystem;
using runel_test::found;
using runel_test::matches;
using runel_test::whole;

const std::string kTiming = "⏱CORE compile  layout=[0-9]+\\.[0-9]ms  pdfEmit=[0-9]+\\.[0-9]ms  pages=";

std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Standard error is exactly `errors`, then the timing line.
void expect_errors(const Outcome& run, const std::string& errors, size_t pages) {
  EXPECT_EQ(run.err.substr(0, errors.size()), errors) << run.err;
  EXPECT_TRUE(whole(run.err.substr(std::min(errors.size(), run.err.size())), kTiming + std::to_string(pages) + "\n"))
      << run.err;
}

// The dictionary of the embedded file stream of MIME type `subtype` (as "/type/subtype") in the
// output of `qpdf --json`, whose keys come in order: from "dict" to its "/Type".
std::string embedded_file_dict(const std::string& json, const std::string& subtype) {
  size_t at = json.find("\"/Subtype\": \"" + subtype + "\"");
  if (at == std::string::npos) return "";
  size_t start = json.rfind("\"dict\": {", at), end = json.find("\"/Type\": \"/EmbeddedFile\"", at);
  if (start == std::string::npos || end == std::string::npos) return "";
  return json.substr(start, end - start);
}

// `pdfinfo -struct-text` below the one Document element, indented as if it were the root; the
// whole text when the tree has another shape.
std::string below_document(const std::string& tree) {
  if (tree.rfind("Document\n", 0) != 0) return tree;
  std::string out;
  size_t at = 9;
  while (at < tree.size()) {
    size_t end = tree.find('\n', at);
    if (end == std::string::npos) end = tree.size() - 1;
    std::string line = tree.substr(at, end + 1 - at);
    out += line.rfind("  ", 0) == 0 ? line.substr(2) : line;
    at = end + 1;
  }
  return out;
}

// A word of `pdftotext -bbox`, in points from the page's top left.
struct Word {
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

std::vector<Word> words_of(const std::string& bbox_html) {
  std::vector<Word> words;
  for (const auto& m : matches(bbox_html, "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                          "yMax=\"([0-9.]+)\">([^<]*)</word>"))
    words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  return words;
}

class RunelCompile : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("runel-compile-" + std::to_string(::getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Runs the shell command line, standard output and error captured apart.
  Outcome shell(const std::string& line) {
    fs::path out = m_dir / ".stdout", err = m_dir / ".stderr";
    int raw = std::system((line + " >" + quote(out) + " 2>" + quote(err)).c_str());
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(out), read(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
  }
  Outcome runel(const std::vector<std::string>& args) {
    std::string line = quote(RUNEL_TOOL);
    for (const std::string& arg : args) line += " " + quote(arg);
    return shell(line);
  }
  Outcome compile(std::vector<std::string> args) {
    args.insert(args.begin(), "compile");
    return runel(args);
  }
  Outcome tool(const std::string& command, const fs::path& pdf) { return shell(command + " " + quote(pdf)); }

  // Compiles the folder's main.rnl, which must succeed with nothing but its timing line and write a
  // PDF that qpdf accepts; returns the PDF's path.
  fs::path compile_main_cleanly() {
    Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
    EXPECT_EQ(run.status, 0);
    expect_errors(run, "", 1);
    fs::path out = m_dir / "main.pdf";
    EXPECT_EQ(tool("qpdf --check", out).status, 0);
    return out;
  }

  // The files of the folder, without the test's own.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_dir;
};

TEST_F(RunelCompile, ReportExampleWritesTaggedPdfWithOneTimingLine) {
  fs::path out = m_dir / "out.pdf";
  Outcome run = compile({RUNEL_EXAMPLES "/report/main.rnl", out.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(whole(run.err, kTiming + "1\n")) << run.err;

  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string info = tool("pdfinfo", out).out;
  EXPECT_TRUE(found(info, "Pages: +1\n")) << info;
  EXPECT_TRUE(found(info, "Tagged: +yes\n")) << info;
  EXPECT_TRUE(found(info, "PDF version: +1.7\n")) << info;
  std::string fonts = tool("pdffonts", out).out;
  EXPECT_TRUE(found(fonts, "\\+LibertinusSerif-Regular .*Identity-H +yes yes yes")) << fonts;
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t heading = text.find("Heading"), first = text.find("First paragraph."), second = text.find("Second paragraph.");
  EXPECT_TRUE(heading < first && first < second && second != std::string::npos) << text;
}

// Nested bullet lists, enumerations and a term list: markers and numbers in reading order, and
// tagged as lists whose items hold a label and a body.
TEST_F(RunelCompile, ListsShowTheirMarkersAndAreTaggedAsLists) {
  write(m_dir / "main.rnl",
        "- one\n  - two\n    - three\n      - four\n\n+ first\n+ second\n\n#enum(reversed: true)[x][y][z]\n\n"
        "/ Term: The description.\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  fs::path pdf = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", pdf).status, 0);

  std::string text = shell("pdftotext " + quote(pdf) + " -").out;
  size_t at = 0;
  for (const char* part : {"• one", "‣ two", "– three", "• four", "1. first", "2. second", "3. x", "2. y", "1. z",
                           "Term", "The description."}) {
    size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << part << " in\n" << text;
    if (found != std::string::npos) at = found;
  }

  std::string tree = below_document(tool("pdfinfo -struct-text", pdf).out);
  // The second list's item follows the first item's LI as a list of its own, after its body.
  const std::string nested("L \\(block\\):\n.*\n  LI \\(block\\)\n    Lbl \\(block\\)\n      \"•\"\n    LBody "
                           "\\(block\\)\n(      .*\n)+  L \\(block\\):");
  EXPECT_TRUE(found(tree, nested)) << tree;
  EXPECT_NE(tree.find("LI (block)\n    Lbl (block)\n      \"3.\"\n    LBody (block)\n      \"x\""), std::string::npos) << tree;
}

// A long table breaks across the page, its spanning cell laid out once over both pages.
TEST_F(RunelCompile, ALongTableBreaksAcrossPages) {
  write(m_dir / "main.rnl",
        "#let cells = ()\n"
        "#for i in range(60) {\n"
        "  if i == 39 { cells.push(table.cell(rowspan: 3)[Spanning]) } else if i < 39 or i > 41 { cells.push([a#i.]) }\n"
        "  cells.push([b#i.])\n"
        "}\n"
        "#table(columns: 2, ..cells)\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 2);
  fs::path pdf = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", pdf).status, 0);
  std::string info = tool("pdfinfo", pdf).out;
  EXPECT_TRUE(found(info, "Pages: +2\n")) << info;

  std::string text = shell("pdftotext " + quote(pdf) + " -").out;
  size_t at = 0;
  for (int i = 0; i < 60; i++) {
    for (const char* column : {"a", "b"}) {
      if (std::string(column) == "a" && i >= 39 && i <= 41) continue;
      std::string cell = column + std::to_string(i) + ".";
      size_t found = text.find(cell, at);
      EXPECT_NE(found, std::string::npos) << cell << " in\n" << text;
      if (found != std::string::npos) at = found;
    }
  }
  size_t spanning = text.find("Spanning");
  EXPECT_NE(spanning, std::string::npos) << text;
  EXPECT_EQ(text.find("Spanning", spanning + 1), std::string::npos) << text;
  EXPECT_LT(text.find("b38."), spanning);
}

// A table's two header rows head both pages and its footer ends both; without repeating, the
// second page starts with body rows.
TEST_F(RunelCompile, TableHeadersAndFootersRepeatOnEveryPage) {
  for (bool repeat : {true, false}) {
    SCOPED_TRACE(repeat);
    std::string flag = repeat ? "true" : "false";
    write(m_dir / "main.rnl",
          "#table(columns: 2,\n"
          "  table.header(repeat: " + flag + ", [Head1], [Top1], [Head2], [Top2]),\n"
          "  ..range(60).map(i => ([a#i.], [b#i.])).flatten(),\n"
          "  table.footer(repeat: " + flag + ", [Foot], [End]),\n"
          ")\n");
    Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
    EXPECT_EQ(run.status, 0);
    expect_errors(run, "", 2);
    fs::path pdf = m_dir / "main.pdf";
    EXPECT_EQ(tool("qpdf --check", pdf).status, 0);
    std::string info = tool("pdfinfo", pdf).out;
    EXPECT_TRUE(found(info, "Pages: +2\n")) << info;
    EXPECT_EQ(shell("mutool draw -o " + quote((m_dir / "page%d.png").string()) + " " + quote(pdf)).status, 0);
    EXPECT_TRUE(fs::exists(m_dir / "page1.png") && fs::exists(m_dir / "page2.png"));

    std::string second = shell("pdftotext -f 2 -l 2 " + quote(pdf) + " -").out;
    size_t head = second.find("Head1"), body = second.find("a5"), foot = second.find("Foot");
    if (repeat) {
      EXPECT_NE(head, std::string::npos) << second;
      EXPECT_LT(head, second.find("Head2")) << second;
      EXPECT_LT(second.find("Head2"), body) << second;
      EXPECT_NE(foot, std::string::npos) << second;
      EXPECT_GT(foot, second.find("b59.")) << second;
      std::string first = shell("pdftotext -f 1 -l 1 " + quote(pdf) + " -").out;
      EXPECT_NE(first.find("Foot"), std::string::npos) << first;
    } else {
      EXPECT_EQ(head, std::string::npos) << second;
      EXPECT_EQ(second.find_first_not_of(" \n\f"), second.find("a")) << second;
    }
  }
}

// A table with a header row over two pages is tagged as a PDF table: the header cells are TH with
// their IDs, the data cells name them, and page 2's repeated header stays out of the tree.
TEST_F(RunelCompile, TablesAreTaggedAsPdfTables) {
  write(m_dir / "main.rnl",
        "#table(columns: 2, table.header([Name], [Value]), ..range(60).map(i => ([n#i.], [v#i.])).flatten())\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  fs::path pdf = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", pdf).status, 0);
  EXPECT_TRUE(found(tool("pdfinfo", pdf).out, "Pages: +2\n"));

  std::string tree = below_document(tool("pdfinfo -struct-text", pdf).out);
  const char* head =
      "Table (block):\n   /BorderThickness [1 1 1 1]\n   /BorderColor [[0 0 0] [0 0 0] [0 0 0] [0 0 0]]\n"
      "  THead\n    TR\n      TH <1x0y0>:\n         /BorderStyle [/Solid /Solid /Solid /Solid]\n"
      "         /Scope /Column\n         /Headers []\n        \"Name\"\n      TH <1x1y0>:\n"
      "         /BorderStyle [/Solid /Solid /Solid /Solid]\n         /Scope /Column\n         /Headers []\n"
      "        \"Value\"\n  TBody\n    TR\n      TD:\n";
  EXPECT_EQ(tree.find(head), 0u) << tree;
  // The header's texts once: page 2's copy is an artifact.
  EXPECT_EQ(tree.find("\"Name\"", tree.find("\"Name\"") + 1), std::string::npos) << tree;
  std::string attrs = tool("pdfinfo -struct", pdf).out;
  EXPECT_NE(attrs.find("/Scope /Column"), std::string::npos) << attrs;
  EXPECT_NE(attrs.find("/Headers [(1x1y0)]"), std::string::npos) << attrs;
  std::string json = tool("qpdf --json", pdf).out;
  EXPECT_NE(json.find("\"/ID\": \"u:1x0y0\""), std::string::npos);
  EXPECT_NE(json.find("\"/IDTree\""), std::string::npos);
  EXPECT_NE(shell("pdftotext -f 2 -l 2 " + quote(pdf) + " -").out.find("Name"), std::string::npos);

  std::string first = read(pdf);
  ASSERT_EQ(compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"}).status, 0);
  EXPECT_EQ(read(pdf), first);
}

// Elements whose tags overlap are split one part per paragraph, a float is read at its element,
// and every tree hangs below one Document element that poppler reads without a warning.
TEST_F(RunelCompile, TaggedStructureFollowsTheReadingOrder) {
  struct Case {
    const char* source;
    const char* tree;
    std::vector<const char*> drawn;
  };
  const Case cases[] = {
      {"#emph[c #strong[d #parbreak() e] f]\n",
       "P (block)\n  Span (inline)\n    \"c \"\n  Span (inline)\n    Span (inline)\n      \"d\"\n"
       "P (block)\n  Span (inline)\n    Span (inline)\n      \"e\"\n  Span (inline)\n    \" f\"\n",
       {"cd", "ef"}},
      {"#set page(columns: 2)\nText #strong[x #colbreak() y] z\n",
       "P (block)\n  \"Text \"\n  Span (inline)\n    \"x\"\nP (block)\n  Span (inline)\n    \"y\"\n  \" z\"\n",
       {"Text x", "yz"}},
      {"First paragraph.\n\n#place(bottom, float: true)[Floating text.]\n\nSecond paragraph.\n",
       "P (block)\n  \"First paragraph.\"\nSpan (inline):\n   /Placement /Block\n  \"Floating text.\"\n"
       "P (block)\n  \"Second paragraph.\"\n",
       {"First paragraph.", "Second paragraph.", "Floating text."}},
      {"= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n",
       "H1 \"Heading\" (block)\n  \"Heading\"\nP (block)\n  \"First paragraph.\"\nP (block)\n  \"Second paragraph.\"\n",
       {"Heading", "First paragraph.", "Second paragraph."}},
  };
  for (const Case& c : cases) {
    write(m_dir / "main.rnl", c.source);
    Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
    EXPECT_EQ(run.status, 0) << c.source;
    expect_errors(run, "", 1);
    fs::path pdf = m_dir / "main.pdf";
    std::string first = read(pdf);
    EXPECT_EQ(tool("qpdf --check", pdf).status, 0) << c.source;
    Outcome tree = tool("pdfinfo -struct-text", pdf);
    EXPECT_EQ(tree.err, "") << c.source;
    EXPECT_EQ(tree.out.rfind("Document\n", 0), 0u) << tree.out;
    EXPECT_EQ(below_document(tree.out), c.tree) << tree.out;
    std::string text = shell("pdftotext " + quote(pdf) + " -").out;
    size_t at = 0;
    for (const char* part : c.drawn) {
      size_t found = text.find(part, at);
      EXPECT_NE(found, std::string::npos) << part << " in\n" << text;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"}).status, 0);
    EXPECT_EQ(read(pdf), first) << c.source;
  }
}

// The math module at work in a document: an equation set rule and the representation of an
// equation calling a delimiter function, shown as text.
TEST_F(RunelCompile, MathFunctionsEvaluateInADocument) {
  write(m_dir / "main.rnl", "#set math.equation(numbering: \"(1)\")\n#repr($abs(x) + alpha$)\n");
  fs::path pdf = compile_main_cleanly();
  std::string text = shell("pdftotext " + quote(pdf) + " -").out;
  EXPECT_NE(text.find("lr(body: sequence([|], [x], [|]))"), std::string::npos) << text;
  EXPECT_NE(text.find("[α]"), std::string::npos) << text;
}

// A shown equation reads its show-set in context: a block one is centred and unbreakable, an
// inline one keeps the outer alignment; both get the math font's weight and family.
TEST_F(RunelCompile, ShownEquationsSeeTheirShowSet) {
  write(m_dir / "main.rnl",
        "#set align(right)\n"
        "#show math.equation: it => context [#repr(align.alignment) #repr(block.breakable) #repr(text.weight) "
        "#repr(text.font)]\n"
        "$ x $\n\n$y$\n");
  fs::path pdf = compile_main_cleanly();
  std::string text = shell("pdftotext " + quote(pdf) + " -").out;
  EXPECT_NE(text.find("center + top false 450 \"new computer modern math\"\nright + top true 450 \"new computer "
                      "modern math\""),
            std::string::npos)
      << text;
}

// Equations are Formula elements with their alternative text, placed as blocks only when
// displayed; under PDF/UA-1 one on a single page carries its box, one over two pages none.
TEST_F(RunelCompile, EquationsAreTaggedAsFormulas) {
  write(m_dir / "main.rnl", "Inline $x^2$ here.\n\n#math.equation(block: true, alt: \"area\", $ pi r^2 $)\n");
  fs::path pdf = compile_main_cleanly();
  EXPECT_EQ(below_document(tool("pdfinfo -struct", pdf).out), "P (block)\n  Formula\nFormula:\n   /Placement /Block\n");
  std::string json = tool("qpdf --json", pdf).out;
  EXPECT_NE(json.find("\"/Alt\": \"u:area\""), std::string::npos);

  const std::string head = "#set document(title: [Sums])\n#set text(lang: \"en\")\n"
                           "#show math.equation: set block(breakable: true)\n";
  std::string rows;
  for (int i = 0; i < 60; i++) rows += "a_" + std::to_string(i) + " \\ ";
  write(m_dir / "main.rnl", head + "#math.equation(block: true, alt: \"one\", $ x + y $)\n\n"
                            "#math.equation(block: true, alt: \"long\", $ " + rows + " $)\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts", "--pdf-standard", "ua-1"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 2);
  EXPECT_EQ(tool("qpdf --check", pdf).status, 0);
  std::string tree = below_document(tool("pdfinfo -struct", pdf).out);
  EXPECT_TRUE(whole(tree, "Formula:\n   /Placement /Block\n   /BBox \\[[0-9. ]+\\]\n"
                          "Formula:\n   /Placement /Block\n"))
      << tree;
  json = tool("qpdf --json", pdf).out;
  EXPECT_NE(json.find("\"/Alt\": \"u:one\""), std::string::npos);
  EXPECT_NE(json.find("\"/Alt\": \"u:long\""), std::string::npos);
}

TEST_F(RunelCompile, FailedCompileKeepsTheOldFile) {
  write(m_dir / "main.rnl", "#assert.eq(1, 2)\n");
  write(m_dir / "main.pdf", "the old file");
  Outcome run = compile({(m_dir / "main.rnl").string()});
  EXPECT_EQ(run.status, 1);
  expect_errors(run, (m_dir / "main.rnl").string() +
                         ":1:2: error: equality assertion failed: value 1 was not equal to 2\n", 0);
  EXPECT_EQ(read(m_dir / "main.pdf"), "the old file");
  EXPECT_EQ(files(), (std::vector<std::string>{"main.pdf", "main.rnl"}));
}

// The file is written as the export makes it: a write that fails on the way is reported, and the
// old file stays whole with no temporary file left beside it.
TEST_F(RunelCompile, AFailedWriteKeepsTheOldFile) {
  write(m_dir / "main.rnl", "= Title\n\nSome text.\n");
  write(m_dir / "main.pdf", "the old file");
  // Past the limit (a few KB) a write fails with EFBIG; the signal it would raise is ignored.
  Outcome run = shell("(ulimit -f 4; trap '' XFSZ; " + quote(RUNEL_TOOL) + " compile " +
                      quote((m_dir / "main.rnl").string()) + ")");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("error: failed to write PDF file " + (m_dir / "main.pdf").string() + " (file too large)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read(m_dir / "main.pdf"), "the old file");
  EXPECT_EQ(files(), (std::vector<std::string>{"main.pdf", "main.rnl"}));
}

TEST_F(RunelCompile, FilesThatCannotBeCompiled) {
  write(m_dir / "notes.txt", "caf\xe9\n");
  write(m_dir / "notes.rnl", "Notes.\n");
  fs::create_directories(m_dir / "folder.rnl");
  write(m_dir / "main.rnl", "Fine.\n");
  struct Case {
    std::vector<std::string> args;
    std::string errors;  // standard error before the timing line
  };
  const std::string dir = m_dir.string();
  const Case cases[] = {
      {{dir + "/notes.txt"},
       dir + "/notes.txt: error: file is not valid UTF-8\n"
       "  hint: a file with the `.txt` extension is not usually a Runel file\n"
       "  hint: check if you meant to use the `.rnl` extension instead\n"},
      {{dir + "/missing.rnl"}, "error: file not found (searched at " + dir + "/missing.rnl)\n"},
      {{dir + "/folder.rnl"}, dir + "/folder.rnl: error: failed to load file (is a directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Outcome run = compile(c.args);
    EXPECT_EQ(run.status, 1);
    expect_errors(run, c.errors, 0);
  }

  Outcome missing_folder = compile({dir + "/main.rnl", dir + "/none/out.pdf"});
  EXPECT_EQ(missing_folder.status, 1);
  EXPECT_NE(missing_folder.err.find("error: failed to write PDF file " + dir + "/none/out.pdf ("), std::string::npos)
      << missing_folder.err;
  EXPECT_TRUE(found(missing_folder.err, kTiming + "1\n$")) << missing_folder.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"folder.rnl", "main.rnl", "notes.rnl", "notes.txt"}));
}

// Links keep their paragraph in one piece and become annotations of their Link elements.
TEST_F(RunelCompile, LinksAreClickableTaggedText) {
  write(m_dir / "main.rnl",
        "#set page(width: 10cm, height: auto)\n= Intro <intro>\n\n"
        "See #link(\"https://example.com\")[the site], https://runel.app, #link(<intro>)[back] and "
        "#link(\"mailto:a@b.c\").\n\n#set heading(numbering: \"1.\")\n= One\n= Two <two>\n\n"
        "Go #link(<two>)[to two] or follow #link(\"https://example.org\")[a link that is long enough to break "
        "over two lines].\n");
  fs::path out = compile_main_cleanly();
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  EXPECT_NE(text.find("\nSee the site, https://runel.app, back and a@b.c.\n"), std::string::npos) << text;
  EXPECT_NE(tool("pdfinfo -struct-text", out).out.find("Link (inline)"), std::string::npos);

  std::string file = shell("qpdf --qdf --object-streams=disable " + quote(out) + " -").out;
  auto count = [&](const std::string& pattern) { return static_cast<int>(matches(file, pattern).size()); };
  EXPECT_EQ(count("/URI \\(https://example\\.com\\)"), 1);
  EXPECT_EQ(count("/URI \\(https://runel\\.app\\)"), 1);
  EXPECT_EQ(count("/URI \\(mailto:a@b\\.c\\)"), 1);
  // The long link is one annotation per line.
  EXPECT_EQ(count("/URI \\(https://example\\.org\\)"), 2);
  EXPECT_EQ(count("/Dest \\(intro\\)"), 1);
  EXPECT_EQ(count("/Contents \\(Email a@b\\.c\\)"), 1);
  EXPECT_EQ(count("/Contents \\(Section 2\\)"), 1);
  // Seven annotations, each with its key in the parent tree and an /OBJR in its Link.
  EXPECT_EQ(count("/Subtype /Link"), 7);
  EXPECT_EQ(count("/StructParent [0-9]+"), 7);
  EXPECT_EQ(count("/Type /OBJR"), 7);
}

// What is not laid out yet compiles, and says so once per element at its place.
TEST_F(RunelCompile, ElementsNotLaidOutYetWarnAtTheirPlace) {
  write(m_dir / "main.rnl",
        "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$ a $\n\n\n$ x^2 $\n\n#box(width: 2cm, fill: red)[x] and #box[y]\n\n"
        "#pagebreak()\n$ b $\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  const std::string main = (m_dir / "main.rnl").string();
  expect_errors(run,
                main + ":2:1: warning: current font is not designed for math\n  hint: rendering may be poor\n" +
                main + ":5:1: warning: current font is not designed for math\n  hint: rendering may be poor\n" +
                main + ":10:1: warning: current font is not designed for math\n  hint: rendering may be poor\n",
                2);
  EXPECT_EQ(read(m_dir / "main.pdf").substr(0, 5), "%PDF-");
}

// One image file shown on two pages is one image object, at its natural and at a given size.
TEST_F(RunelCompile, AnImageOnTwoPagesIsOneObject) {
  fs::path data = fs::path(RUNEL_TEST_IMAGES) / "wide.png";
  write(m_dir / "wide.png", read(data));
  write(m_dir / "main.rnl", "#image(\"wide.png\")\n#pagebreak()\n#image(\"wide.png\", width: 2cm)\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 2);
  fs::path out = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string list = tool("pdfimages -list", out).out;
  std::vector<std::string> objects;
  for (const auto& row : matches(list, "\\n +([12]) +[01] +image +720 +360 +icc +3 +8 +image +no +([0-9]+) +0 "))
    objects.push_back(row[2]);
  ASSERT_EQ(objects.size(), 2u) << list;
  EXPECT_EQ(objects[0], objects[1]);
}

// A plugin beside the document: its echo shows on the page.
TEST_F(RunelCompile, APluginsOutputShowsOnThePage) {
  write(m_dir / "protocol.wasm", read(fs::path(RUNEL_PLUGIN_FIXTURES) / "protocol.wasm"));
  write(m_dir / "main.rnl", "#let p = plugin(\"protocol.wasm\")\n#str(p.echo(bytes(\"hi\")))\n");
  fs::path pdf = compile_main_cleanly();
  EXPECT_NE(shell("pdftotext " + quote(pdf) + " -").out.find("hi"), std::string::npos);
}

// An SVG logo on two pages: vectors and extractable text in a subset font, drawn once as one form
// that both pages place.
TEST_F(RunelCompile, AnSvgLogoIsOneFormOfVectorsAndText) {
  write(m_dir / "logo.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
        "<rect width=\"100\" height=\"50\" fill=\"red\"/>"
        "<text x=\"10\" y=\"35\" font-family=\"Libertinus Serif\" font-size=\"24\">Logo</text></svg>");
  write(m_dir / "main.rnl", "#image(\"logo.svg\", width: 4cm)\n#pagebreak()\n#image(\"logo.svg\")\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 2);
  fs::path out = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t first = text.find("Logo"), page = text.find('\f'), second = text.find("Logo", first + 1);
  EXPECT_TRUE(first < page && page < second && second != std::string::npos) << text;
  std::string fonts = tool("pdffonts", out).out;
  EXPECT_TRUE(found(fonts, "[A-Z]{6}\\+LibertinusSerif-Regular .* yes yes yes")) << fonts;
  EXPECT_EQ(tool("pdfimages -list", out).out.find(" image "), std::string::npos);
  std::string objects = shell("qpdf --qdf --object-streams=disable " + quote(out) + " -").out;
  size_t forms = 0;
  for (size_t at = objects.find("/Subtype /Form"); at != std::string::npos; at = objects.find("/Subtype /Form", at + 1))
    forms++;
  EXPECT_EQ(forms, 1u);
}

// A page of a PDF written by an earlier compile is drawn as one form, placed twice, whose text
// still extracts.
TEST_F(RunelCompile, APdfPageIsOneFormPlacedTwice) {
  write(m_dir / "three.rnl",
        "#set page(width: 100pt, height: 50pt, margin: 5pt)\nOne\n#pagebreak()\nTwo\n#pagebreak()\nThree\n");
  Outcome pages = compile({(m_dir / "three.rnl").string(), (m_dir / "three.pdf").string(), "--ignore-system-fonts"});
  ASSERT_EQ(pages.status, 0) << pages.err;
  write(m_dir / "main.rnl", "#image(\"three.pdf\", page: 2, width: 5cm)\n#image(\"three.pdf\", page: 2, width: 5cm)\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  fs::path out = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t first = text.find("Two"), second = text.find("Two", first + 1);
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos) << text;
  EXPECT_EQ(text.find("One"), std::string::npos) << text;
  EXPECT_EQ(text.find("Three"), std::string::npos) << text;
  std::string objects = shell("qpdf --qdf --object-streams=disable " + quote(out) + " -").out;
  size_t forms = 0;
  for (size_t at = objects.find("/Subtype /Form"); at != std::string::npos; at = objects.find("/Subtype /Form", at + 1))
    forms++;
  EXPECT_EQ(forms, 1u);
  size_t placed = 0;
  for (size_t at = objects.find("/Pd0 Do"); at != std::string::npos; at = objects.find("/Pd0 Do", at + 1)) placed++;
  EXPECT_EQ(placed, 2u);
}

// SVG art with a gradient, a radial gradient with stop opacity, a pattern, a mask and a blur:
// shadings, a tiling, a soft mask and one image, the gradient red at its left and blue at its right.
TEST_F(RunelCompile, SvgArtPaintsWithShadingsTilingsMasksAndOneImage) {
  write(m_dir / "art.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
        "<linearGradient id=\"lg\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<radialGradient id=\"rg\"><stop stop-color=\"yellow\"/><stop offset=\"1\" stop-color=\"green\" stop-opacity=\"0.5\"/></radialGradient>"
        "<pattern id=\"pt\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\"><rect width=\"5\" height=\"5\"/></pattern>"
        "<mask id=\"mk\"><rect width=\"300\" height=\"200\" fill=\"white\"/></mask>"
        "<filter id=\"blur\"><feGaussianBlur stdDeviation=\"3\"/></filter>"
        "<rect width=\"200\" height=\"50\" fill=\"url(#lg)\"/>"
        "<rect y=\"60\" width=\"100\" height=\"100\" fill=\"url(#rg)\"/>"
        "<rect x=\"120\" y=\"60\" width=\"60\" height=\"60\" fill=\"url(#pt)\"/>"
        "<g mask=\"url(#mk)\"><rect x=\"190\" y=\"90\" width=\"100\" height=\"100\" fill=\"orange\"/></g>"
        "<circle cx=\"250\" cy=\"30\" r=\"15\" fill=\"blue\" filter=\"url(#blur)\"/></svg>");
  write(m_dir / "main.rnl", "#set page(width: auto, height: auto, margin: 0pt)\n#image(\"art.svg\", width: 300pt)\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  fs::path out = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string objects = shell("qpdf --qdf --object-streams=disable " + quote(out) + " -").out;
  for (const char* key : {"/ShadingType 2", "/ShadingType 3", "/PatternType 1", "/SMask"})
    EXPECT_NE(objects.find(key), std::string::npos) << key;
  std::string images = tool("pdfimages -list", out).out;
  EXPECT_NE(images.find(" smask "), std::string::npos) << images;
  // The gradient's ends at 72 dpi, one pixel a unit: the first row of samples as plain numbers.
  std::string ppm = shell("pdftoppm -r 72 -x 0 -y 25 -W 300 -H 1 " + quote(out) + " | tail -c 900").out;
  ASSERT_EQ(ppm.size(), 900u);
  auto pixel = [&](size_t x) {
    return std::array<int, 3>{uint8_t(ppm[x * 3]), uint8_t(ppm[x * 3 + 1]), uint8_t(ppm[x * 3 + 2])};
  };
  std::array<int, 3> left = pixel(0), right = pixel(199);
  EXPECT_GE(left[0], 252);
  EXPECT_LE(left[2], 3);
  EXPECT_LE(right[0], 3);
  EXPECT_GE(right[2], 252);
}

// Raw text is laid out in its monospace font and tagged as code, inline inside its paragraph.
TEST_F(RunelCompile, RawTextIsTaggedCodeInTheMonospaceFont) {
  write(m_dir / "main.rnl", "= Heading\n\nInline `let x = 1` here.\n\n```rust\nfn main() {\n\tlet x = 1;\n}\n```\n");
  fs::path out = compile_main_cleanly();
  std::string fonts = tool("pdffonts", out).out;
  EXPECT_TRUE(found(fonts, "[A-Z]{6}\\+DejaVuSansMono ")) << fonts;
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t at = 0;
  for (const char* line : {"Heading", "Inline let x = 1 here.", "fn main() {", "let x = 1;", "}"}) {
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in " << text;
    at = found == std::string::npos ? at : found;
  }
  std::string tags = below_document(tool("pdfinfo -struct-text", out).out);
  EXPECT_NE(tags.find("P (block)\n  \"Inline \"\n  Code (inline)\n    \"let x = 1\"\n  \" here.\""), std::string::npos)
      << tags;
  // The block's lines, the tab expanded to the default two spaces, each in its highlighted pieces.
  const std::string block("Code \\(inline\\):\n   /Placement /Block\n  P \\(block\\)\n    \"fn\"\n    \" \"\n"
                          "    \"main\"\n    \"\\(\\) \\{\"\n  P \\(block\\)\n    \"  \"\n    \"let\"\n    \" x \"\n"
                          "    \"=\"\n    \" \"\n    \"1\"\n    \";\"\n  P \\(block\\)\n    \"\\}\"");
  EXPECT_TRUE(found(tags, block)) << tags;
}

// Runel's own highlighter for an rnl block, and a grammar and theme from files beside the document.
TEST_F(RunelCompile, RawBlocksTakeGrammarsAndThemesFromFiles) {
  write(m_dir / "main.rnl",
        "```rnl\n= Title\n#let x = 1\n```\n\n"
        "#[\n#set raw(syntaxes: \"demo.sublime-syntax\", theme: \"light.tmTheme\")\n"
        "```demo\nkw other\n```\n]\n");
  write(m_dir / "demo.sublime-syntax",
        "name: Demo\nfile_extensions: [demo]\nscope: source.demo\ncontexts:\n  main:\n"
        "    - match: '\\bkw\\b'\n      scope: keyword.demo\n");
  write(m_dir / "light.tmTheme",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>settings</key><array>"
        "<dict><key>scope</key><string>keyword</string><key>settings</key><dict>"
        "<key>foreground</key><string>#336699</string></dict></dict></array></dict></plist>\n");
  fs::path out = compile_main_cleanly();
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t at = 0;
  for (const char* line : {"= Title", "#let x = 1", "kw other"}) {
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in " << text;
    at = found == std::string::npos ? at : found;
  }
  // The heading's text is bold; the keyword has the theme's colour.
  std::string fonts = tool("pdffonts", out).out;
  EXPECT_TRUE(found(fonts, "[A-Z]{6}\\+DejaVuSansMono-Bold ")) << fonts;
  std::string file = shell("qpdf --qdf --object-streams=disable " + quote(out) + " -").out;
  EXPECT_TRUE(found(file, "0\\.2 0\\.4 0\\.6 scn")) << "no fill of #336699";

  // Without the grammar file the rule fails where it names it, and nothing is written.
  fs::remove(out);
  fs::remove(m_dir / "demo.sublime-syntax");
  Outcome missing = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(":7:20: error: file not found (searched at " + (m_dir / "demo.sublime-syntax").string() +
                             ")"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(out));
}

// Lines on which the Rust grammar's search gives up keep their text, uncoloured, between coloured
// neighbours; fifty of them are one page of letters. The lines run past the page, so the text is
// read from a crop box wide enough to hold them.
TEST_F(RunelCompile, RawLinesTheHighlighterGivesUpOnKeepTheirText) {
  const std::string letters(6400, 'a');
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"alone", "#raw(\"a\" * 6400, block: true, lang: \"rust\")\n", {letters}},
      {"between", "#raw(\"fn main() {}\\n\" + \"a\" * 6400 + \"\\nlet x = 1;\", block: true, lang: \"rust\")\n",
       {"fn main() {}", letters, "let x = 1;"}},
      {"fifty", "#raw(range(50).map(_ => \"a\" * 6400).join(\"\\n\"), block: true, lang: \"rust\")\n",
       std::vector<std::string>(50, letters)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(m_dir / "main.rnl", c.source);
    fs::path out = compile_main_cleanly();
    std::string text = shell("pdftotext -x 0 -y 0 -W 100000 -H 1000 " + quote(out) + " -").out;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text.substr(0, 200);
  }
}

// Gradients of every kind, a colour map on text and a tiling reach the file as shadings and a tiling
// pattern, the text stays text.
TEST_F(RunelCompile, PaintsBecomeShadingsAndTilingPatterns) {
  write(m_dir / "main.rnl",
        "#set page(width: 6cm, height: auto, margin: 0pt, fill: gradient.conic(red, blue))\n"
        "#rect(width: 4cm, height: 1cm, fill: gradient.linear(red, blue))\n"
        "#text(fill: gradient.linear(..color.map.viridis))[Gradient text]\n"
        "#rect(width: 2cm, height: 2cm, fill: tiling(size: (10pt, 10pt), spacing: (5pt, 5pt))[#circle(radius: 3pt)])\n"
        "#circle(radius: 1cm, fill: gradient.conic(red, blue))\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0) << run.err;
  fs::path out = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  EXPECT_NE(shell("pdftotext " + quote(out) + " -").out.find("Gradient text"), std::string::npos);
  std::string objects = shell("qpdf --qdf --object-streams=disable " + quote(out) + " -").out;
  for (const char* key : {"/ShadingType 2", "/PatternType 1", "/XStep 15", "/YStep 15", "/ShadingType 1",
                          "/FunctionType 4"})
    EXPECT_NE(objects.find(key), std::string::npos) << key;
  // The rectangle's row at 72 dpi: the language's red at its left, its blue at its right.
  std::string ppm = shell("pdftoppm -r 72 -x 0 -y 14 -W 113 -H 1 " + quote(out) + " | tail -c 339").out;
  ASSERT_EQ(ppm.size(), 339u);
  auto pixel = [&](size_t x) {
    return std::array<int, 3>{uint8_t(ppm[x * 3]), uint8_t(ppm[x * 3 + 1]), uint8_t(ppm[x * 3 + 2])};
  };
  // The last whole pixel lies 1 % before the end, where the Oklab blend still holds some red: the
  // gradient's own colour there is (13, 116, 216), sampled at the pixel's centre.
  const std::array<int, 3> red{255, 65, 54}, blue{0, 116, 217};
  const std::array<int, 3> slack{3, 3, 3}, end_slack{20, 3, 3};
  std::array<int, 3> left = pixel(0), right = pixel(112);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(left[i], red[i], slack[i]) << i;
    EXPECT_NEAR(right[i], blue[i], end_slack[i]) << i;
  }
  // A conic gradient's calculator function is PostScript, which PDF/A forbids: no file claims it.
  fs::remove(out);
  Outcome archival = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts", "--pdf-standard", "a-2b"});
  EXPECT_EQ(archival.status, 1);
  EXPECT_NE(archival.err.find("the PDF contains PostScript code"), std::string::npos) << archival.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(RunelCompile, OutputBesideTheInputWithSpacesAndAccents) {
  fs::path folder = m_dir / "my notes";
  fs::create_directories(folder);
  write(folder / "résumé.rnl", "= Résumé\n\nA paragraph.\n");
  write(folder / "résumé.pdf", "older");
  Outcome run = compile({(folder / "résumé.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read(folder / "résumé.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(tool("qpdf --check", folder / "résumé.pdf").status, 0);
}

// One paragraph of 100,000 words breaks into lines and pages without running out of stack.
TEST_F(RunelCompile, HugeParagraph) {
  const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit"};
  std::string text;
  for (size_t i = 0; i < 100000; i++) text += std::string(words[(i * 7 + i / 3) % 6]) + " ";
  write(m_dir / "main.rnl", text + "\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(whole(run.err, kTiming + "[0-9]{3}\n")) << run.err;
}

// The tool's own allocator and thread count leave the file as it is: a document that settles over
// several iterations (an outline, references, numbered equations, tables and lists on some pages)
// compiled on one core and on all of them.
TEST_F(RunelCompile, OneCoreAndAllCoresWriteTheSameFile) {
  const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit", "sed", "do"};
  std::string doc =
      "#set page(numbering: \"1\")\n#set heading(numbering: \"1.1\")\n"
      "#set math.equation(numbering: \"(1)\")\n#outline()\n";
  for (int s = 1; s <= 24; s++) {
    std::string n = std::to_string(s);
    doc += "= Section " + n + " <sec" + n + ">\n";
    for (int p = 0; p < 3; p++) {
      for (int w = 0; w < 90; w++) {
        std::string word = words[(s * 5 + p * 3 + w * 7) % 8];
        doc += (w % 13 == 4 ? "*" + word + "* " : word + " ");
      }
      doc += "\n\n";
    }
    doc += "$ integral_0^1 x^" + n + " dif x = 1/" + std::to_string(s + 1) + " $ <eq" + n + ">\n";
    doc += "See @sec" + std::to_string(s > 1 ? s - 1 : 1) + " and @eq" + n + ".\n- First " + n + "\n- Second\n";
    doc += "#table(columns: 2, table.header[Item][Count], [First " + n + "], [" + n + "])\n";
  }
  write(m_dir / "main.rnl", doc);
  Outcome one = shell("taskset -c 0 " + quote(RUNEL_TOOL) + " compile " + quote((m_dir / "main.rnl").string()) + " " +
                      quote((m_dir / "one.pdf").string()) + " --ignore-system-fonts");
  ASSERT_EQ(one.status, 0) << one.err;
  Outcome all = compile({(m_dir / "main.rnl").string(), (m_dir / "all.pdf").string(), "--ignore-system-fonts"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(whole(all.err, kTiming + "[0-9]{2}\n")) << all.err;
  EXPECT_TRUE(read(m_dir / "one.pdf") == read(m_dir / "all.pdf")) << "the files differ";
}

// A state read before, between and after its updates; one that feeds on its own final value never
// settles and says so, with the values of every run.
TEST_F(RunelCompile, StatesSettleOrSayWhyNot) {
  write(m_dir / "main.rnl",
        "#let s = state(\"x\", 0)\n\n#context s.final()\n\n#context s.get()\n\n#s.update(1)\n\n"
        "#context s.get()\n\n#s.update(v => v + 1)\n\n#context s.final()\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  EXPECT_EQ(tool("qpdf --check", m_dir / "main.pdf").status, 0);
  std::string text = shell("pdftotext " + quote((m_dir / "main.pdf").string()) + " -").out;
  EXPECT_TRUE(found(text, "^2\\s+0\\s+1\\s+2\\s*$")) << text;

  write(m_dir / "grows.rnl", "#let s = state(\"x\", 0)\n#context s.update(s.final() + 1)\n");
  Outcome grows = compile({(m_dir / "grows.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(grows.status, 0);
  expect_errors(grows,
                "warning: document did not converge within five attempts\n"
                "  hint: see 1 additional warning for more details\n"
                "  hint: see https://runel.app/docs/help/convergence for help\n" +
                    (m_dir / "grows.rnl").string() +
                    ":2:19: warning: value of `state(\"x\")` did not converge\n"
                    "  hint: the following values were observed:\n"
                    "- run 1: `0`\n- run 2: `1`\n- run 3: `2`\n- run 4: `3`\n- run 5: `4`\n- final: `5`\n"
                    "  hint: see https://runel.app/docs/help/state-convergence for help\n",
                1);
}

TEST_F(RunelCompile, UsageErrors) {
  write(m_dir / "main.rnl", "Fine.\n");
  std::string main = (m_dir / "main.rnl").string();
  const std::vector<std::string> cases[] = {
      {"compile"}, {"compile", main, "a.pdf", "b.pdf"}, {"compile", main, "--fonts"}, {"typeset", main},
      {"compile", main, "--pdf-standard"}, {"compile", main, "--pdf-standard", "ua-1", "--pdf-standard", "ua-1"},
      {"eval", main, "--pdf-standard", "ua-1"}, {"layout", main, "--input"},
      {"eval", main, "--features", "html", "--features", "html"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    Outcome run = runel(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("usage: runel compile FILE.rnl [OUT.pdf] [--root DIR] [--ignore-system-fonts] "
                            "[--pdf-standard LIST] [--package-registry URL]\n",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("\n       runel eval FILE [--root DIR] [--input KEY=VALUE]... [--features LIST]\n"),
              std::string::npos);
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"main.rnl"}));
}

// `--input` fills `sys.inputs` with strings for every command that compiles, the last of a repeated
// key counting; `--features a11y-extras` brings the PDF table functions, whose row headers and
// summary reach the tagged table.
TEST_F(RunelCompile, InputsAndFeaturesReachTheDocument) {
  const std::string main = (m_dir / "main.rnl").string();
  write(main, "#sys.inputs.name\n");
  Outcome run = compile({main, "--ignore-system-fonts", "--input", "name=Ada"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  EXPECT_EQ(shell("pdftotext " + quote((m_dir / "main.pdf").string()) + " -").out, "Ada\n\n\f");
  run = runel({"layout", main, "--input", "name=Ada"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" \"Ada\"\n"), std::string::npos) << run.out;
  write(main, "#repr(sys.inputs)\n");
  run = runel({"eval", main, "--input", "name=Ada", "--input", "sum=1+1=2", "--input", "name=Bob", "--input", "none="});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("(name: \"Bob\", sum: \"1+1=2\", none: \"\")"), std::string::npos) << run.out;
  run = runel({"eval", main});
  EXPECT_NE(run.out.find("(:)"), std::string::npos) << run.out;

  write(main,
        "#let scores = table(columns: 2, pdf.header-cell(scope: \"row\")[Ada], [1],\n"
        "  pdf.header-cell(scope: \"row\")[Bob], pdf.data-cell[2])\n"
        "#pdf.table-summary(summary: \"Scores by name\", scores)\n");
  fs::path pdf = m_dir / "main.pdf";
  fs::remove(pdf);
  run = compile({main, "--ignore-system-fonts", "--features", "html"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(main + ":1:37: error: module `pdf` does not contain `header-cell`\n"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(pdf));
  run = compile({main, "--ignore-system-fonts", "--features", "a11y-extras"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  EXPECT_EQ(tool("qpdf --check", pdf).status, 0);
  std::string tree = below_document(tool("pdfinfo -struct-text", pdf).out);
  EXPECT_EQ(tree.find("Table (block):\n"), 0u) << tree;
  for (const char* part :
       {"/Summary (Scores by name)\n", "TH <1x0y0>:\n", "/Scope /Row\n       /Headers []\n      \"Ada\"\n",
        "/Scope /Row\n       /Headers []\n      \"Bob\"\n",
        "TD:\n       /BorderStyle [/Solid /Solid /Solid /Solid]\n       /Headers [(1x0y1)]\n      \"2\"\n"})
    EXPECT_NE(tree.find(part), std::string::npos) << part << " in\n" << tree;
  std::string json = tool("qpdf --json", pdf).out;
  EXPECT_NE(json.find("\"/Summary\": \"u:Scores by name\""), std::string::npos);
  EXPECT_NE(json.find("\"/Scope\": \"/Row\""), std::string::npos);
}

// A malformed input or an unknown feature stops every command before it compiles.
TEST_F(RunelCompile, MalformedInputsAndUnknownFeaturesAreRefused) {
  write(m_dir / "main.rnl", "Fine.\n");
  const std::string main = (m_dir / "main.rnl").string();
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"compile", main, "--input", "name"}, "error: input `name` is not of the form KEY=VALUE\n"},
      {{"eval", main, "--input", "=Ada"}, "error: input `=Ada` has an empty key\n"},
      {{"layout", main, "--input", "a=1", "--input", ""}, "error: input `` is not of the form KEY=VALUE\n"},
      {{"compile", main, "--features", "html,bogus"}, "error: unknown feature `bogus` (accepted: html, a11y-extras)\n"},
      {{"eval", main, "--features", "a11y-extras,"}, "error: unknown feature `` (accepted: html, a11y-extras)\n"},
      {{"compile", main, "--features", ""}, "error: unknown feature `` (accepted: html, a11y-extras)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Outcome run = runel(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"main.rnl"}));
}

// The layout elements through the whole road: where their words land on the page.
TEST_F(RunelCompile, LayoutElementsPutTheirWordsInPlace) {
  write(m_dir / "main.rnl",
        "#set page(width: 400pt, height: 600pt, margin: 50pt)\n"
        "A#box(width: 2cm, height: 1cm, fill: red)B #box(inset: 10pt, stroke: 1pt, radius: 3pt)[boxed] C "
        "#box(baseline: 2pt)[shift] D #box(width: 1fr, fill: gray)[fill] E\n\n"
        "#pad(x: 1cm)[padded]\n\n"
        "#stack(dir: ltr, spacing: 5pt, [a], [b], [c])\n\n"
        "#rotate(90deg, reflow: true)[turned] #scale(x: -100%)[mirror] #move(dx: 5pt)[moved]\n\n"
        "Chapter #box(width: 1fr, repeat[.]) 9\n\n"
        "#divider()\n\n"
        "#set par.line(numbering: \"1\")\n"
        "First numbered paragraph.\n\nSecond numbered paragraph.\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  fs::path pdf = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", pdf).status, 0);

  std::vector<Word> words = words_of(shell("pdftotext -bbox " + quote(pdf.string()) + " -").out);
  auto find = [&](const std::string& text, size_t nth = 0) {
    for (const Word& word : words) {
      if (word.text == text && nth-- == 0) return word;
    }
    ADD_FAILURE() << "no word " << text;
    return Word{};
  };
  const double cm = 72 / 2.54, right = 400 - 50;
  Word a = find("A"), b = find("B"), boxed = find("boxed"), c = find("C"), shift = find("shift"), e = find("E");
  EXPECT_NEAR(b.x_min - a.x_max, 2 * cm, 0.5);
  // The inset plus one space of the text.
  EXPECT_GT(boxed.x_min - b.x_max, 10 + 1);
  EXPECT_LT(boxed.x_min - b.x_max, 10 + 5);
  EXPECT_NEAR(shift.y_max - c.y_max, 2, 0.3);
  EXPECT_NEAR(e.x_max, right, 0.5);
  EXPECT_NEAR(find("9").x_max, right, 0.5);
  EXPECT_NEAR(find("padded").x_min, 50 + cm, 0.5);
  Word sa = find("a"), sb = find("b"), sc = find("c");
  EXPECT_NEAR(sa.y_min, sb.y_min, 0.1);
  EXPECT_NEAR(sb.y_min, sc.y_min, 0.1);
  EXPECT_TRUE(sa.x_max < sb.x_min && sb.x_max < sc.x_min);
  Word one = find("1"), two = find("2"), first = find("First"), second = find("Second");
  EXPECT_LT(one.x_max, first.x_min);
  EXPECT_LT(two.x_max, second.x_min);
  EXPECT_NEAR(one.y_max, first.y_max, 1);
  EXPECT_NEAR(two.y_max, second.y_max, 1);
}

// The warnings of the layout that failed come first, in document order, then its error: the
// elements are all realized, and warned about, before the context fails.
TEST_F(RunelCompile, FailedLayoutReportsItsWarningsBeforeTheError) {
  write(m_dir / "main.rnl", "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$ x^2 $\n\n#context panic(\"stop\")\n\n$ y $\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 1);
  const std::string main = (m_dir / "main.rnl").string();
  expect_errors(run,
                main + ":2:1: warning: current font is not designed for math\n  hint: rendering may be poor\n" +
                main + ":6:1: warning: current font is not designed for math\n  hint: rendering may be poor\n" +
                main + ":4:10: error: panicked with: stop\n",
                0);
}

// Data files of the project, loaded and shown: their values reach the page's text.
TEST_F(RunelCompile, DataFilesShowTheirValues) {
  write(m_dir / "data.json", "{\"name\": \"Ada\", \"langs\": [\"en\", \"fr\"]}");
  write(m_dir / "data.toml", "[book]\ntitle = \"Notes\"\nyear = 1843\n");
  write(m_dir / "data.csv", "city,size\nOslo,709\nBern,134\n");
  write(m_dir / "main.rnl",
        "#let j = json(\"data.json\")\n#let t = toml(\"data.toml\")\n"
        "#let c = csv(\"data.csv\", row-type: dictionary)\n"
        "Name #j.name speaks #j.langs.join(\" and \").\n\n"
        "Book #t.book.title of #t.book.year.\n\n"
        "#for row in c [City #row.city has #row.size. ]\n");
  std::string text = shell("pdftotext " + quote(compile_main_cleanly()) + " -").out;
  for (const char* shown : {"Name Ada speaks en and fr.", "Book Notes of 1843.", "City Oslo has 709.",
                            "City Bern has 134."}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
  }
}

// Load errors at the argument that gave the data: a page past a PDF's last names the file, and
// data given as bytes name their position once.
TEST_F(RunelCompile, LoadErrorsNameTheirSourceAndPositionOnce) {
  write(m_dir / "shapes.rnl", "#set page(width: 100pt, height: 50pt)\nOne\n");
  Outcome shapes = compile({(m_dir / "shapes.rnl").string(), (m_dir / "shapes.pdf").string(), "--ignore-system-fonts"});
  ASSERT_EQ(shapes.status, 0) << shapes.err;
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"#image(\"shapes.pdf\", page: 3)\n",
       ":1:8: error: failed to load PDF (page 3 does not exist in shapes.pdf)\n  hint: the document only has 1 page\n"},
      {"#image(read(\"shapes.pdf\", encoding: none), page: 3)\n",
       ":1:8: error: failed to load PDF (page 3 does not exist)\n  hint: the document only has 1 page\n"},
      {"#json(bytes(\"{\\\"a\\\": }\"))\n",
       ":1:7: error: failed to parse JSON (syntax error while parsing value - unexpected '}'; expected '[', '{', or "
       "a literal at line 1 column 7)\n"},
      {"#yaml(bytes(\"a: [b\"))\n",
       ":1:7: error: failed to parse YAML (did not find expected ',' or ']' at line 2 column 1, while parsing a flow "
       "sequence at line 1 column 4)\n"},
      {"#toml(bytes(\"a = \\\"b\"))\n", ":1:7: error: failed to parse TOML (unclosed string at 1:5)\n"},
  };
  const std::string main = (m_dir / "main.rnl").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    write(m_dir / "main.rnl", c.source);
    Outcome run = compile({main, "--ignore-system-fonts"});
    EXPECT_EQ(run.status, 1);
    expect_errors(run, main + c.error, 0);
  }
}

// `--root` widens the project to a folder above the main file's, and must contain it.
TEST_F(RunelCompile, RootOptionNamesTheProjectFolder) {
  fs::create_directories(m_dir / "proj/sub");
  fs::create_directories(m_dir / "other");
  write(m_dir / "proj/shared.rnl", "Shared text.\n");
  write(m_dir / "proj/sub/main.rnl", "#include \"../shared.rnl\"\nMain text.\n");
  std::string in = "cd " + quote((m_dir / "proj").string()) + " && " + quote(RUNEL_TOOL) + " ";

  Outcome wide = shell(in + "compile --root .. sub/main.rnl --ignore-system-fonts");
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_TRUE(whole(wide.err, kTiming + "1\n")) << wide.err;
  std::string text = shell("pdftotext " + quote((m_dir / "proj/sub/main.pdf").string()) + " -").out;
  EXPECT_NE(text.find("Shared text. Main text."), std::string::npos) << text;

  Outcome narrow = shell(in + "compile sub/main.rnl --ignore-system-fonts");
  EXPECT_EQ(narrow.status, 1);
  expect_errors(narrow,
                "sub/main.rnl:1:10: error: path `\"../shared.rnl\"` would escape the project root\n"
                "  hint: cannot access files outside of the project sandbox\n"
                "  hint: you can adjust the project root with the `--root` argument\n",
                0);

  Outcome eval = shell(in + "eval sub/main.rnl --root .");
  EXPECT_EQ(eval.status, 0) << eval.err;
  EXPECT_NE(eval.out.find("[Shared text.]"), std::string::npos) << eval.out;
  Outcome layout = shell(in + "layout --root " + quote(m_dir.string()) + " sub/main.rnl");
  EXPECT_EQ(layout.status, 0) << layout.err;
  EXPECT_NE(layout.out.find("\"Shared text. Main text.\""), std::string::npos) << layout.out;

  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  const std::string usage =
      "usage: runel compile FILE.rnl [OUT.pdf] [--root DIR] [--ignore-system-fonts] [--pdf-standard LIST] "
      "[--package-registry URL]\n";
  const Case cases[] = {
      {"compile --root ../other sub/main.rnl", 1, "error: sub/main.rnl is not inside the project root ../other\n"},
      {"eval --root sub sub/../shared.rnl", 1, "error: sub/../shared.rnl is not inside the project root sub\n"},
      {"layout --root shared.rnl sub/main.rnl", 1, "error: project root shared.rnl is not a folder\n"},
      {"compile --root none sub/main.rnl", 1, "error: project root none is not a folder\n"},
      {"compile sub/main.rnl --root", 2, usage},
      {"eval --root . --root .. sub/main.rnl", 2, usage},
      {"eval sub/main.rnl --ignore-system-fonts", 2, usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome run = shell(in + c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
  }
  EXPECT_FALSE(fs::exists(m_dir / "proj/shared.pdf"));
}

// A link inside the project may point anywhere below the root; one that leads out is refused, so a
// project someone else wrote cannot read the machine's files.
TEST_F(RunelCompile, LinksLeadingOutOfTheRootAreAccessDenied) {
  fs::create_directories(m_dir / "proj/parts");
  write(m_dir / "secret.rnl", "Secret text.\n");
  write(m_dir / "proj/parts/inner.rnl", "Inner text.\n");
  fs::create_symlink("parts/inner.rnl", m_dir / "proj/inside.rnl");
  fs::create_symlink(m_dir / "secret.rnl", m_dir / "proj/outside.rnl");
  fs::create_symlink("../secret.rnl", m_dir / "proj/up.rnl");
  const std::string main = (m_dir / "proj/main.rnl").string();

  write(main, "#include \"inside.rnl\"\n");
  Outcome inside = compile({main, "--ignore-system-fonts"});
  EXPECT_EQ(inside.status, 0) << inside.err;
  EXPECT_NE(shell("pdftotext " + quote((m_dir / "proj/main.pdf").string()) + " -").out.find("Inner text."),
            std::string::npos);

  for (const char* link : {"outside.rnl", "up.rnl"}) {
    SCOPED_TRACE(link);
    write(main, std::string("#include \"") + link + "\"\n");
    Outcome run = compile({main, "--ignore-system-fonts"});
    EXPECT_EQ(run.status, 1);
    expect_errors(run, main + ":1:10: error: failed to load file (access denied)\n", 0);
  }
  // The main file too is opened beneath its root.
  Outcome linked_main = compile({(m_dir / "proj/outside.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(linked_main.status, 1);
  expect_errors(linked_main, (m_dir / "proj/outside.rnl").string() + ": error: failed to load file (access denied)\n", 0);
}

// A height that would need more pages than a layout may make fails at once at its block, after
// the warning of the element before it.
TEST_F(RunelCompile, AHeightBeyondThePageBoundFailsAtItsBlock) {
  write(m_dir / "main.rnl", "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$ x^2 $\n\n#block(height: 1e300pt, fill: red)[x]\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 1);
  const std::string main = (m_dir / "main.rnl").string();
  expect_errors(run,
                main + ":2:1: warning: current font is not designed for math\n  hint: rendering may be poor\n" +
                main + ":4:2: error: layout would make more than 200000 pages or regions\n"
                "  hint: check for a very large length or count, such as a height, a spacing or a number of columns\n",
                0);
}

// A range or a repetition past the value budget fails at its expression before allocating, where
// either would otherwise take the whole memory.
TEST_F(RunelCompile, AHugeRangeOrRepetitionFailsAtItsExpression) {
  const std::string main = (m_dir / "main.rnl").string();
  struct Case {
    const char* code;
    const char* at;  // line and column of the error
  };
  for (const Case& c :
       {Case{"#range(9223372036854775807).len()\n", ":1:2"}, Case{"#(\"a\" * 4294967297).len()\n", ":1:3"}}) {
    SCOPED_TRACE(c.code);
    write(m_dir / "main.rnl", c.code);
    Outcome run = compile({main});
    EXPECT_EQ(run.status, 1);
    expect_errors(run, main + c.at + ": error: value would take more than 256 MiB of memory\n", 0);
  }
}

// `--pdf-standard a-2b,ua-1`: a file that declares both, or one error per violation and no file;
// lists that cannot be met stop before compiling.
TEST_F(RunelCompile, PdfStandardsAreDeclaredOrRefused) {
  write(m_dir / "wide.png", read(fs::path(RUNEL_TEST_IMAGES) / "wide.png"));
  const std::string body =
      "#set text(lang: \"en\")\n= Results\n\nSome text.\n\n#image(\"wide.png\", width: 2cm, alt: \"A chart\")\n\n"
      "#link(\"https://example.com\")[Example]\n\n#table(columns: 2, table.header([A], [B]), [1], [2])\n";
  const std::string main = (m_dir / "main.rnl").string();
  write(main, "#set document(title: [Report])\n" + body);
  fs::path out = m_dir / "main.pdf";
  Outcome run = compile({main, "--ignore-system-fonts", "--pdf-standard", "a-2b,ua-1"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string info = tool("pdfinfo", out).out;
  EXPECT_TRUE(found(info, "PDF version: +1.7\n")) << info;
  EXPECT_TRUE(found(info, "Tagged: +yes\n")) << info;
  std::string json = tool("qpdf --json", out).out;
  for (const char* part : {"\"/S\": \"/GTS_PDFA1\"", "\"/DisplayDocTitle\": true", "\"/N\": 3"})
    EXPECT_NE(json.find(part), std::string::npos) << part;
  EXPECT_TRUE(found(json, "\"/OutputIntents\": \\[\\s*\"[0-9]+ 0 R\"\\s*\\]"));
  // The JSON carries streams in base64: the packet is read as its own object.
  auto metadata = matches(json, "\"/Metadata\": \"([0-9]+) 0 R\"");
  ASSERT_FALSE(metadata.empty());
  std::string xmp = tool("qpdf --filtered-stream-data --show-object=" + metadata[0][1], out).out;
  for (const char* part : {"<pdfaid:part>2</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>",
                           "<pdfuaid:part>1</pdfuaid:part>"})
    EXPECT_NE(xmp.find(part), std::string::npos) << part;
  std::string first = read(out);
  run = compile({main, "--ignore-system-fonts", "--pdf-standard", "a-2b,ua-1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read(out), first);

  // PDF/A-1b: PDF 1.4 without compressed objects.
  write(main, "#set document(title: [Report])\n#set text(lang: \"en\")\n= Results\n\nSome text.\n");
  run = compile({main, "--ignore-system-fonts", "--pdf-standard", "a-1b"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  EXPECT_TRUE(found(tool("pdfinfo", out).out, "PDF version: +1.4\n"));
  std::string xref = tool("qpdf --show-xref", out).out;
  EXPECT_EQ(xref.find(": compressed"), std::string::npos) << xref;
  EXPECT_EQ(tool("qpdf --check", out).status, 0);

  // Without its title: the error, and no file.
  fs::remove(out);
  write(main, body);
  run = compile({main, "--ignore-system-fonts", "--pdf-standard", "a-2b,ua-1"});
  EXPECT_EQ(run.status, 1);
  expect_errors(run,
                "error: PDF/UA-1 error: missing document title\n"
                "  hint: set the title with `set document(title: [...])`\n",
                1);
  EXPECT_FALSE(fs::exists(out));

  struct Bad {
    const char* list;
    const char* error;
  };
  const Bad bad[] = {
      {"a-4,ua-1", "error: PDF/A-4 and PDF/UA-1 allow no common PDF version\n"},
      {"a-3b,2.0", "error: PDF 2.0 is not allowed by PDF/A-3b\n"},
      {"a-9", "error: unknown PDF standard `a-9` (accepted: 1.4, 1.5, 1.6, 1.7, 2.0, a-1a, a-1b, a-2a, a-2b, a-2u, "
              "a-3a, a-3b, a-3u, a-4, a-4f, a-4e, ua-1)\n"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.list);
    Outcome refused = compile({main, "--ignore-system-fonts", "--pdf-standard", b.list});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, b.error);
    EXPECT_FALSE(fs::exists(out));
  }
}

// Attached files are embedded with their settings (a set rule's among them), once per path, and
// only where the PDF standard allows them.
TEST_F(RunelCompile, AttachedFilesAreEmbedded) {
  const std::string csv = "city,size\nOslo,709\n";
  write(m_dir / "data.csv", csv);
  const std::string main = (m_dir / "main.rnl").string();
  const std::string attach =
      "#pdf.attach(\"data.csv\", relationship: \"supplement\", mime-type: \"text/csv\")\n";
  write(main, "#set pdf.attach(description: \"Raw data\")\n" + attach + "Text.\n");
  fs::path pdf = compile_main_cleanly();
  EXPECT_NE(tool("qpdf --list-attachments", pdf).out.find("data.csv"), std::string::npos);
  EXPECT_EQ(tool("qpdf --show-attachment=data.csv", pdf).out, csv);
  std::string json = tool("qpdf --json", pdf).out;
  for (const char* part : {"\"/AFRelationship\": \"/Supplement\"", "\"/Subtype\": \"/text/csv\"",
                           "\"/Desc\": \"u:Raw data\"", "\"/Type\": \"/EmbeddedFile\""})
    EXPECT_NE(json.find(part), std::string::npos) << part;

  // Unrelated and undated: /Unspecified, no /ModDate.
  write(main, "#set document(date: none)\n#pdf.attach(\"data.csv\")\nText.\n");
  json = tool("qpdf --json", compile_main_cleanly()).out;
  EXPECT_NE(json.find("\"/AFRelationship\": \"/Unspecified\""), std::string::npos);
  EXPECT_EQ(json.find("/ModDate"), std::string::npos);

  write(main, "#pdf.attach(\"data.csv\", mime-type: \"text\")\n");
  Outcome run = compile({main, "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 1);
  expect_errors(run, main + ":1:2: error: invalid mime type\n", 1);

  write(main, attach + attach);
  run = compile({main, "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 1);
  expect_errors(run, main + ":2:2: error: attempted to attach file data.csv twice\n", 1);

  write(main, attach);
  run = compile({main, "--ignore-system-fonts", "--pdf-standard", "a-2b"});
  EXPECT_EQ(run.status, 1);
  expect_errors(run,
                main + ":1:2: error: PDF/A-2b error: document contains an attached file\n"
                       "  hint: file attachments are not supported in this export mode\n",
                1);
  // Dated, as PDF/A-3b files must be: only the description is missing.
  write(main, "#set document(date: datetime(year: 2024, month: 3, day: 9))\n" + attach);
  run = compile({main, "--ignore-system-fonts", "--pdf-standard", "a-3b"});
  EXPECT_EQ(run.status, 1);
  expect_errors(run, main + ":2:2: error: PDF/A-3b error: the file description is missing\n", 1);

  // An archive is stored as it is, a text compressed.
  write(m_dir / "data.zip", std::string("PK\x03\x04", 4) + std::string(400, 'z'));
  write(m_dir / "notes.txt", std::string(400, 'n'));
  write(main, "#pdf.attach(\"data.zip\", mime-type: \"application/zip\")\n"
              "#pdf.attach(\"notes.txt\", mime-type: \"text/plain\")\nText.\n");
  json = tool("qpdf --json", compile_main_cleanly()).out;
  std::string zip = embedded_file_dict(json, "/application/zip"), text = embedded_file_dict(json, "/text/plain");
  ASSERT_FALSE(zip.empty()) << json;
  ASSERT_FALSE(text.empty()) << json;
  EXPECT_EQ(zip.find("/Filter"), std::string::npos) << zip;
  EXPECT_NE(text.find("\"/Filter\": \"/FlateDecode\""), std::string::npos) << text;
}

// Ten thousand attachments make one sorted name tree in which a name with unbalanced parentheses
// and a non-ASCII letter is found again. (A backslash never reaches a name: paths refuse it.)
TEST_F(RunelCompile, ManyAttachmentsAndOddNames) {
  const std::string main = (m_dir / "main.rnl").string();
  write(main,
        "#for i in range(10000) { pdf.attach(\"f\" + str(10000 + i) + \".txt\", bytes(str(i))) }\n"
        "#pdf.attach(\"b(1) \xC3\xA9(.txt\", bytes(\"odd\"))\nText.\n");
  fs::path pdf = compile_main_cleanly();
  std::string list = tool("qpdf --list-attachments", pdf).out;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 10001) << list.substr(0, 200);
  EXPECT_LT(list.find("f10000.txt"), list.find("f19999.txt"));
  EXPECT_EQ(tool("qpdf --show-attachment=f10042.txt", pdf).out, "42");
  EXPECT_EQ(tool("qpdf --show-attachment='b(1) \xC3\xA9(.txt'", pdf).out, "odd");
}

// Packages: one from the data folder, one downloaded from a registry on this machine into the
// cache and then served from there with the registry gone, and one that is nowhere.
TEST_F(RunelCompile, ImportsPackagesFromDiskAndTheRegistry) {
  namespace fixtures = runel::test::package_fixtures;
  runel::test::loopback_server::LoopbackServer server;
  server.set("/preview/example-0.1.0.tar.gz", {200, fixtures::example_package("example", "0.1.0", "Hello from the registry")});
  fs::create_directories(m_dir / "data/runel/packages/local/mine/1.0.0");
  write(m_dir / "data/runel/packages/local/mine/1.0.0/runel.toml",
        "[package]\nname = \"mine\"\nversion = \"1.0.0\"\nentrypoint = \"lib.rnl\"\n");
  write(m_dir / "data/runel/packages/local/mine/1.0.0/lib.rnl", "#let mine = [and from disk]\n");
  write(m_dir / "main.rnl",
        "#import \"@preview/example:0.1.0\": greet\n#import \"@local/mine:1.0.0\": mine\n#greet() #mine\n");
  const std::string env = "XDG_DATA_HOME=" + quote((m_dir / "data").string()) +
                          " XDG_CACHE_HOME=" + quote((m_dir / "cache").string()) + " ";
  auto compile_to = [&](const std::string& out, const std::string& registry) {
    std::string line = env + quote(RUNEL_TOOL) + " compile " + quote((m_dir / "main.rnl").string()) + " " +
                       quote((m_dir / out).string()) + " --ignore-system-fonts";
    if (!registry.empty()) line += " --package-registry " + quote(registry);
    return shell(line);
  };

  Outcome first = compile_to("first.pdf", server.url());
  EXPECT_EQ(first.status, 0) << first.err;
  expect_errors(first, "", 1);
  EXPECT_NE(shell("pdftotext " + quote(m_dir / "first.pdf") + " -").out.find("Hello from the registry and from disk"),
            std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(m_dir / "cache/runel/packages/preview/example/0.1.0/runel.toml"));
  EXPECT_EQ(server.requests(), 1);

  server.stop();
  Outcome again = compile_to("again.pdf", "");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read(m_dir / "again.pdf"), read(m_dir / "first.pdf"));

  write(m_dir / "main.rnl", "#import \"@preview/other:0.1.0\": x\n");
  Outcome missing = compile_to("missing.pdf", "");
  EXPECT_EQ(missing.status, 1);
  expect_errors(missing,
                (m_dir / "main.rnl").string() + ":1:9: error: package not found (searched for @preview/other:0.1.0)\n", 0);
}

}  // namespace
