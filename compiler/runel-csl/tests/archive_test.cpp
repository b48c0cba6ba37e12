/*
 * Checks the built-in archive of citation styles and locales through its public lookups. Styles
 * are found by name, which gives a row, and the row leads to the raw data, the names, the title
 * and the parsed style. Locales are looked up either by exact code or as a chain that falls back
 * from the requested language to en-US. The last test puts a style's own terms in front of that
 * chain.
 */
#include "runel/csl/archive.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runel/csl/read.h"

namespace runel::csl {
namespace archive_test {

TEST(CslArchive, EveryRowReadsAsAnIndependentStyleOfItsClass) {
  ASSERT_EQ(builtin_style_count(), 80u);
  const std::set<std::string_view> notes = {"chicago-notes", "chicago-shortened-notes", "gb-7714-2015-note",
                                            "modern-humanities-research-association-notes", "turabian-fullnote-8"};
  // Counts the names of all rows: 80 primary names and 13 further ones make the 93 expected below,
  // so adding a style or an alias means changing these totals.
  size_t names = 0;
  for (size_t row = 0; row < builtin_style_count(); row++) {
    std::string_view primary = builtin_style_names(row)[0];
    names += builtin_style_names(row).size();
    // The file itself, unchanged, says its class.
    std::span<const uint8_t> data = builtin_style_data(row);
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // Only the text before the info element is searched, which keeps the match to the opening
    // style tag.
    std::string_view head = text.substr(0, text.find("<info>"));
    bool note = head.find("class=\"note\"") != std::string_view::npos;
    EXPECT_EQ(note, notes.count(primary) == 1) << primary;

    std::shared_ptr<const Style> style = builtin_style(row);
    ASSERT_NE(style, nullptr) << primary;
    EXPECT_EQ(style->class_ == StyleClass::Note, note) << primary;
    // Compares pointers, not contents: a second request has to return the same parsed object.
    EXPECT_EQ(builtin_style(row), style) << "read once";
    EXPECT_FALSE(builtin_style_title(row).empty());
  }
  EXPECT_EQ(names, 93u);
  // Rows run from 0 to 79, so 80 is the first index past the end and gives null.
  EXPECT_EQ(builtin_style(80), nullptr);
}

TEST(CslArchive, NamesAndTitles) {
  // Two failed lookups would also compare equal here; the next check dereferences both results and
  // so needs them to exist.
  EXPECT_EQ(find_builtin_style("ieee"), find_builtin_style("institute-of-electrical-and-electronics-engineers"));
  EXPECT_EQ(builtin_style(*find_builtin_style("ieee")),
            builtin_style(*find_builtin_style("institute-of-electrical-and-electronics-engineers")));
  // Lookup by name is case-sensitive.
  EXPECT_EQ(find_builtin_style("IEEE"), std::nullopt);
  EXPECT_EQ(find_builtin_style("chicago-fullnotes"), find_builtin_style("chicago-notes"));
  // A row's primary name comes first and its aliases after it, so the short alias is the last one.
  EXPECT_EQ(builtin_style_names(*find_builtin_style("apa")).back(), "apa");
  struct Row {
    std::string_view name, title;
  };
  const Row rows[] = {
      {"apa", "APA Style 7th edition"},
      {"mla", "MLA Handbook 9th edition (in-text citations)"},
      {"chicago-notes", "Chicago Manual of Style 18th edition (notes and bibliography)"},
      {"alphanumeric", "Alphanumeric"},
      {"ieee", "IEEE Reference Guide version 11.29.2023"},
      // The others are the files' own titles.
      {"nature", "Nature"},
      {"chicago-author-date", "Chicago Manual of Style 17th edition (author-date)"},
  };
  for (const Row& r : rows) EXPECT_EQ(builtin_style_title(*find_builtin_style(r.name)), r.title) << r.name;
  // Our own two styles read and have bibliographies.
  EXPECT_TRUE(builtin_style(*find_builtin_style("alphanumeric"))->bibliography.has_value());
  EXPECT_TRUE(builtin_style(*find_builtin_style("bristol-university-press"))->bibliography->hanging_indent);
}

TEST(CslArchive, LocaleLookup) {
  const Locale* de_at = builtin_locale("de-AT");
  ASSERT_NE(de_at, nullptr);
  EXPECT_EQ(de_at->lang, "de-AT");
  // This lookup takes the exact code and does no fallback; finding de-DE for "de" is the work of
  // locale_chain.
  EXPECT_EQ(builtin_locale("de"), nullptr);

  struct Case {
    std::string_view code;
    std::vector<std::string_view> files;
  };
  // The files are listed in search order. A regional code tries itself, then its language's main
  // region, then en-US; an unknown or empty code goes straight to en-US.
  const Case cases[] = {
      {"de-AT", {"de-AT", "de-DE", "en-US"}},
      {"de", {"de-DE", "en-US"}},
      {"pt", {"pt-PT", "en-US"}},
      {"zh", {"zh-CN", "en-US"}},
      {"la", {"la", "en-US"}},
      {"nb", {"nb-NO", "en-US"}},
      {"en-US", {"en-US"}},
      {"xx", {"en-US"}},
      {"", {"en-US"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> got;
    for (const Locale* l : locale_chain(nullptr, c.code).locales) got.push_back(*l->lang);
    EXPECT_EQ(got, c.files) << c.code;
  }
  EXPECT_EQ(locale_chain(nullptr, "de").term("and", TermForm::Long)->single, "und");
  EXPECT_EQ(locale_chain(nullptr, "xx").term("and", TermForm::Long)->single, "and");
}

TEST(CslArchive, StyleOverridesComeFirst) {
  auto r = read_style(R"csl(<style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" version="1.0">
<info><title>T</title></info>
<locale><terms><term name="and">plus</term><term name="in">inside</term></terms></locale>
<locale xml:lang="de"><terms><term name="and">sowie</term></terms></locale>
<locale xml:lang="de-AT"><terms><term name="in">drin</term></terms></locale>
<citation><layout><text term="and"/></layout></citation></style>)csl");
  // Stops the test on a failed read, since the value taken next exists only on success. The style
  // lives inside r, so r has to outlast the chains built from it.
  ASSERT_TRUE(r.is_ok()) << r.error().message;
  const Style& s = r.value();
  LocaleChain at = locale_chain(&s, "de-AT");
  ASSERT_EQ(at.locales.size(), 6u);  // three overrides, three files
  // The most specific override wins: de-AT has "in" but not "and", so "and" comes from the de
  // override, ahead of the one without a language.
  EXPECT_EQ(at.term("in", TermForm::Long)->single, "drin");
  EXPECT_EQ(at.term("and", TermForm::Long)->single, "sowie");
  // Neither German override applies to French, which leaves the one without a language.
  EXPECT_EQ(locale_chain(&s, "fr-FR").term("and", TermForm::Long)->single, "plus");
  // A term the style leaves alone comes from the file.
  EXPECT_EQ(locale_chain(&s, "fr-FR").term("page", TermForm::Short)->single, "p.");
}

}  // namespace archive_test
}  // namespace runel::csl
