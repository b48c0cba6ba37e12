/*
 * Checks the citation text an entry gives in five styles, first with a full set of fields and then
 * with fields missing. A helper wraps a field map in an article with a fixed key, so the rows
 * differ just in fields and style. The last test covers the parts the citations are built on:
 * abbreviated names, the author list and the raw names of the styles.
 */
#include "bibtexkit/citation_style.h"

#include <gtest/gtest.h>

namespace {

using Citation = BibTeXEntry::CitationStyle;
using Fields = QMap<QString, QString>;

BibTeXEntry entryWith(const Fields& fields) { return BibTeXEntry(BibTeXEntryType::Case::article, QStringLiteral("k"), fields); }

// The map sorts by key, so the order written here has no effect; the order of the parts in a
// citation comes from the style.
const Fields doeAndRoe{{"author", "Doe, Jane and Roe, Richard"}, {"title", "On Things"}, {"journal", "Journal of Stuff"},
                       {"volume", "12"}, {"number", "3"}, {"pages", "45-67"}, {"year", "2020"}};

TEST(CitationStyle, WritesTheFiveStyles) {
  BibTeXEntry entry = entryWith(doeAndRoe);
  EXPECT_EQ(entry.citation(Citation::apa), QStringLiteral("Doe, Jane & Roe, Richard (2020). On Things. *Journal of Stuff*, *12*(3), 45-67."));
  EXPECT_EQ(entry.citation(Citation::mla), QStringLiteral("Doe, Jane & Roe, Richard. \"On Things.\" *Journal of Stuff*, vol. 12, no. 3, 2020, pp. 45-67."));
  EXPECT_EQ(entry.citation(Citation::chicago), QStringLiteral("Doe, Jane & Roe, Richard. \"On Things.\" *Journal of Stuff* 12, no. 3 (2020) : 45-67."));
  EXPECT_EQ(entry.citation(Citation::ieee), QStringLiteral("J. Doe, R. Roe, \"On Things,\" *Journal of Stuff*, vol. 12, no. 3, pp. 45-67, 2020."));
  EXPECT_EQ(entry.citation(Citation::harvard), QStringLiteral("Doe, Jane & Roe, Richard (2020) 'On Things', *Journal of Stuff*, vol. 12, no. 3, pp. 45-67."));
  // Setting a field gives a changed entry and leaves this one alone, or the right side would carry
  // the link as well.
  EXPECT_EQ(entry.settingField(QStringLiteral("doi"), QStringLiteral("10.1000/xyz")).citation(Citation::apa),
            entry.citation(Citation::apa) + QStringLiteral(" https://doi.org/10.1000/xyz"));
}

TEST(CitationStyle, PartsComeAndGoWithTheirFields) {
  struct Row {
    const char* name;
    Fields fields;
    Citation style;
    const char* expected;
  };
  // Field names are matched by case: the map holds both title and Title, and the second must not
  // reach the citation.
  const Fields titleOnly{{"title", "On Things"}, {"Title", "ignored"}, {"note", "ignored"}};
  const Fields three{{"author", "A, B and C, D and E, F"}};
  // Some parts depend on others. In APA volume and pages without a journal give nothing, and in
  // Chicago volume 1 without a number is left out, which gives "*J* (2000) : 5.".
  const Row rows[] = {
      {"nothing used", {{"note", "n"}, {"Title", "T"}}, Citation::apa, ""},
      {"nothing used", {{"note", "n"}}, Citation::ieee, ""},
      {"title", titleOnly, Citation::apa, "On Things."},
      {"title", titleOnly, Citation::mla, "\"On Things.\""},
      {"title", titleOnly, Citation::chicago, "\"On Things.\""},
      {"title", titleOnly, Citation::ieee, "\"On Things,\""},
      {"title", titleOnly, Citation::harvard, "'On Things',"},
      {"three", three, Citation::apa, "A, B et al."},
      {"three", three, Citation::mla, "A, B et al.."},
      {"three", three, Citation::chicago, "A, B et al.."},
      {"three", three, Citation::harvard, "A, B et al."},
      {"three", three, Citation::ieee, "B. A, D. C, F. E,"},
      {"empty volume", {{"volume", ""}}, Citation::mla, "vol. ,"},
      {"volume without number", {{"journal", "J"}, {"volume", "1"}, {"year", "2000"}, {"pages", "5"}}, Citation::chicago,
       "*J* (2000) : 5."},
      {"no volume", {{"journal", "J"}, {"pages", "45-67"}, {"number", "3"}}, Citation::apa, "*J*, 45-67."},
      {"no journal", {{"volume", "1"}, {"pages", "2"}}, Citation::apa, ""},
      {"doi alone", {{"doi", "10.1000/x"}}, Citation::apa, "https://doi.org/10.1000/x"},
      {"doi alone", {{"doi", "10.1000/x"}}, Citation::harvard, ""},
  };
  for (const Row& row : rows) {
    // Several rows share a name, so the style is added to tell them apart.
    SCOPED_TRACE(std::string(row.name) + " " + CitationStyles::rawValue(row.style).toStdString());
    EXPECT_EQ(entryWith(row.fields).citation(row.style), QString::fromUtf8(row.expected));
  }
}

TEST(CitationStyle, NamesAndAbbreviations) {
  struct Row {
    const char* name;
    const char* abbreviated;
  };
  // The split is at a comma followed by a space, so "Doe,Jane" stays whole. Parts after the second
  // are dropped: "Doe, Jane, Jr." becomes "J. Doe".
  const Row rows[] = {{"Doe, Jane Ann", "J. A. Doe"}, {"Doe, Jane, Jr.", "J. Doe"}, {"Jane Doe", "Jane Doe"},
                      {"Doe,Jane", "Doe,Jane"}, {"Doe, Émile", "É. Doe"}, {"Doe, ", " Doe"}};
  for (const Row& row : rows)
    EXPECT_EQ(BibTeXEntry::abbreviatedName(QString::fromUtf8(row.name)), QString::fromUtf8(row.abbreviated)) << row.name;

  EXPECT_EQ(CitationStyles::fromRawValue(QStringLiteral("Chicago")), Citation::chicago);
  EXPECT_FALSE(CitationStyles::fromRawValue(QStringLiteral("chicago")));
  EXPECT_FALSE(CitationStyles::fromRawValue(QStringLiteral("Ieee")));
  for (Citation style : CitationStyles::allCases()) EXPECT_EQ(CitationStyles::fromRawValue(CitationStyles::rawValue(style)), style);
  // The loop above would pass on an empty list, so the count is checked too.
  EXPECT_EQ(CitationStyles::allCases().size(), 5u);
  EXPECT_EQ(entryWith({{"author", "A"}}).citationAuthors(), QStringLiteral("A"));
  // Without an author field there is no value at all, as opposed to an empty string.
  EXPECT_FALSE(entryWith({}).citationAuthors());
}

}  // namespace
