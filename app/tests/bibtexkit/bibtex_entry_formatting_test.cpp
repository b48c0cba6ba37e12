/*
 * Pins the exact text that formatted() gives, first for one sample entry in several named styles,
 * then for a table of small entries at the edges. Whole strings are compared, so indent, commas,
 * field order and line ends all count.
 */
#include "bibtexkit/bibtex_entry.h"

#include <gtest/gtest.h>

namespace {

using Style = BibTeXEntry::FormattingStyle;

// The fields go into a map, which loses the order written here: by name they would run author,
// eprint, journal, title, year. The order in the expected texts therefore comes from the style.
BibTeXEntry doe2020() {
  return BibTeXEntry(BibTeXEntryType::Case::article, QStringLiteral("doe2020"),
                     {{QStringLiteral("author"), QStringLiteral("Doe, Jane")},
                      {QStringLiteral("title"), QStringLiteral("On Things")},
                      {QStringLiteral("journal"), QStringLiteral("Journal of Stuff")},
                      {QStringLiteral("year"), QStringLiteral("2020")},
                      {QStringLiteral("eprint"), QStringLiteral("1234")}});
}

TEST(EntryFormatting, WritesTheFourStyles) {
  EXPECT_EQ(doe2020().formatted(Style::standard()),
            QStringLiteral("@article{doe2020,\n"
                           "    author = {Doe, Jane},\n"
                           "    title = {On Things},\n"
                           "    journal = {Journal of Stuff},\n"
                           "    year = {2020},\n"
                           "    eprint = {1234}\n"
                           "}"));
  // Names are padded to the longest one present: journal has 7 letters, so author gets one extra
  // space before its equals sign, title two and year three.
  EXPECT_EQ(doe2020().formatted(Style::aligned()),
            QStringLiteral("@article{doe2020,\n"
                           "    author  = {Doe, Jane},\n"
                           "    title   = {On Things},\n"
                           "    journal = {Journal of Stuff},\n"
                           "    year    = {2020},\n"
                           "    eprint  = {1234}\n"
                           "}"));
  // This style leaves out fields it does not list: journal and eprint are dropped, and year, now
  // last, takes no comma.
  EXPECT_EQ(doe2020().formatted(Style::compact()),
            QStringLiteral("@article{doe2020,\n    author = {Doe, Jane},\n    title = {On Things},\n    year = {2020}\n}"));
  EXPECT_EQ(doe2020().description(), doe2020().formatted(Style::standard()));
  Style standard = Style::standard();
  // Alignment is the one difference between the two styles, so switching it on must make them
  // equal.
  standard.alignEquals = true;
  EXPECT_EQ(standard, Style::aligned());
}

TEST(EntryFormatting, EdgesOfTheFieldList) {
  using Fields = QMap<QString, QString>;
  struct Row {
    const char* name;
    BibTeXEntryType type;
    const char* key;
    Fields fields;
    const Style& style;
    const char* expected;
  };
  // With nothing to write, the entry closes right after the key, without a comma. Listed names
  // match by exact case, so `Author` is not the listed author: it follows title under the standard
  // style and is dropped under the compact one. In the aligned row, howpublished has 12 letters,
  // so doi gets nine extra spaces. Values are written as they stand, braces and line breaks
  // included.
  const Row rows[] = {
      {"no fields", BibTeXEntryType::Case::article, "key", {}, Style::standard(), "@article{key}"},
      {"none in order", BibTeXEntryType::Case::article, "key", {{"note", "n"}}, Style::minimal(), "@article{key}"},
      {"empty key", BibTeXEntryType::Case::article, "", {{"note", "n"}}, Style::standard(), "@article{,\n    note = {n}\n}"},
      {"custom type", BibTeXEntryType::custom("Thesis"), "k", {}, Style::standard(), "@Thesis{k}"},
      {"capital name after ordered", BibTeXEntryType::Case::misc, "k",
       {{"Author", "A"}, {"title", "T"}, {"zeta", "z"}}, Style::standard(),
       "@misc{k,\n    title = {T},\n    Author = {A},\n    zeta = {z}\n}"},
      {"capital name left out", BibTeXEntryType::Case::misc, "k", {{"Author", "A"}}, Style::compact(), "@misc{k}"},
      {"eprint before urldate", BibTeXEntryType::Case::misc, "k", {{"urldate", "u"}, {"eprint", "e"}},
       Style::standard(), "@misc{k,\n    eprint = {e},\n    urldate = {u}\n}"},
      {"aligned doi", BibTeXEntryType::Case::misc, "k", {{"doi", "d"}, {"howpublished", "h"}}, Style::aligned(),
       "@misc{k,\n    howpublished = {h},\n    doi          = {d}\n}"},
      {"value unchanged", BibTeXEntryType::Case::misc, "k", {{"note", "a}\nb"}}, Style::aligned(),
       "@misc{k,\n    note = {a}\nb}\n}"},
  };
  for (const Row& row : rows) {
    // The rows share one check, so the trace is what tells which row failed.
    SCOPED_TRACE(row.name);
    BibTeXEntry entry(row.type, QString::fromUtf8(row.key), row.fields);
    EXPECT_EQ(entry.formatted(row.style), QString::fromUtf8(row.expected));
  }
  // A name listed twice in the order is written twice: the list is followed without removing
  // repeats.
  Style twice{{QStringLiteral("note"), QStringLiteral("note")}, false, QStringLiteral("\t"), false};
  EXPECT_EQ(BibTeXEntry(BibTeXEntryType::Case::misc, QStringLiteral("k"), {{QStringLiteral("note"), QStringLiteral("n")}})
                .formatted(twice),
            QStringLiteral("@misc{k,\n\tnote = {n},\n\tnote = {n}\n}"));
}

}  // namespace
