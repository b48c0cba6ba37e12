/*
 * Pins down which entries, field values and errors the parser gives for a text, under the default
 * and the strict options. Most tests go through parsed(), which expects success and hands back the
 * entries; the error tests call parse directly and look at kind, position and message. Small
 * tables cover single values and faults, then large synthetic texts and two .bib files read from
 * disk cover scale. Error positions count characters as a reader sees them, and characters() does
 * the same count independently for the generated file.
 */
#include "bibtexkit/bibtex_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextBoundaryFinder>

namespace {

using Options = BibTeXParser::Options;
using Kind = BibTeXParser::Error::Kind;

QList<BibTeXEntry> parsed(const QString& text, const Options& options = Options::default_) {
  BibTeXParser::Result result = BibTeXParser::parse(text, options);
  // EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function that
  // returns one. After a failure the entries are still handed back, so callers check their number
  // before indexing.
  EXPECT_TRUE(result.ok()) << (result.error ? result.error->errorDescription().toStdString() : "");
  return result.entries;
}

// Counts grapheme clusters: toNextBoundary steps from one to the next and gives -1 past the end.
// An e with a combining accent followed by CR LF is four code units but counts as 2.
qsizetype characters(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

TEST(BibTeXParser, ReadsAnEntryWithBothOptionSets) {
  const QString text = QStringLiteral("  @article{smith2020, Title = {A Study \\\"o}, YEAR = 2020}  ");
  QList<BibTeXEntry> entries = parsed(text);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].type(), BibTeXEntryType(BibTeXEntryType::Case::article));
  EXPECT_EQ(entries[0].citationKey(), QStringLiteral("smith2020"));
  EXPECT_EQ(entries[0].fields(), (QMap<QString, QString>{{"title", "A Study ö"}, {"year", "2020"}}));
  EXPECT_FALSE(entries[0].rawBibTeX());

  entries = parsed(text, Options::strict);
  ASSERT_EQ(entries.size(), 1);
  // Strict also lower-cases the names, but leaves the LaTeX accent as written and keeps the source
  // text, without the blanks around the entry.
  EXPECT_EQ(entries[0].fields(), (QMap<QString, QString>{{"title", "A Study \\\"o"}, {"year", "2020"}}));
  EXPECT_EQ(entries[0].rawBibTeX(), QStringLiteral("@article{smith2020, Title = {A Study \\\"o}, YEAR = 2020}"));

  Options keepNames = Options::default_;
  keepNames.normalizeFieldNames = false;
  entries = parsed(text, keepNames);
  ASSERT_EQ(entries.size(), 1);
  // The lookup behind title() wants the lower-case name, so a field kept as "Title" is not found
  // by it.
  EXPECT_FALSE(entries[0].title());
  EXPECT_EQ(entries[0].fields().value(QStringLiteral("Title")), QStringLiteral("A Study ö"));
}

TEST(BibTeXParser, ReadsValues) {
  struct Row {
    const char* value;
    const char* expected;
  };
  // Parts joined by # are put side by side with their delimiters, and only the outermost pair
  // comes off: {A} # {B} becomes {A}{B} and then A}{B. Quotes come off before braces, so "{Title}"
  // loses both, while {{Title}} loses one pair of braces. Month names match in any case; other
  // bare words stay as they are.
  const Row rows[] = {
      {"jan", "January"},
      {"Jan", "January"},
      {"DEC", "December"},
      {"janvier", "janvier"},
      {"\"{Title}\"", "Title"},
      {"{{Title}}", "{Title}"},
      {"\"a \\\" b\"", "a \\\" b"},
      {"\"A\" # \" and \" # \"B\"", "A\"\" and \"\"B"},
      {"{A} # {B}", "A}{B"},
      {"2020 ~ x_1", "2020x_1"},
      {"{a {b} c}", "a {b} c"},
      {"{a, b)}", "a, b)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    QString text = QStringLiteral("@misc{k, f = ") + QString::fromUtf8(row.value) + QStringLiteral(", g = 1}");
    QList<BibTeXEntry> entries = parsed(text, Options::strict);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0][QStringLiteral("f")], QString::fromUtf8(row.expected));
    // Shows that the value before ended at the right comma, with none of the next field swallowed.
    EXPECT_EQ(entries[0][QStringLiteral("g")], QStringLiteral("1"));
  }
}

