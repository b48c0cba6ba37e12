/*
 * Pins how a BibTeXEntry and its type behave as values: field lookup and edits, splitting of
 * lists, years, required fields, equality, order, JSON and links. Many entries come from one
 * helper that fixes the type to article, and several tests walk a table of inputs with expected
 * results. Edits give a new entry that keeps the id, while equality ignores the id, so ids are
 * checked on their own.
 */
#include "bibtexkit/bibtex_entry.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

using Case = BibTeXEntryType::Case;
using Fields = QMap<QString, QString>;

// Entries made without a key share the same one, so they differ in their fields and in the id each
// is given.
BibTeXEntry article(const Fields& fields, const QString& key = QStringLiteral("key")) {
  return BibTeXEntry(Case::article, key, fields);
}

TEST(BibTeXEntry, AccessorsLookUpLowerCaseNames) {
  BibTeXEntry entry = article({{QStringLiteral("Title"), QStringLiteral("T")}});
  // The constructor keeps names as given, but lookups go to the lower-case name, so an entry
  // holding only `Title` has no title.
  EXPECT_FALSE(entry.title());
  EXPECT_FALSE(entry[QStringLiteral("title")]);
  EXPECT_FALSE(entry.isValid());
  // Setting a field lower-cases its name, so `title` is added beside the old `Title` and there are
  // two fields.
  BibTeXEntry set = entry.settingField(QStringLiteral("Title"), QStringLiteral("U"));
  EXPECT_EQ(set.id(), entry.id());
  EXPECT_EQ(set.fields().size(), 2);
  EXPECT_EQ(set.title(), QStringLiteral("U"));
  EXPECT_EQ(set[QStringLiteral("TITLE")], QStringLiteral("U"));

  // An empty optional removes the field, again by its lower-case name; `Title` with T is untouched
  // and still there in `many` below.
  BibTeXEntry removed = set.settingField(QStringLiteral("title"), std::nullopt);
  EXPECT_EQ(removed.id(), entry.id());
  EXPECT_FALSE(removed.title());
  BibTeXEntry many = removed.settingFields({{QStringLiteral("DOI"), QStringLiteral("d")}, {QStringLiteral("Title"), QStringLiteral("x")}});
  EXPECT_EQ(many.doi(), QStringLiteral("d"));
  EXPECT_EQ(many.fields().value(QStringLiteral("Title")), QStringLiteral("T"));
  EXPECT_EQ(many.fields().value(QStringLiteral("title")), QStringLiteral("x"));
}

