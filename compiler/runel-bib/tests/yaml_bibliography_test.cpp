/*
 * Tests the YAML bibliography reader through its public functions: that its two layouts give equal
 * entries, that the "date" field yields to "issued", and that wrong shapes are reported at the
 * right node. Lines and columns in the expected messages count from one, while the byte offsets
 * count from zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "runel/bib/yaml_bibliography.h"

namespace runel::bib {
namespace yaml_bibliography_test {

// The two texts differ in layout, in how the author and date are written and in whether the volume
// is quoted, and only the first has an unknown field. Equal results show that none of this reaches
// the entry.
TEST(YamlBibliography, KeyedAndCslYamlFormsAgree) {
  auto keyed = read_yaml_bibliography(
      "doe20:\n"
      "  type: article-journal\n"
      "  title: On <i>Things</i> and <span class=\"nocase\">DNA</span>\n"
      "  author: [\"Doe, Jane\", others]\n"
      "  issued: 2020-03\n"
      "  page: 10-12\n"
      "  volume: 3\n"
      "  custom: ignored\n");
  auto listed = read_yaml_bibliography(
      "references:\n"
      "- id: doe20\n"
      "  type: article-journal\n"
      "  title: On <i>Things</i> and <span class=\"nocase\">DNA</span>\n"
      "  author:\n  - family: Doe\n    given: Jane\n  - others\n"
      "  issued: {date-parts: [[2020, 3]]}\n"
      "  page: \"10-12\"\n"
      "  volume: \"3\"\n");
  ASSERT_TRUE(keyed.is_ok()) << keyed.error().message;
  ASSERT_TRUE(listed.is_ok()) << listed.error().message;
  ASSERT_EQ(keyed.value().size(), 1u);
  EXPECT_EQ(keyed.value(), listed.value());
  const Entry& e = keyed.value()[0];
  EXPECT_EQ(e.key, "doe20");
  EXPECT_EQ(e.title()->plain(), "On Things and DNA");
  // The segments are "On ", "Things", " and " and "DNA", so the marked ones are at 1 and 3.
  EXPECT_EQ(e.title()->segments[1].marks, Segment::Italic);
  EXPECT_EQ(e.title()->segments[3].marks, Segment::NoCase);
  EXPECT_TRUE(e.find_names("author")->and_others);
  // The formula, a space, "a" and "2" make four: delimiters that touch leave no empty segment
  // between them.
  EXPECT_EQ(csl_rich_text("$x^2$ <b>a<sup>2</sup></b>").segments.size(), 4u);
}

// "date", as number or text: a year, a month, a day, a range; "issued" wins over it.
TEST(YamlBibliography, DateIsTheIssuedDate) {
  struct Case {
    std::string_view date;
    Date expected;
  } cases[] = {
      {"1859", {DatePart{1859, 0, 0}, std::nullopt, false, false, false, ""}},
      {"\"1859\"", {DatePart{1859, 0, 0}, std::nullopt, false, false, false, ""}},
      {"1859-11", {DatePart{1859, 11, 0}, std::nullopt, false, false, false, ""}},
      {"1859-11-24", {DatePart{1859, 11, 24}, std::nullopt, false, false, false, ""}},
      {"1859/1860-02", {DatePart{1859, 0, 0}, DatePart{1860, 2, 0}, true, false, false, ""}},
      {"{date-parts: [[1859, 11, 24]]}", {DatePart{1859, 11, 24}, std::nullopt, false, false, false, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    auto r = read_yaml_bibliography("darwin:\n  title: Origin\n  date: " + std::string(c.date) + "\n");
    ASSERT_TRUE(r.is_ok()) << r.error().message;
    const Date* issued = r.value()[0].find_date("issued");
    ASSERT_TRUE(issued);
    EXPECT_EQ(*issued, c.expected);
  }
  // Both orders are tried because the reader treats them differently: it skips a "date" that comes
  // second and overwrites one that comes first.
  for (std::string_view both : {"a:\n  issued: 1860\n  date: 1859\n", "a:\n  date: 1859\n  issued: 1860\n"}) {
    auto r = read_yaml_bibliography(both);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r.value()[0].find_date("issued")->start->year, 1860);
    // The value is stored only under "issued", never under the name it was written with.
    EXPECT_EQ(r.value()[0].find_date("date"), nullptr);
  }
  // A bare list is refused even though it looks like date-parts. The message names the field as
  // written, "date", and not "issued".
  auto wrong = read_yaml_bibliography("a:\n  date: [1859]\n");
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().message, "expected a date for 'date' at line 2 column 9");
}

TEST(YamlBibliography, WrongShapesFailAtTheirNode) {
  struct Case {
    std::string_view text;
    const char* message;
    size_t at;
  } cases[] = {
      {"a:\n  issued: [1, 2]\n", "expected a date for 'issued' at line 2 column 11", 13},
      {"a:\n  issued: {date-parts: [[2020, 30]]}\n", "date part out of range at line 2 column 32", 34},
      {"a:\n  title: [x]\n", "expected text for 'title' at line 2 column 10", 12},
      {"a:\n  type: novel\n", "unknown entry type 'novel' at line 2 column 9", 11},
      {"a: 1\n", "expected an entry mapping at line 1 column 4", 3},
      {"- title: x\n", "entry without an id at line 1 column 3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_yaml_bibliography(c.text);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message, c.message);
    ASSERT_TRUE(r.error().range);
    // The range starts at the innermost node at fault: for the month 30 that is the number itself,
    // at byte 34, and not the date around it.
    EXPECT_EQ(r.error().range->start, c.at);
  }
  // The unclosed list fails in the YAML parser, before any entry is read, and the parser's
  // position has to reach the error's range.
  auto syntax = read_yaml_bibliography("a: [b\n");
  ASSERT_TRUE(syntax.is_err());
  EXPECT_TRUE(syntax.error().range.has_value());
  EXPECT_TRUE(read_yaml_bibliography("").is_ok());
}

}  // namespace yaml_bibliography_test
}  // namespace runel::bib