TEST(BibTeXParser, ReadsTheShapesOfAFile) {
  QList<BibTeXEntry> entries = parsed(QStringLiteral(
      "ignored text\r\n"
      "@book{a, title = {First}, title = {Second}}\r\n"
      "% @article{hidden, title = {x}}\r\n"
      "@comment{anything, even = {braces}}\n"
      "@string{acm = \"ACM\"}\n"
      "@preamble{\"x\"}\n"
      "@misc(key, note = {n})\n"
      "@online{open, title = {runs to the end"));
  // The book, the string, the preamble, the misc and the online entry; the % line and @comment
  // give none, although they hold text that looks like fields.
  ASSERT_EQ(entries.size(), 5);
  // Of two fields with one name the later wins.
  EXPECT_EQ(entries[0].title(), QStringLiteral("Second"));
  EXPECT_EQ(entries[1].type().rawValue(), QStringLiteral("string"));
  EXPECT_EQ(entries[1].type(), BibTeXEntryType(QStringLiteral("string")));
  // A macro's name is read as the key; its nameless value is dropped.
  EXPECT_EQ(entries[1].citationKey(), QStringLiteral("acm"));
  EXPECT_TRUE(entries[1].fields().isEmpty());
  EXPECT_EQ(entries[2].citationKey(), QStringLiteral("\"x\""));
  EXPECT_EQ(entries[3].citationKey(), QStringLiteral("key"));
  EXPECT_EQ(entries[3][QStringLiteral("note")], QStringLiteral("n"));
  // The brace has no partner, so it is not stripped as a delimiter and stays in the value.
  EXPECT_EQ(entries[4].title(), QStringLiteral("{runs to the end"));
  // Text without entries is a success with an empty list, unlike blank input, which is an error.
  EXPECT_TRUE(parsed(QStringLiteral("no entries here")).isEmpty());
  EXPECT_TRUE(parsed(QStringLiteral("@comment{x}")).isEmpty());
}

TEST(BibTeXParser, ReportsErrorsWithCharacterPositions) {
  struct Row {
    const char* text;
    BibTeXParser::Error error;
    const char* message;
  };
  // Positions start at 0 and leave out blanks at the start of the input: in "  @article x" the x
  // is character 9 once the two spaces are gone. In the decomposed é row, é is 0, CR LF is 1, @ is
  // 2 and the closing brace is 8.
  const Row rows[] = {
      {"   ", {Kind::emptyInput, 0, {}}, "The input string is empty"},
      {"\r\n\t", {Kind::emptyInput, 0, {}}, "The input string is empty"},
      {"@ article{x,}", {Kind::invalidEntryType, 1, {}}, "Invalid entry type at position 1"},
      {"  @article x", {Kind::missingOpeningBrace, 9, {}}, "Missing opening brace at position 9"},
      {"@article", {Kind::missingOpeningBrace, 8, {}}, "Missing opening brace at position 8"},
      {"@book{, title = {T}}", {Kind::missingCitationKey, 6, "book"}, "Missing citation key for @book at position 6"},
      // Characters, not code units: é decomposed and CR LF are one each.
      {"e\u0301\r\n@Book{}", {Kind::missingCitationKey, 8, "Book"}, "Missing citation key for @Book at position 8"},
      {"@misc{k}\n@", {Kind::invalidEntryType, 10, {}}, "Invalid entry type at position 10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    BibTeXParser::Result result = BibTeXParser::parse(QString::fromUtf8(row.text), Options::default_);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, row.error);
    EXPECT_EQ(result.error->errorDescription(), QString::fromUtf8(row.message));
    // An error discards what was read before it: "@misc{k}" in the last row is complete, yet no
    // entry comes back.
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_FALSE(BibTeXParser::parseOrNil(QString::fromUtf8(row.text)));
  }
  // These kinds are built by hand, as no row above produces them. The outer parentheses keep the
  // commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((BibTeXParser::Error{Kind::invalidFieldValue, 3, "title"}).errorDescription(),
            QStringLiteral("Invalid value for field 'title' at position 3"));
  EXPECT_EQ((BibTeXParser::Error{Kind::unexpectedCharacter, 4, "#"}).errorDescription(),
            QStringLiteral("Unexpected character '#' at position 4"));
  EXPECT_EQ((BibTeXParser::Error{Kind::unmatchedBraces, 5, {}}).errorDescription(),
            QStringLiteral("Unmatched braces at position 5"));
  EXPECT_EQ((BibTeXParser::Error{Kind::noEntriesFound, 0, {}}).errorDescription(),
            QStringLiteral("No valid BibTeX entries were found"));
}

TEST(BibTeXParser, ReadsPathologicalInputInLinearTime) {
  // No recursion and no quadratic rescans: each of these would take minutes otherwise.
  EXPECT_TRUE(parsed(QString(10'000'000, u'{')).isEmpty());
  QString quoted = QStringLiteral("@misc{k, note = \"") + QString(1'000'000, u'x') + QStringLiteral("\"}");
  QList<BibTeXEntry> entries = parsed(quoted, Options::strict);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0][QStringLiteral("note")]->size(), 1'000'000);
  // The default options remove all 100,000 pairs of braces, where strict would take off just the
  // outer one.
  QString nested = QStringLiteral("@misc{k, note = ") + QString(100'000, u'{') + u'x' + QString(100'000, u'}') + u'}';
  entries = parsed(nested);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0][QStringLiteral("note")], QStringLiteral("x"));
}

