/*
 * Tests how BibLibrary turns bibliography text into records and writes entries back as text.
 * parseRecords asks the installed bridge first and uses the built-in scanner when the answer is
 * null or can't be decoded; parse returns only the bridge's result and parseFallback only the
 * scanner's. FakeBibBridge swaps the bridge for the length of a scope, so a test can choose the
 * answer or force the fallback, while the last test runs against the real one. Ranges count UTF-16
 * units, so a record's raw text can be cut straight out of the QString.
 */
#include "core/bibliography/bib_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"

namespace bib_library_test {

// A bridge whose bibliography answer is the JSON a test hands in (null for none); releases are
// counted.
struct FakeBibBridge {
  // Static because parse and release are plain function pointers with no object to refer to. Only
  // one fake can therefore be in use at a time. The text is borrowed, so the caller must keep it
  // alive as long as the fake.
  static inline const char* answer = nullptr;
  static inline int releases = 0;
  // Hands out a heap copy, because release passes the pointer to free, which must never see a
  // string literal.
  static char* parse(const char*) noexcept { return answer ? strdup(answer) : nullptr; }
  static void release(char* text) noexcept {
    ++releases;
    std::free(text);
  }
  explicit FakeBibBridge(const char* json) {
    answer = json;
    releases = 0;
    // Starts from the real table, so functions other than these two keep their real behaviour.
    api = BridgeApi::real();
    api.bibParse = &parse;
    api.freeString = &release;
    previous = BridgeApi::install(&api);
  }
  // Runs even when a failed ASSERT leaves the test early, so the fake doesn't leak into the next
  // test.
  ~FakeBibBridge() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

// One line per record: type, key, range and fields as name=value.
QStringList summary(const QList<BibRecord>& records) {
  // Flattens records into text so that one list comparison covers type, key, range and fields, as
  // in "misc a 0+20 note=x". It shows value and not rawValue, so the delimiters are gone.
  QStringList lines;
  for (const BibRecord& record : records) {
    QString line = QStringLiteral("%1 %2 %3+%4").arg(record.entryType, record.key).arg(record.range.location).arg(record.range.length);
    for (const BibField& field : record.fields) line += QStringLiteral(" %1=%2").arg(field.name, field.value);
    lines << line;
  }
  return lines;
}

// An answer that can't be decoded is thrown away whole and the scanner takes over, but a record
// with a bad range is dropped alone. The text has 31 units, so 25+10 reaches past its end, and
// "again" repeats a range already taken by "a". In that row "a" has no note although the text has
// one, which shows that the bridge's records were used.
TEST(BibLibrary, BridgeAnswersAndWhenTheFallbackTakesOver) {
  const QString text = QStringLiteral("@misc{a, note = {x}}\n@misc{b,}\n");
  struct Case {
    const char* name;
    const char* json;
    QStringList expected;
  } cases[] = {
      {"an empty array is a result", "[]", {}},
      {"null brings in the fallback", nullptr, {"misc a 0+20 note=x", "misc b 21+9"}},
      {"a missing len brings in the fallback", R"([{"key":"a","kind":"misc","start":0,"fields":[]}])",
       {"misc a 0+20 note=x", "misc b 21+9"}},
      {"a wrong type brings in the fallback", R"([{"key":1,"kind":"misc","start":0,"len":3,"fields":[]}])",
       {"misc a 0+20 note=x", "misc b 21+9"}},
      {"the bridge's own records",
       R"([{"key":"a","kind":"MISC","start":0,"len":20,"fields":[{"name":"note","raw":"{x}","more":1}]}])",
       {"misc a 0+20 note=x"}},
      {"untrusted ranges are dropped",
       R"([{"key":"neg","kind":"misc","start":-1,"len":3,"fields":[]},
           {"key":"past","kind":"misc","start":25,"len":10,"fields":[]},
           {"key":"a","kind":"misc","start":0,"len":20,"fields":[]},
           {"key":"again","kind":"misc","start":0,"len":20,"fields":[]},
           {"key":"b","kind":"misc","start":21,"len":9,"fields":[]}])",
       {"misc a 0+20", "misc b 21+9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBibBridge bridge(c.json);
    EXPECT_EQ(summary(BibLibrary::parseRecords(text)), c.expected);
    // An answer must be released exactly once, even when its content is rejected; a null answer
    // must not be released at all.
    EXPECT_EQ(FakeBibBridge::releases, c.json ? 1 : 0);
  }
}

// Both records have the range 0+9, which fits the text exactly, so only their size can exclude
// them: one has a key of 10 MiB, the other 100000 fields.
TEST(BibLibrary, OversizedBridgeRecordsAreDroppedWithoutACrash) {
  const QString text = QStringLiteral("@misc{k,}");
  QByteArray json = R"([{"key":")" + QByteArray(10 << 20, 'k') + R"(","kind":"misc","start":0,"len":9,"fields":[]},)";
  json += R"({"key":"k","kind":"misc","start":0,"len":9,"fields":[)";
  for (int i = 0; i < 100000; ++i) json += (i ? "," : "") + QByteArray(R"({"name":"n","raw":"1"})");
  json += "]}]";
  FakeBibBridge bridge(json.constData());
  // Uses parse so that the fallback can't step in. An empty list means the answer was decoded and
  // its records dropped; nullopt would mean it was refused.
  const std::optional<QList<BibRecord>> records = BibLibrary::parse(text);
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->isEmpty());
}

TEST(BibLibrary, FallbackScanner) {
  // A null answer sends parseRecords to the scanner for every row. Braces count even inside
  // quotes: in title = "{" the depth goes from 1 to 2, the next } brings it back only to 1, and
  // the entry never closes. Text is split by visible characters, so a comma carrying a combining
  // mark separates nothing, yet the range 0+17 still counts that mark as a unit.
  FakeBibBridge bridge(nullptr);
  struct Case {
    const char* name;
    QString text;
    QStringList expected;
  } cases[] = {
      {"nested braces and a bare number", "@article{k1, title = {A {Nested} Title}, year = 2020}",
       {"article k1 0+53 title=A {Nested} Title year=2020"}},
      {"parentheses", "x @Book(k2, title = \"x\") y", {"book k2 2+22 title=x"}},
      {"comment, string, preamble and no type give nothing",
       "@comment{a} @String{s = {x}} @PREAMBLE{\"p\"} @{ k, } @misc{m,}", {"misc m 52+9"}},
      {"an address starts no entry", "write to me@host then @misc{m,}", {"misc m 22+9"}},
      {"an @ inside an entry starts none", "@misc{a, email = {me@misc{x}}}", {"misc a 0+30 email=me@misc{x}"}},
      {"an unbalanced quoted brace hides the rest", "@misc{a, title = \"{\"} @misc{b,}", {}},
      {"a value ends at its first comma", "@misc{a, note = {a}, {b}}", {"misc a 0+25 note=a"}},
      {"a body without comma is all key", "@misc{ just a key }", {"misc just a key 0+19"}},
      {"a name without = and an empty value are dropped", "@misc{a, lone, x = , y = 1}", {"misc a 0+27 y=1"}},
      {"a surrogate half is no letter", QString::fromUtf16(u"@ab\xD835{k,} @misc{m,}"), {"misc m 9+9"}},
      {"a comma with a combining mark is no comma", QString::fromUtf16(u"@misc{a\u0301,\u0301 b = 1}"),
       {QString::fromUtf16(u"misc a\u0301,\u0301 b = 1 0+17")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<BibRecord> records = BibLibrary::parseRecords(c.text);
    EXPECT_EQ(summary(records), c.expected);
    // The range and the raw text must describe the same stretch, or an edit made by range would
    // hit other text.
    for (const BibRecord& record : records) EXPECT_EQ(record.raw, c.text.mid(record.range.location, record.range.length));
  }
  const QList<BibRecord> nested = BibLibrary::parseFallback(QStringLiteral("@article{k1, title = {A {Nested} Title}, year = 2020}"));
  ASSERT_EQ(nested.size(), 1);
  // Three stages of one value: rawValue keeps the outer braces, value loses that one pair, and
  // displayValue drops the inner ones too.
  EXPECT_EQ(nested[0].fields[0].rawValue, QStringLiteral("{A {Nested} Title}"));
  EXPECT_EQ(BibLibrary::displayValue(nested[0].fields[0].value), QStringLiteral("A Nested Title"));
  EXPECT_EQ(nested[0].fields[1].rawValue, QStringLiteral("2020"));
  // Field names are looked up without regard to case, and a missing field gives nullopt, not an
  // empty string.
  EXPECT_EQ(nested[0].fieldValue(QStringLiteral("TITLE")), QStringLiteral("A {Nested} Title"));
  EXPECT_EQ(nested[0].fieldValue(QStringLiteral("journal")), std::nullopt);
}

TEST(BibLibrary, FieldHelpers) {
  // Looks only at the first and last character and removes one pair without matching braces, so
  // "{a} and {b}" becomes "a} and {b". A lone "{" stays, since one character can't be both ends.
  for (const auto& [raw, stripped] : std::initializer_list<std::pair<const char*, const char*>>{
           {"{a} and {b}", "a} and {b"}, {"{{Title}}", "{Title}"}, {"\"q\"", "q"}, {"{", "{"}, {"\"", "\""}, {"jan", "jan"}})
    EXPECT_EQ(BibLibrary::stripDelimiters(QString::fromUtf8(raw)), QString::fromUtf8(stripped)) << raw;
  EXPECT_EQ(BibLibrary::displayValue(QStringLiteral("  Caf\\'{e}\n {Bar}  baz ")), QStringLiteral("Café Bar baz"));

  // A null name builds a record with no fields, for the case without any author.
  const auto authors = [](const char* name, const char* value) {
    BibRecord record;
    if (name) record.fields = {BibField{QUuid::createUuid(), QString::fromUtf8(name), QString::fromUtf8(value), {}, false}};
    return BibLibrary::formatAuthors(record);
  };
  // The surname is the part before a comma or else the last word. Only a lower-case "and"
  // separates people, so "Jane Doe AND Richard Roe" counts as one person named Roe. An editor is
  // used when there is no author.
  EXPECT_EQ(authors("author", "Doe, Jane and Richard Roe"), QStringLiteral("Doe, Roe"));
  EXPECT_EQ(authors("Author", "Jane Doe AND Richard Roe"), QStringLiteral("Roe"));
  EXPECT_EQ(authors("editor", "Jane E. Doe"), QStringLiteral("Doe"));
  EXPECT_EQ(authors("note", "Jane Doe"), std::nullopt);
  EXPECT_EQ(authors(nullptr, nullptr), std::nullopt);

  EXPECT_EQ(BibLibrary::entryTypes().size(), 15);
  EXPECT_EQ(BibLibrary::requiredFields(QStringLiteral("conference")), QStringList({"author", "title", "booktitle", "year"}));
  EXPECT_EQ(BibLibrary::requiredFields(QStringLiteral("Article")), QStringList({"author", "title", "year"}));
  EXPECT_EQ(BibLibrary::suggestedFields(QStringLiteral("online")),
            QStringList({"organization", "year", "doi", "url", "note", "abstract", "keywords", "month"}));
}

TEST(BibLibrary, TwoEntriesOfOneKeyHaveTwoIds) {
  // The id joins the key and the start offset: the first entry takes 9 units and the line feed
  // one, so the second starts at 10. An edit that moves an entry therefore changes its id.
  const QList<BibRecord> records = BibLibrary::parseFallback(QStringLiteral("@misc{k,}\n@misc{k,}"));
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0].id(), QStringLiteral("k@0"));
  EXPECT_EQ(records[1].id(), QStringLiteral("k@10"));
}

// A field changed by the user: it has no raw text, so the serializer must choose the delimiters
// from the value.
BibField edited(const char* name, const QString& value) {
  return BibField{QUuid::createUuid(), QString::fromUtf8(name), value, {}, true};
}
// A field as read from a file, with its raw text kept and not marked as edited, so it can be
// written back unchanged.
BibField asParsed(const char* name, const char* raw) {
  return BibField{QUuid::createUuid(), QString::fromUtf8(name), BibLibrary::stripDelimiters(QString::fromUtf8(raw)),
                  QString::fromUtf8(raw), false};
}

TEST(BibLibrary, SerializeWritesTheCanonicalLayout) {
  EXPECT_EQ(BibLibrary::serialize("misc", "k", {}), QStringLiteral("@misc{k,\n}"));
  struct Case {
    QString value;
    const char* written;
  } values[] = {{"2020", "2020"}, {"0042", "0042"}, {"2020a", "{2020a}"}, {"-5", "{-5}"},
                {"12 34", "{12 34}"}, {"", "{}"}, {" 7 ", "7"}, {QString::fromUtf16(u"\u0663"), "{\u0663}"}};
  // An edited value is trimmed and goes without braces only if it consists of ASCII digits. " 7 "
  // becomes 7, while -5, an empty value and the non-ASCII digit U+0663 get braces.
  for (const Case& c : values)
    EXPECT_EQ(BibLibrary::serialize("misc", "k", {edited("year", c.value)}),
              QStringLiteral("@misc{k,\n  year = %1,\n}").arg(QString::fromUtf8(c.written)))
        << c.value.toStdString();
  // Unedited fields keep their raw text, because putting braces around "A" # jan would turn the
  // joined macro into plain text. The type and key are written as given, blanks and capitals
  // included.
  EXPECT_EQ(BibLibrary::serialize("Misc", " k ", {asParsed("title", "\"A\" # jan"), asParsed("month", "jan")}),
            QStringLiteral("@Misc{ k ,\n  title = \"A\" # jan,\n  month = jan,\n}"));
  // Names are padded to the longest one, so that a gets six extra blanks to line up with the seven
  // letters of journal.
  EXPECT_EQ(BibLibrary::serialize("article", "k", {edited("a", "x"), asParsed("journal", "{J}")}),
            QStringLiteral("@article{k,\n  a       = {x},\n  journal = {J},\n}"));
  // Width counts characters: an accented name written with a combining mark is one shorter.
  EXPECT_EQ(BibLibrary::serialize("misc", "k", {edited("ne\u0301e", "x"), edited("abcd", "y")}),
            QString::fromUtf8("@misc{k,\n  ne\u0301e  = {x},\n  abcd = {y},\n}"));
}

TEST(BibLibrary, AppendEntryLeavesOneBlankLine) {
  struct Case {
    const char* file;
    const char* joined;
  } cases[] = {{"a\n\n\n", "a\n\nE\n"}, {"a", "a\n\nE\n"}, {"a\n", "a\n\nE\n"}, {"", "E\n"}, {"a\r\n", "a\r\n\n\nE\n"},
               {"a\r\n\n", "a\r\n\n\nE\n"}};
  // Trailing line feeds are removed before the blank line and the entry are added; an empty file
  // gets no blank line. A \r\n pair counts as one character and is kept, so "a\r\n\n" loses only
  // its last line feed and ends up the same as "a\r\n".
  for (const Case& c : cases)
    EXPECT_EQ(BibLibrary::appendEntry("E", QString::fromUtf8(c.file)), QString::fromUtf8(c.joined)) << c.file;
}

TEST(BibLibrary, RealBridgeRangesCountUtf16Units) {
  const QString text = QString::fromUtf8("@misc{first, title = {Emoji \xF0\x9F\x98\x80 here}}\n\n@article{second,\n  year = 2020\n}\n");
  // No fake is installed here. The emoji is one character but two UTF-16 units and four UTF-8
  // bytes, so a range counted in bytes would make the first record 39 long instead of 37.
  const std::optional<QList<BibRecord>> records = BibLibrary::parse(text);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2);
  EXPECT_EQ((*records)[0].range.length, 37);  // 35 characters, one of them two units
  // The first record's 37 units and two line feeds put the second at 39.
  EXPECT_EQ((*records)[1].range.location, 39);
  // The bridge's raw value runs up to the closing brace, so it includes the line feed.
  EXPECT_EQ((*records)[1].fields.value(0).rawValue, QStringLiteral("2020\n"));
  for (const BibRecord& record : *records) EXPECT_EQ(record.raw, text.mid(record.range.location, record.range.length));
}

}  // namespace bib_library_test
