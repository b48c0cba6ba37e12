#include "bibtexkit/citation_style.h"

#include <gtest/gtest.h>

namespace {

using Style = BibTeXEntry::CitationStyle;
using Fields = QMap<QString, QString>;

BibTeXEntry entryWith(const Fields& fields) { return BibTeXEntry(BibTeXEntryType::Case::article, QStringLiteral("k"), fields); }

const Fields doeAndRoe{{"author", "Doe, Jane and Roe, Richard"}, {"title", "On Things"}, {"journal", "Journal of Stuff"},
                       {"volume", "12"}, {"number", "3"}, {"pages", "45-67"}, {"year", "2020"}};

TEST(CitationStyle, WritesTheFiveStyles) {
  BibTeXEntry entry = entryWith(doeAndRoe);
  EXPECT_EQ(entry.citation(Style::apa), QStringLiteral("Doe, Jane & Roe, Richard (2020). On Things. *Journal of Stuff*, *12*(3), 45-67."));
  EXPECT_EQ(entry.citation(Style::mla), QStringLiteral("Doe, Jane & Roe, Richard. \"On Things.\" *Journal of Stuff*, vol. 12, no. 3, 2020, pp. 45-67."));
  EXPECT_EQ(entry.citation(Style::chicago), QStringLiteral("Doe, Jane & Roe, Richard. \"On Things.\" *Journal of Stuff* 12, no. 3 (2020) : 45-67."));
  EXPECT_EQ(entry.citation(Style::ieee), QStringLiteral("J. Doe, R. Roe, \"On Things,\" *Journal of Stuff*, vol. 12, no. 3, pp. 45-67, 2020."));
  EXPECT_EQ(entry.citation(Style::harvard), QStringLiteral("Doe, Jane & Roe, Richard (2020) 'On Things', *Journal of Stuff*, vol. 12, no. 3, pp. 45-67."));
  EXPECT_EQ(entry.settingField(QStringLiteral("doi"), QStringLiteral("10.1000/xyz")).citation(Style::apa),
            entry.citation(Style::apa) + QStringLiteral(" https://doi.org/10.1000/xyz"));
}

TEST(CitationStyle, PartsComeAndGoWithTheirFields) {
  struct Row {
    const char* name;
    Fields fields;
    Style style;
    const char* expected;
  };
  const Fields titleOnly{{"title", "On Things"}, {"Title", "ignored"}, {"note", "ignored"}};
  const Fields three{{"author", "A, B and C, D and E, F"}};
  const Row rows[] = {
      {"nothing used", {{"note", "n"}, {"Title", "T"}}, Style::apa, ""},
      {"nothing used", {{"note", "n"}}, Style::ieee, ""},
      {"title", titleOnly, Style::apa, "On Things."},
      {"title", titleOnly, Style::mla, "\"On Things.\""},
      {"title", titleOnly, Style::chicago, "\"On Things.\""},
      {"title", titleOnly, Style::ieee, "\"On Things,\""},
      {"title", titleOnly, Style::harvard, "'On Things',"},
      {"three", three, Style::apa, "A, B et al."},
      {"three", three, Style::mla, "A, B et al.."},
      {"three", three, Style::chicago, "A, B et al.."},
      {"three", three, Style::harvard, "A, B et al."},
      {"three", three, Style::ieee, "B. A, D. C, F. E,"},
      {"empty volume", {{"volume", ""}}, Style::mla, "vol. ,"},
      {"volume without number", {{"journal", "J"}, {"volume", "1"}, {"year", "2000"}, {"pages", "5"}}, Style::chicago,
       "*J* (2000) : 5."},
      {"no volume", {{"journal", "J"}, {"pages", "45-67"}, {"number", "3"}}, Style::apa, "*J*, 45-67."},
      {"no journal", {{"volume", "1"}, {"pages", "2"}}, Style::apa, ""},
      {"doi alone", {{"doi", "10.1000/x"}}, Style::apa, "https://doi.org/10.1000/x"},
      {"doi alone", {{"doi", "10.1000/x"}}, Style::harvard, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + CitationStyles::rawValue(row.style).toStdString());
    EXPECT_EQ(entryWith(row.fields).citation(row.style), QString::fromUtf8(row.expected));
  }
}

TEST(CitationStyle, NamesAndAbbreviations) {
  struct Row {
    const char* name;
    const char* abbreviated;
  };
  const Row rows[] = {{"Doe, Jane Ann", "J. A. Doe"}, {"Doe, Jane, Jr.", "J. Doe"}, {"Jane Doe", "Jane Doe"},
                      {"Doe,Jane", "Doe,Jane"}, {"Doe, Émile", "É. Doe"}, {"Doe, ", " Doe"}};
  for (const Row& row : rows)
    EXPECT_EQ(BibTeXEntry::abbreviatedName(QString::fromUtf8(row.name)), QString::fromUtf8(row.abbreviated)) << row.name;

  EXPECT_EQ(CitationStyles::fromRawValue(QStringLiteral("Chicago")), Style::chicago);
  EXPECT_FALSE(CitationStyles::fromRawValue(QStringLiteral("chicago")));
  EXPECT_FALSE(CitationStyles::fromRawValue(QStringLiteral("Ieee")));
  for (Style style : CitationStyles::allCases()) EXPECT_EQ(CitationStyles::fromRawValue(CitationStyles::rawValue(style)), style);
  EXPECT_EQ(CitationStyles::allCases().size(), 5u);
  EXPECT_EQ(entryWith({{"author", "A"}}).citationAuthors(), QStringLiteral("A"));
  EXPECT_FALSE(entryWith({}).citationAuthors());
}

}  // namespace
