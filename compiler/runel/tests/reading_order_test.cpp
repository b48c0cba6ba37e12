// Text comes out of exported files in reading order, as poppler and MuPDF extract it: no
// replacement span (ActualText, which both set apart) where the glyphs' own map can give the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile_pdf.h"

namespace runel::compile_test {
namespace reading_order_test {

std::vector<uint8_t> exported(std::string_view path, std::string markup) {
  auto world = project(path, std::move(markup));
  PdfCompile run = compile_pdf(*world);
  EXPECT_TRUE(run.compile.output.is_ok());
  if (!run.pdf || run.pdf->is_err()) {
    ADD_FAILURE() << "no file";
    return {};
  }
  return run.pdf->value();
}

// The lines a command prints for the file, without empty ones.
std::vector<std::string> extracted(const std::vector<uint8_t>& pdf, const std::string& command) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("runel-reading-order-" + std::to_string(::getpid()) + ".pdf"))
          .string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  std::string out;
  FILE* pipe =
      popen((command + " " + path + (command.starts_with("pdftotext") ? " -" : "") + " 2>/dev/null").c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  std::filesystem::remove(path);
  std::vector<std::string> lines;
  std::istringstream in(out);
  // pdftotext starts each page after the first with a form feed.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

const char* const kTools[] = {"pdftotext -layout", "mutool draw -F text"};

// Every entry of a table of contents holds its number, its title, its dots and its page on one
// line; the word joiner before the page number is in no text.
TEST(ReadingOrder, OutlineEntriesKeepTheirPageNumbers) {
  std::vector<uint8_t> pdf =
      exported("/reading/outline.rnl",
               "#set heading(numbering: \"1.\")\n#outline()\n= Overview\nSome text.\n= Details\nMore text.\n"
               "= Closing\nEnd.\n");
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    std::vector<std::string> lines = extracted(pdf, tool);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Contents");
    const char* entries[] = {"1. Overview", "2. Details", "3. Closing"};
    for (size_t i = 0; i < 3; ++i) {
      const std::string& line = lines[i + 1];
      SCOPED_TRACE(line);
      EXPECT_EQ(line.rfind(entries[i], 0), 0u);
      EXPECT_NE(line.find(". . ."), std::string::npos);
      EXPECT_EQ(line.substr(line.size() - 2), " 1");
      EXPECT_EQ(line.find("\u2060"), std::string::npos);
    }
  }
}

// Small capitals share glyphs between upper- and lower-case letters, and with all capitals one
// run holds both: each text gets a glyph map of its own, so the line reads in order and exactly.
TEST(ReadingOrder, SmallCapitalsReadInPlace) {
  std::vector<uint8_t> pdf =
      exported("/reading/smallcaps.rnl", "#smallcaps[Small] and #smallcaps(all: true)[ALL Caps Too] ends.\n");
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    EXPECT_EQ(extracted(pdf, tool), std::vector<std::string>{"Small and ALL Caps Too ends."});
  }
  // A second document with the same glyphs for other texts, and a page that uses them both ways.
  pdf = exported("/reading/smallcaps-pages.rnl",
                 "#smallcaps(all: true)[Aa Aa]\n#pagebreak()\naA #smallcaps[aA] #smallcaps(all: true)[aA]\n");
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    EXPECT_EQ(extracted(pdf, tool), (std::vector<std::string>{"Aa Aa", "aA aA aA"}));
  }
}

}  // namespace reading_order_test
}  // namespace runel::compile_test