QString generatedFile() {
  QFile file(QStringLiteral(VOREL_BIBTEXKIT_DATA "/generated.bib"));
  // If the file does not open, readAll gives an empty text, and the tests using it fail as well.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

TEST(BibTeXParser, ReadsTheGeneratedFile) {
  const QString text = generatedFile();
  for (const Options& options : {Options::default_, Options::strict}) {
    QList<BibTeXEntry> entries = parsed(text, options);
    // 5,000 entries, three string macros and a preamble; comments give nothing.
    ASSERT_EQ(entries.size(), 5004);
    EXPECT_EQ(entries[4].citationKey(), QStringLiteral("key0"));
    EXPECT_EQ(entries[5003].citationKey(), QStringLiteral("key4999"));
    // The macros and the preamble fill indexes 0 to 3, so key number n stands at index n + 4.
    for (qsizetype i = 4; i < entries.size(); ++i) {
      if (entries[i].citationKey() != QStringLiteral("key") + QString::number(i - 4)) FAIL() << i;
    }
    // Macro names are not replaced by their text. The quotes are inner ones, left by joining the
    // parts as they stand, since the value neither starts nor ends with a quote.
    EXPECT_EQ(entries[4][QStringLiteral("publisher")], QStringLiteral("acm\" and \"ieee"));
    EXPECT_TRUE(entries[5003][QStringLiteral("note")]->startsWith(QStringLiteral("{an unclosed brace")));
    if (options.preserveRawBibTeX) {
      for (const BibTeXEntry& entry : entries) {
        if (!text.contains(*entry.rawBibTeX())) FAIL() << entry.citationKey().toStdString();
      }
    }
  }
  QList<BibTeXEntry> converted = parsed(text);
  EXPECT_FALSE(converted[4][QStringLiteral("author")]->contains(u'\\'));
}

TEST(BibTeXParser, StopsAtTheFirstBrokenEntryOfTheGeneratedFile) {
  const QString text = generatedFile();
  qsizetype middle = text.indexOf(QStringLiteral("@article{key2506,"));
  // indexOf gives -1 if the entry is missing, and inserting there would not break the file at the
  // place meant.
  ASSERT_GT(middle, 0);
  struct Row {
    const char* inserted;
    Kind kind;
    qsizetype offset;
  };
  const Row rows[] = {{"@book{, title = {T}}\n", Kind::missingCitationKey, 6},
                      {"@ article{x, title = {T}}\n", Kind::invalidEntryType, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inserted);
    QString broken = text;
    broken.insert(middle, QString::fromUtf8(row.inserted));
    // Later ones are never reached.
    broken.append(QStringLiteral("\n@ x"));
    BibTeXParser::Result result = BibTeXParser::parse(broken, Options::default_);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, row.kind);
    // The offset counts from the start of the inserted text, which is ASCII, so its code units and
    // characters agree: in "@book{," the comma is at 6.
    qsizetype position = characters(broken.left(middle)) + row.offset;
    EXPECT_EQ(result.error->position, position);
    EXPECT_TRUE(result.error->errorDescription().endsWith(QStringLiteral(" at position ") + QString::number(position)));
    // Even key0 to key2505, which stand before the broken entry, are not returned.
    EXPECT_TRUE(result.entries.isEmpty());
  }
}

// scripts/install-deps.sh installs pdfLaTeX, whose texlive-base brings this file.
TEST(BibTeXParser, ReadsTexLiveExample) {
  QFile file(QStringLiteral("/usr/share/texlive/texmf-dist/bibtex/bib/base/xampl.bib"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "texlive-base's xampl.bib is missing: run scripts/install-deps.sh";
  const QString text = QString::fromUtf8(file.readAll());
  for (const Options& options : {Options::default_, Options::strict}) {
    QList<BibTeXEntry> entries = parsed(text, options);
    // Its preamble and three string macros among them.
    EXPECT_EQ(entries.size(), 40);
    qsizetype strings = 0;
    for (const BibTeXEntry& entry : entries) strings += entry.type().rawValue().toLower() == u"string";
    EXPECT_EQ(strings, 3);
    for (const BibTeXEntry& entry : entries) {
      // A macro's name is followed by "=" and a preamble has no key, so neither would be found as
      // "{key,".
      if (entry.type().rawValue().toLower() == u"string" || entry.type().rawValue().toLower() == u"preamble") continue;
      EXPECT_TRUE(text.contains(u'{' + entry.citationKey() + u',')) << entry.citationKey().toStdString();
    }
  }
}

}  // namespace
