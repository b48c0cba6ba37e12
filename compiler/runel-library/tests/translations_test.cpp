#include "runel/library/text/translations.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/assets/translations.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/layout/page_term.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace translations_test {

Lang lang(std::string_view code) { return Lang::parse(code).value(); }
Region region(std::string_view code) { return Region::parse(code).value(); }

std::string outcome(std::string_view text) {
  auto parsed = parse_translation_file(text);
  if (!parsed.is_ok()) return "error: " + std::string(parsed.error());
  std::string out;
  for (const auto& [key, term] : parsed.value().entries())
    out += "[" + std::string(key) + "=" + std::string(term) + "]";
  return out;
}

TEST(TranslationFile, ParsesLiteralTexts) {
  struct Case {
    const char* name;
    std::string_view text;
    const char* expected;
  };
  const Case cases[] = {
      {"entries with spaces trimmed", "  figure = Fig.  \ntable=Tableau\n", "[figure=Fig.][table=Tableau]"},
      {"a term keeps inner spaces and later equals signs", "outline = Table des matières\nx = a = b",
       "[outline=Table des matières][x=a = b]"},
      {"comments, indented ones too", "# footnote =\n  #raw=\npage = page", "[page=page]"},
      {"an empty text", " \n\t", ""},
      {"only comments", "# figure =\n# table =\n", ""},
      {"carriage returns before line feeds", "figure = Figure\r\ntable = Table\r\n", "[figure=Figure][table=Table]"},
      {"the key may be empty", "= Nothing", "[=Nothing]"},
      {"a blank line between entries", "figure = Figure\n\ntable = Table",
       "error: malformed translation file: line without \"=\""},
      {"a line without an equals sign", "figure Figure", "error: malformed translation file: line without \"=\""},
      {"raw and an equals sign alone", "raw=", "error: malformed translation file: empty translation value"},
      {"a term of spaces only", "raw =   \npage = page", "error: malformed translation file: empty translation value"},
      {"a repeated key", "page = page\npage = Seite", "error: malformed translation file: duplicate key"},
      {"keys compare after trimming", "page = page\n page  = Seite",
       "error: malformed translation file: duplicate key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.text), c.expected);
  }
}

TEST(TranslationFile, EveryBuiltInFileParsesAndEnglishHasEveryKey) {
  ASSERT_EQ(assets::TRANSLATION_FILES.size(), 100u);
  EXPECT_EQ(assets::TRANSLATION_FILES.front().id, "af");
  EXPECT_EQ(assets::TRANSLATION_FILES.back().id, "zh-TW");
  for (const assets::TranslationFile& file : assets::TRANSLATION_FILES) {
    SCOPED_TRACE(std::string(file.id));
    auto parsed = parse_translation_file(file.text);
    ASSERT_TRUE(parsed.is_ok()) << parsed.error();
    // Built-in files draw their keys from the eleven.
    for (const auto& entry : parsed.value().entries()) {
      EXPECT_TRUE(parse_translation_file(assets::TRANSLATION_FILES[23].text).value().get(entry.first)) << entry.first;
    }
  }
  ASSERT_EQ(assets::TRANSLATION_FILES[23].id, "en");
  const TranslationBundle english = parse_translation_file(assets::TRANSLATION_FILES[23].text).value();
  EXPECT_EQ(english.entries().size(), 11u);
  for (std::string_view key : {"figure", "table", "equation", "bibliography", "heading", "outline", "raw", "page",
                               "footnote", "email", "telephone"}) {
    EXPECT_TRUE(english.get(key)) << key;
  }
}

TEST(TranslationFile, ReadsBuiltInFilesOnce) {
  EXPECT_EQ(translation_file_id(lang("pt"), region("PT")).view(), "pt-PT");
  EXPECT_EQ(translation_file_id(lang("ast"), std::nullopt).view(), "ast");
  auto first = read_translation_file(lang("de"), std::nullopt);
  auto again = read_translation_file(lang("de"), std::nullopt);
  ASSERT_TRUE(first.is_ok() && again.is_ok());
  EXPECT_EQ(first.value(), again.value());
  EXPECT_EQ(first.value()->get("figure"), "Abbildung");
  // No file for de-AT or xx: an empty bundle, not an error.
  auto regional = read_translation_file(lang("de"), region("AT"));
  ASSERT_TRUE(regional.is_ok());
  EXPECT_TRUE(regional.value()->empty());
  auto missing = read_translation_file(lang("xx"), std::nullopt);
  ASSERT_TRUE(missing.is_ok());
  EXPECT_TRUE(missing.value()->empty());
  // Identifiers compare byte for byte: the region is upper case.
  auto canadian = read_translation_file(lang("FR"), region("ca"));
  ASSERT_TRUE(canadian.is_ok());
  EXPECT_EQ(canadian.value()->get("email"), "Courriel");
}

TEST(LocalizedStr, FallsBackFromRegionToLanguageToEnglish) {
  struct Case {
    const char* lang;
    const char* region;  // null for none
    const char* key;
    std::string_view expected;
  };
  const Case cases[] = {
      {"ja", nullptr, "footnote", "Footnote"},  // commented out in ja
      {"af", nullptr, "figure", "Figure"},     {"fr", "CA", "email", "Courriel"},      {"fr", "CA", "figure", "Fig."},
      {"fr", nullptr, "email", "E-mail"},      {"xx", nullptr, "outline", "Contents"}, {"xx", "YY", "page", "page"},
      {"en", "US", "heading", "Section"},      {"pt", "PT", "heading", "Secção"},      {"pt", "PT", "table", "Tabela"},
      {"pt", "PT", "telephone", "Telefone"},   {"pt", "BR", "outline", "Contents"},    {"zh", "TW", "raw", "程式"},
      {"zh", nullptr, "raw", "Listing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + (c.region ? c.region : "-") + " " + c.key);
    std::optional<Region> r = c.region ? std::optional<Region>(region(c.region)) : std::nullopt;
    EXPECT_EQ(localized_str(lang(c.lang), r, c.key), c.expected);
    // The cached answer is the same.
    EXPECT_EQ(localized_str(lang(c.lang), r, c.key), c.expected);
  }
}

TEST(LocalizedStr, GermanWithARegionTakesEveryTermFromGerman) {
  const TranslationBundle& german = *read_translation_file(lang("de"), std::nullopt).value();
  ASSERT_EQ(german.entries().size(), 11u);
  for (const auto& [key, term] : german.entries()) {
    EXPECT_EQ(localized_str(lang("de"), region("AT"), key), term) << key;
  }
}

TEST(LocalizedStr, ACallersKeyNeedNotOutliveTheCache) {
  std::string key = "bibliography";
  EXPECT_EQ(localized_str(lang("de"), region("CH"), key), "Bibliografie");
  key = "bibliographx";
  key.back() = 'y';
  EXPECT_EQ(localized_str(lang("de"), region("CH"), key), "Bibliografie");
}

TEST(Locale, FromAStyleChainAndAsATag) {
  Locale plain = Locale::get_in(StyleChain());
  EXPECT_EQ(plain, (Locale{Lang::english(), std::nullopt}));
  EXPECT_EQ(plain.rfc_3066().view(), "en");
  Styles styles;
  styles.push(TextElem::set_lang(lang("de")));
  styles.push(TextElem::set_region(region("CH")));
  Locale swiss = Locale::get_in(StyleChain(styles));
  EXPECT_EQ(swiss.rfc_3066().view(), "de-CH");
  EXPECT_EQ((Locale{lang("de"), std::nullopt}).rfc_3066().view(), "de");
  EXPECT_EQ(swiss.debug(), "Locale { lang: Lang(de), region: Region(CH) }");
}

TEST(LocalName, SevenElementsNameThemselves) {
  struct Row {
    std::string_view element;
    std::string_view english;
    std::string_view german;
  };
  // The image is named like a figure.
  const Row rows[] = {
      {"outline", "Contents", "Inhaltsverzeichnis"},
      {"raw", "Listing", "Listing"},
      {"table", "Table", "Tabelle"},
      {"bibliography", "Bibliography", "Bibliografie"},
      {"image", "Figure", "Abbildung"},
      {"equation", "Equation", "Gleichung"},
      {"heading", "Section", "Abschnitt"},
  };
  size_t named = 0;
  for (const ContentVtable* element : element_catalogue()) {
    SCOPED_TRACE(std::string(element->name));
    const Row* row = nullptr;
    for (const Row& r : rows) {
      if (r.element == element->name) row = &r;
    }
    if (!row) {
      EXPECT_EQ(element->local_name, nullptr);
      continue;
    }
    ASSERT_NE(element->local_name, nullptr);
    named++;
    EXPECT_EQ(element->local_name(Lang::english(), std::nullopt), row->english);
    EXPECT_EQ(element->local_name(lang("de"), region("AT")), row->german);
  }
  EXPECT_EQ(named, 7u);
}

TEST(LocalName, TheFootnoteReadsItsLanguageFromTheChain) {
  EXPECT_EQ(FootnoteElem::local_name_in(StyleChain()), "Footnote");
  Styles styles;
  styles.push(TextElem::set_lang(lang("zh")));
  styles.push(TextElem::set_region(region("TW")));
  EXPECT_EQ(FootnoteElem::local_name_in(StyleChain(styles)), "註腳");
  Styles inner;
  inner.push(TextElem::set_lang(lang("de")));
  inner.push(TextElem::set_region(std::nullopt));
  StyleChain outer(styles);
  EXPECT_EQ(FootnoteElem::local_name_in(outer.chain(inner)), "Fußnote");
}

}  // namespace translations_test
}  // namespace runel

namespace runel {
namespace translations_test {

TEST(PageSupplementTerm, FollowsTheTextLanguage) {
  EXPECT_EQ(page_supplement_term(StyleChain()), "page");
  Styles german = Styles::from(TextElem::set_lang(lang("de")));
  EXPECT_EQ(page_supplement_term(StyleChain(german)), "Seite");
}

}  // namespace translations_test
}  // namespace runel