TEST(BibTeXEntry, SplitsAuthorsAndKeywords) {
  struct Row {
    const char* field;
    const char* value;
    QStringList expected;
  };
  // Authors split at a lower-case `and` with a plain space on both sides, so `AND`, or a line
  // break in place of the first space, splits nothing. Parts lose the white space around them, the
  // em space included, and empty parts are dropped, so a trailing `and ` adds no author. Keywords
  // split at commas and semicolons alike.
  const Row rows[] = {
      {"author", "Smith, John and  Doe, Jane and ", {"Smith, John", "Doe, Jane"}},
      {"author", "A AND B", {"A AND B"}},
      {"author", "A\nand B", {"A\nand B"}},
      {"author", "\tA\u2003 and B", {"A", "B"}},
      {"keywords", "alpha, beta;gamma,, ;delta", {"alpha", "beta", "gamma", "delta"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    BibTeXEntry entry = article({{QString::fromUtf8(row.field), QString::fromUtf8(row.value)}});
    EXPECT_EQ(QString::fromUtf8(row.field) == u"author" ? entry.authors() : entry.keywords(), row.expected);
  }
  EXPECT_TRUE(article({}).authors().isEmpty());
  EXPECT_TRUE(article({}).keywords().isEmpty());
}

TEST(BibTeXEntry, ReadsOnlyWholeDecimalYears) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> year;
  };
  // The whole text must be a number, with at most a sign in front: a space, a brace or a letter
  // gives no year. The range is that of a signed 64-bit integer, so 9223372036854775807 is read
  // and one more is not.
  const Row rows[] = {
      {"2021", 2021}, {"-44", -44}, {"+7", 7}, {" 2021", std::nullopt}, {"2021a", std::nullopt},
      {"{2021}", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    BibTeXEntry entry = article({{QStringLiteral("year"), QString::fromUtf8(row.text)}});
    EXPECT_EQ(entry.year(), row.year);
    // The text itself stays available unchanged where no number could be read.
    EXPECT_EQ(entry.yearString(), QString::fromUtf8(row.text));
  }
}

TEST(BibTeXEntry, ValidityFollowsRequiredFields) {
  // A required field counts as present by its name alone, so values without text still make a
  // valid article.
  Fields full{{QStringLiteral("author"), QString()}, {QStringLiteral("title"), QString()},
              {QStringLiteral("journal"), QString()}, {QStringLiteral("year"), QString()}};
  EXPECT_TRUE(article(full).isValid());
  // Types that require nothing are valid with no fields at all.
  EXPECT_TRUE(BibTeXEntry(Case::misc, QStringLiteral("k")).isValid());
  EXPECT_TRUE(BibTeXEntry(BibTeXEntryType::custom(QStringLiteral("Thesis")), QStringLiteral("k")).isValid());
  BibTeXEntry book(Case::book, QStringLiteral("k"), {{QStringLiteral("title"), QStringLiteral("T")}});
  EXPECT_FALSE(book.isValid());
  EXPECT_EQ(book.missingRequiredFields(),
            (QSet<QString>{QStringLiteral("author"), QStringLiteral("publisher"), QStringLiteral("year")}));
}

TEST(BibTeXEntryType, RawValuesAndCustomTypes) {
  // Standard names are matched whatever their case; an unknown name becomes a custom type that
  // keeps its spelling.
  EXPECT_EQ(BibTeXEntryType(QStringLiteral("ARTICLE")), BibTeXEntryType(Case::article));
  BibTeXEntryType thesis(QStringLiteral("Thesis"));
  EXPECT_TRUE(thesis.isCustom());
  EXPECT_EQ(thesis.rawValue(), QStringLiteral("Thesis"));
  EXPECT_EQ(thesis.description(), QStringLiteral("Thesis"));
  EXPECT_EQ(thesis.symbolName(), QStringLiteral("doc"));
  EXPECT_TRUE(thesis.requiredFields().isEmpty());
  EXPECT_EQ(BibTeXEntryType::custom(QStringLiteral("my thesis")).localizedDescription(), QStringLiteral("My Thesis"));
  EXPECT_EQ(BibTeXEntryType(Case::booklet).symbolName(), QStringLiteral("doc"));
  EXPECT_EQ(BibTeXEntryType(Case::mastersthesis).localizedDescription(), QStringLiteral("Master's thesis"));

  // custom() does no such matching, so a custom `article` stays apart from the standard one, in
  // equality and in hash.
  BibTeXEntryType customArticle = BibTeXEntryType::custom(QStringLiteral("article"));
  EXPECT_NE(customArticle, BibTeXEntryType(Case::article));
  EXPECT_NE(qHash(customArticle), qHash(BibTeXEntryType(Case::article)));

  QList<BibTeXEntryType> all = BibTeXEntryType::allStandardTypes();
  // A standard type added or removed changes this count, and each must be found again from its raw
  // value below.
  ASSERT_EQ(all.size(), 17);
  EXPECT_EQ(all.first(), BibTeXEntryType(Case::article));
  EXPECT_EQ(all.last(), BibTeXEntryType(Case::dataset));
  for (const BibTeXEntryType& type : all) EXPECT_EQ(BibTeXEntryType(type.rawValue()), type);
}

TEST(BibTeXEntry, EqualityAndHashIgnoreIdRawTextAndKeyCase) {
  Fields fields{{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("year"), QStringLiteral("2020")}};
  BibTeXEntry a(Case::article, QStringLiteral("Key"), fields);
  // Differs from `a` in id, in the case of the key and in raw text. Equal entries must also hash
  // alike, or a hash set could keep both.
  BibTeXEntry b(Case::article, QStringLiteral("kEY"), fields, QStringLiteral("@article{kEY}"));
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // Case does count in field values: `t` is not `T`.
  EXPECT_NE(a, article({{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("year"), QStringLiteral("2020")}}, QStringLiteral("key")));
  EXPECT_NE(a, BibTeXEntry(BibTeXEntryType::custom(QStringLiteral("article")), QStringLiteral("Key"), fields));
}

TEST(BibTeXEntry, OrdersByNewerYearThenAuthorThenTitle) {
  // An argument without text leaves its field out, so the comparisons below meet missing fields.
  auto entry = [](const char* year, const char* author, const char* title) {
    Fields fields;
    if (*year) fields.insert(QStringLiteral("year"), QString::fromUtf8(year));
    if (*author) fields.insert(QStringLiteral("author"), QString::fromUtf8(author));
    if (*title) fields.insert(QStringLiteral("title"), QString::fromUtf8(title));
    return article(fields);
  };
  // The year decides first, newer before older, so Z of 2021 precedes A of 2019. If either side
  // has no year, years are passed over and the author decides, then the title. A missing title
  // comes before one that is there.
  EXPECT_LT(entry("2021", "Z", ""), entry("2019", "A", ""));
  EXPECT_LT(entry("", "A", "Z"), entry("2019", "B", "A"));
  EXPECT_LT(entry("2020", "A", "Z"), entry("2020", "B", "A"));
  EXPECT_LT(entry("2020", "A", "A"), entry("2020", "A", "B"));
  EXPECT_LT(entry("", "", ""), entry("", "", "A"));
  EXPECT_GE(entry("2019", "", ""), entry("2021", "", ""));
  EXPECT_LE(entry("", "", ""), entry("", "", ""));

  // A cycle under `<`: 2020 by A < none by M < 2021 by Z < 2020 by A.
  QList<BibTeXEntry> cycle{entry("2020", "A", ""), entry("", "M", ""), entry("2021", "Z", "")};
  // No order can satisfy such a cycle, and std::sort requires a comparison without one, so
  // sorted() has to cope by other means. Only the survival of all three entries is checked.
  QList<BibTeXEntry> out = sorted(cycle);
  ASSERT_EQ(out.size(), 3);
  for (const BibTeXEntry& e : cycle) EXPECT_TRUE(out.contains(e));
  // Any answer at all stays within the list.
  QList<BibTeXEntry> many;
  // Entries 0, 3, 6 and so on have no year, the others 2000. The temporary byte array lasts until
  // entry() has copied its text.
  for (int i = 0; i < 100; ++i) many.append(entry(i % 3 ? "2000" : "", "", QByteArray::number(i).constData()));
  // This comparison claims that each entry precedes the other, whichever way round they are
  // passed.
  EXPECT_EQ(sorted(many, [](const BibTeXEntry&, const BibTeXEntry&) { return true; }).size(), 100);
  QList<BibTeXEntry> byYear = sorted({entry("2019", "", ""), entry("2021", "", ""), entry("2020", "", "")});
  EXPECT_EQ(byYear[0].year(), 2021);
  EXPECT_EQ(byYear[2].year(), 2019);
}

TEST(BibTeXEntry, CodesThroughJson) {
  BibTeXEntry entry(BibTeXEntryType::custom(QStringLiteral("article")), QStringLiteral("k"),
                    {{QStringLiteral("Title"), QStringLiteral("T")}});
  QJsonObject json = entry.toJson();
  EXPECT_FALSE(json.contains(QStringLiteral("rawBibTeX")));
  std::optional<BibTeXEntry> back = BibTeXEntry::fromJson(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id(), entry.id());
  // JSON carries the type by name only, so a custom `article` comes back as the standard one,
  // while the id and the case of field names survive.
  EXPECT_EQ(back->type(), BibTeXEntryType(Case::article));
  EXPECT_EQ(back->fields().value(QStringLiteral("Title")), QStringLiteral("T"));
  EXPECT_FALSE(back->rawBibTeX());

  BibTeXEntry raw(Case::misc, QStringLiteral("k"), {}, QStringLiteral("@misc{k}"));
  EXPECT_EQ(BibTeXEntry::fromJson(raw.toJson())->rawBibTeX(), QStringLiteral("@misc{k}"));

  // Each of these keys is required; the raw text is not, as the first round trip showed.
  for (const char* key : {"id", "type", "citationKey", "fields"}) {
    SCOPED_TRACE(key);
    QJsonObject missing = json;
    missing.remove(QString::fromLatin1(key));
    EXPECT_FALSE(BibTeXEntry::fromJson(missing));
  }
  QJsonObject wrong = json;
  // A field value that is a number rejects the whole entry; it is neither converted nor skipped.
  wrong.insert(QStringLiteral("fields"), QJsonObject{{QStringLiteral("a"), 1}});
  EXPECT_FALSE(BibTeXEntry::fromJson(wrong));
  // Starts again from the good object, so that the id is the only thing wrong.
  wrong = json;
  wrong.insert(QStringLiteral("id"), QStringLiteral("not a uuid"));
  EXPECT_FALSE(BibTeXEntry::fromJson(wrong));
}

TEST(BibTeXEntry, UrlParsesOrIsNothing) {
  EXPECT_EQ(article({{QStringLiteral("url"), QStringLiteral("https://example.org/a")}}).url(),
            QUrl(QStringLiteral("https://example.org/a")));
  EXPECT_FALSE(article({{QStringLiteral("url"), QStringLiteral("")}}).url());
  // A space in the host and `%zz`, which is no percent code, must give nothing, not a repaired
  // address.
  EXPECT_FALSE(article({{QStringLiteral("url"), QStringLiteral("http://exa mple.org/%zz")}}).url());
  EXPECT_FALSE(article({}).url());
}

}  // namespace
