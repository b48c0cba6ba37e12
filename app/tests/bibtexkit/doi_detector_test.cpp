/*
 * Checks how DOIs are found in free text, tested for validity, turned into resolver links and read
 * from an entry's doi field. Extraction is the lenient side, which drops prefixes, brackets and
 * closing punctuation, while validation wants the bare DOI and nothing round it. Normalizing and
 * linking accept the same loose text as extraction, so their rows repeat some of its edge cases.
 */
#include "bibtexkit/doi_detector.h"

#include <gtest/gtest.h>

#include "bibtexkit/bibtex_entry.h"

namespace {

TEST(DOIDetector, ExtractsAndCleans) {
  struct Row {
    const char* text;
    std::optional<const char*> doi;
  };
  // The part after "10." needs at least four digits, so 10.123 is refused. A bracket that closes
  // one inside the DOI stays, as in abc(1), while an unmatched one goes. In "10.1234/x.)" the
  // bracket goes and the full stop before it stays.
  const Row rows[] = {
      {"see doi:10.1000/xyz123.", "10.1000/xyz123"},
      {"DOI: 10.1000/xyz123", "10.1000/xyz123"},
      {"https://doi.org/10.1000/xyz123", "10.1000/xyz123"},
      {"http://doi.org/10.1000/xyz123", "10.1000/xyz123"},
      {"https://dx.doi.org/10.1000/xyz123", "10.1000/xyz123"},
      {"doi.org/10.1000/xyz123", "10.1000/xyz123"},
      {"(10.1000/abc)", "10.1000/abc"},
      {"10.1000/abc(1)", "10.1000/abc(1)"},
      {"<10.1000/abc>", "10.1000/abc"},
      {"[10.1000/abc]", "10.1000/abc"},
      {"{10.1000/abc}", "10.1000/abc"},
      {"\"10.1000/abc\"", "10.1000/abc"},
      {"10.1234/x.)", "10.1234/x."},
      {"10.1000.5.6/a;", "10.1000.5.6/a"},
      {"10.123/abc", std::nullopt},
      {"no doi here", std::nullopt},
      // ICU's \d takes any decimal digit.
      {"10.١٢٣٤/x", "10.١٢٣٤/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    QString text = QString::fromUtf8(row.text);
    std::optional<QString> doi = DOIDetector::extractDOI(text);
    // The explicit optional gives both arms of the choice one type.
    EXPECT_EQ(doi, row.doi ? std::optional<QString>(QString::fromUtf8(*row.doi)) : std::nullopt);
    EXPECT_EQ(DOIDetector::containsDOI(text), bool(row.doi));
  }
  // Matches come in text order and repeats are kept, so the first DOI is listed twice.
  EXPECT_EQ(DOIDetector::extractAllDOIs(QStringLiteral("10.1000/a, and 10.2000/b; then 10.1000/a.")),
            (QStringList{"10.1000/a", "10.2000/b", "10.1000/a"}));
  EXPECT_TRUE(DOIDetector::extractAllDOIs(QStringLiteral("none")).isEmpty());
}

TEST(DOIDetector, ValidatesAndNormalizes) {
  EXPECT_TRUE(DOIDetector::isValidDOI(QStringLiteral("10.1000/xyz")));
  // One reason for refusal each: leading space, prefix, empty suffix, three digits, inner space.
  for (const char* text : {" 10.1000/xyz", "doi:10.1000/xyz", "10.1000/", "10.100/x", "10.1000/a b"})
    EXPECT_FALSE(DOIDetector::isValidDOI(QString::fromUtf8(text))) << text;
  EXPECT_EQ(DOIDetector::normalize(QStringLiteral("doi:10.1000/xyz;")), QStringLiteral("10.1000/xyz"));
  EXPECT_FALSE(DOIDetector::normalize(QStringLiteral("no doi here")));
}

TEST(DOIDetector, LinksToTheResolver) {
  struct Row {
    const char* text;
    std::optional<const char*> link;
  };
  // The text is cut to its DOI before it is encoded, so a space or an apostrophe ends the link.
  // What remains is percent-encoded as UTF-8: é becomes the two bytes %C3%A9.
  const Row rows[] = {
      {"10.1000/xyz", "https://doi.org/10.1000/xyz"},
      {"10.1000/a b", "https://doi.org/10.1000/a"},
      {"10.1000/x<y", "https://doi.org/10.1000/x%3Cy"},
      {"10.1000/]x", "https://doi.org/10.1000/%5Dx"},
      {"https://doi.org/10.1000/a(b)!$&*+-.:;=@_~", "https://doi.org/10.1000/a(b)!$&*+-.:;=@_~"},
      {"10.1000/a'b,c", "https://doi.org/10.1000/a"},
      {"10.1000/é", "https://doi.org/10.1000/%C3%A9"},
      {"nothing", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::optional<QUrl> url = DOIDetector::doiURL(QString::fromUtf8(row.text));
    // Must stop the test on a mismatch, because the link is dereferenced below whenever there is a
    // URL.
    ASSERT_EQ(bool(url), bool(row.link));
    if (url) {
      EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(*row.link));
    }
  }
}

TEST(DOIDetector, EntryReadsItsDoiField) {
  BibTeXEntry none(BibTeXEntryType::Case::misc, QStringLiteral("k"));
  EXPECT_FALSE(none.doiURL());
  EXPECT_FALSE(none.normalizedDOI());
  EXPECT_FALSE(none.hasValidDOI());
  BibTeXEntry linked = none.settingField(QStringLiteral("doi"), QStringLiteral("https://doi.org/10.1000/xyz"));
  EXPECT_EQ(linked.normalizedDOI(), QStringLiteral("10.1000/xyz"));
  EXPECT_TRUE(linked.hasValidDOI());
  EXPECT_EQ(linked.doiURL()->toString(), QStringLiteral("https://doi.org/10.1000/xyz"));
  EXPECT_FALSE(none.settingField(QStringLiteral("doi"), QStringLiteral("10.99/x")).hasValidDOI());
}

}  // namespace
