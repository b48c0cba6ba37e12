// `runel compile` as a user runs it: the program started on files in a fresh folder, its exit
// status, its standard error and the file it leaves, read back with the PDF tools.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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
  EXPECT_TRUE(std::regex_match(run.err.substr(std::min(errors.size(), run.err.size())),
                               std::regex(kTiming + std::to_string(pages) + "\n")))
      << run.err;
}

// A word of `pdftotext -bbox`, in points from the page's top left.
struct Word {
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

std::vector<Word> words_of(const std::string& bbox_html) {
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(bbox_html.begin(), bbox_html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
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
  EXPECT_TRUE(std::regex_match(run.err, std::regex(kTiming + "1\n"))) << run.err;

  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string info = tool("pdfinfo", out).out;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Tagged: +yes\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("PDF version: +1.7\n"))) << info;
  std::string fonts = tool("pdffonts", out).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+LibertinusSerif-Regular .*Identity-H +yes yes yes"))) << fonts;
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t heading = text.find("Heading"), first = text.find("First paragraph."), second = text.find("Second paragraph.");
  EXPECT_TRUE(heading < first && first < second && second != std::string::npos) << text;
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
       "error: file is not valid UTF-8\n"
       "  hint: a file with the `.txt` extension is not usually a Runel file\n"
       "  hint: check if you meant to use the `.rnl` extension instead\n"},
      {{dir + "/missing.rnl"}, "error: file not found (searched at " + dir + "/missing.rnl)\n"},
      {{dir + "/folder.rnl"}, "error: failed to load file (is a directory)\n"},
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
  EXPECT_TRUE(std::regex_search(missing_folder.err, std::regex(kTiming + "1\n$"))) << missing_folder.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"folder.rnl", "main.rnl", "notes.rnl", "notes.txt"}));
}

// What is not laid out yet compiles, and says so once per element at its place.
TEST_F(RunelCompile, ElementsNotLaidOutYetWarnAtTheirPlace) {
  write(m_dir / "main.rnl",
        "- a list\n- of two\n\n$ x^2 $\n\n#box(width: 2cm, fill: red)[x] and #box[y]\n\n"
        "#pagebreak()\n- a second list\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  const std::string main = (m_dir / "main.rnl").string();
  expect_errors(run,
                main + ":1:1: warning: list is not laid out yet\n" +
                main + ":4:1: warning: equation is not laid out yet\n" +
                main + ":9:1: warning: list is not laid out yet\n",
                2);
  EXPECT_EQ(read(m_dir / "main.pdf").substr(0, 5), "%PDF-");
}

// Raw text is laid out in its monospace font and tagged as code, inline inside its paragraph.
TEST_F(RunelCompile, RawTextIsTaggedCodeInTheMonospaceFont) {
  write(m_dir / "main.rnl",
        "= Heading\n\nInline `let x = 1` here.\n\n```rust\nfn main() {\n\tlet x = 1;\n}\n```\n");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 0);
  expect_errors(run, "", 1);
  fs::path out = m_dir / "main.pdf";
  EXPECT_EQ(tool("qpdf --check", out).status, 0);
  std::string fonts = tool("pdffonts", out).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DejaVuSansMono "))) << fonts;
  std::string text = shell("pdftotext " + quote(out) + " -").out;
  size_t at = 0;
  for (const char* line : {"Heading", "Inline let x = 1 here.", "fn main() {", "let x = 1;", "}"}) {
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in " << text;
    at = found == std::string::npos ? at : found;
  }
  std::string tags = tool("pdfinfo -struct-text", out).out;
  EXPECT_NE(tags.find("P (block)\n  \"Inline \"\n  Code (inline)\n    \"let x = 1\"\n  \" here.\""), std::string::npos)
      << tags;
  // The block's lines, the tab expanded to the default two spaces, each in its highlighted pieces.
  std::regex block("Code \\(inline\\):\n   /Placement /Block\n  P \\(block\\)\n    \"fn\"\n    \" \"\n"
                   "    \"main\"\n    \"\\(\\) \\{\"\n  P \\(block\\)\n    \"  \"\n    \"let\"\n    \" x \"\n"
                   "    \"=\"\n    \" \"\n    \"1\"\n    \";\"\n  P \\(block\\)\n    \"\\}\"");
  EXPECT_TRUE(std::regex_search(tags, block)) << tags;
}

// The export cannot draw gradients yet: it fails at the rule that set one, and keeps the old file.
TEST_F(RunelCompile, GradientPageFillFailsAtItsRule) {
  write(m_dir / "main.rnl", "Text.\n\n#set page(fill: gradient.linear(red, blue))\nMore text.\n");
  write(m_dir / "main.pdf", "the old file");
  Outcome run = compile({(m_dir / "main.rnl").string(), "--ignore-system-fonts"});
  EXPECT_EQ(run.status, 1);
  expect_errors(run, (m_dir / "main.rnl").string() + ":3:2: error: gradient paints cannot be exported yet\n", 2);
  EXPECT_EQ(read(m_dir / "main.pdf"), "the old file");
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
  EXPECT_TRUE(std::regex_match(run.err, std::regex(kTiming + "[0-9]{3}\n"))) << run.err;
}

TEST_F(RunelCompile, UsageErrors) {
  write(m_dir / "main.rnl", "Fine.\n");
  std::string main = (m_dir / "main.rnl").string();
  const std::vector<std::string> cases[] = {
      {"compile"}, {"compile", main, "a.pdf", "b.pdf"}, {"compile", main, "--fonts"}, {"typeset", main}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    Outcome run = runel(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("usage: runel compile FILE.rnl [OUT.pdf] [--ignore-system-fonts]\n", 0), 0u) << run.err;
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

}  // namespace
