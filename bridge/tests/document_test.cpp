// Whole documents through the entries: each page's display list against its golden dump
// (tests/data/NAME.dl, rewritten with RUNEL_UPDATE_GOLDEN=1), and the pages and text model against
// what poppler reads from the PDF of the same compile.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "command_output.h"
#include "display_list_dump.h"
#include "runel/test_support/golden.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::document_test {

namespace {

using command_output::run;

// The characters of a text that are not white space, which is how poppler (reading in content
// order, so that rotated text keeps its order) and the runs must agree: poppler writes breaks of
// its own between lines, and runs carry no line ends.
std::string ink(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\t' && c != '\f' && c != '\r') out += c;
  }
  return out;
}

// The "text" members of a text model, decoded, one after the other.
std::string run_texts(const std::string& json) {
  std::string out;
  const std::string key = "\"text\":\"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    while (at < json.size() && json[at] != '"') {
      if (json[at] == '\\') {
        char escape = json[++at];
        if (escape == 'u') {
          out += static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16));
          at += 4;
        } else {
          out += escape == 'n' ? '\n' : escape == 't' ? '\t' : escape;
        }
      } else {
        out += json[at];
      }
      at++;
    }
  }
  return out;
}

// Font and image indexes count every face and image this process entered, so the dump numbers
// them by first use instead: the golden files then hold whatever ran before.
std::string renumber(const std::string& dump, const std::string& prefix) {
  const std::regex pattern(prefix + "([0-9]+) ");
  std::map<std::string, size_t> seen;
  std::string out;
  auto at = dump.cbegin();
  for (std::sregex_iterator it(dump.begin(), dump.end(), pattern), end; it != end; ++it) {
    auto [entry, fresh] = seen.try_emplace((*it)[1].str(), seen.size());
    out.append(at, (*it)[0].first);
    out += prefix + std::to_string(entry->second) + " ";
    at = (*it)[0].second;
  }
  out.append(at, dump.cend());
  return out;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

struct Document {
  std::string name;
  std::string path;
};

const Document kDocuments[] = {
    {"report", std::string(RUNEL_EXAMPLES) + "/report/main.rnl"},
    {"shapes", std::string(RUNEL_BRIDGE_DATA) + "/shapes.rnl"},
};

class Documents : public ::testing::TestWithParam<Document> {};

void PrintTo(const Document& doc, std::ostream* out) { *out << doc.name; }

TEST_P(Documents, MatchTheirGoldenDumpsAndTheirPdf) {
  const Document& doc = GetParam();
  runel::test::TempFolder tmp;
  std::string source = read_text(doc.path);
  tmp.write("main.rnl", source);
  size_t length = 0;
  uint8_t* pdf = compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", source.c_str(), nullptr, nullptr, 0,
                                                 &length);
  ASSERT_NE(pdf, nullptr);
  std::string pdf_path = tmp.write("out.pdf", std::string(reinterpret_cast<const char*>(pdf), length));
  free_pdf_buffer(pdf);
  EXPECT_TRUE(run("qpdf --check " + pdf_path + " > /dev/null 2>&1").second);

  size_t pages = runel_page_count();
  ASSERT_GT(pages, 0u);
  auto [info, info_ok] = run("pdfinfo -f 1 -l " + std::to_string(pages) + " " + pdf_path);
  ASSERT_TRUE(info_ok);
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;

  std::string dumps;
  for (size_t page = 0; page < pages; page++) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    float w = 0, h = 0;
    ASSERT_EQ(runel_page_size(page, &w, &h), 1);
    char size_line[128];
    std::snprintf(size_line, sizeof size_line, "Page %4zu size:  %g x %g pts", page + 1, w, h);
    // pdfinfo prints the sizes with up to six significant digits, like %g.
    EXPECT_NE(info.find(size_line), std::string::npos) << size_line << "\n" << info;

    size_t list_length = 0;
    uint8_t* list = runel_page_display_list(page, &list_length);
    auto dump = display_list_dump::dump_display_list(std::span<const uint8_t>(list, list_length));
    free_image_buffer(list);
    ASSERT_TRUE(dump.is_ok()) << dump.error();
    dumps += "page " + std::to_string(page + 1) + "\n" + dump.value();

    char* json = runel_page_text_json(page);
    ASSERT_NE(json, nullptr);
    std::string model = run_texts(json);
    runel_free_string(json);
    auto [text, text_ok] = run("pdftotext -raw -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " " +
                               pdf_path + " -");
    ASSERT_TRUE(text_ok);
    EXPECT_EQ(ink(model), ink(text));
  }
  test_support::expect_golden(std::string(RUNEL_BRIDGE_DATA) + "/" + doc.name + ".dl", renumber(renumber(dumps, "glyphs font "), "image "));
}

INSTANTIATE_TEST_SUITE_P(Bridge, Documents, ::testing::ValuesIn(kDocuments),
                         [](const auto& info) { return info.param.name; });

}  // namespace runel::bridge::document_test
