/*
 * Follows a translated term from the text of a translation file to the word a document shows. The
 * parser is tried on literal texts and on the built-in files, whose identifiers, keys and, for a
 * few, whole texts are pinned. Next come the reads, which share one bundle per file, and the
 * lookup that falls back from region to language to English. The last tests start from the
 * callers, elements and the page term, which take language and region from a style chain. Small
 * helpers parse the codes and turn parse results into strings that table rows can state.
 */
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

// The code must parse, as there is no error path here. A well-formed code without translations,
// such as "xx", is accepted, and upper case input such as "FR" finds the files of "fr".
Lang lang(std::string_view code) { return Lang::parse(code).value(); }
Region region(std::string_view code) { return Region::parse(code).value(); }

// Folds both results into one string, so a table row can expect entries or an error alike. The
// entries come out in order, and the brackets make stray spaces and an empty key visible. A bundle
// without entries gives "".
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
  // A line splits at its first equals sign and both sides are trimmed, so "x = a = b" gives the
  // key "x" and the term "a = b". White space around the whole text is harmless, but a blank line
  // between entries is a line without "=" and an error. An empty key is allowed; an empty term is
  // not, nor is a key that repeats after trimming.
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

// The keys a built-in file may use. English must have them all, since it is the last fallback for
// each lookup.
constexpr std::string_view kKeys[] = {"figure", "table", "equation", "bibliography", "heading",  "outline",
                                      "raw",    "page",  "footnote", "email",        "telephone"};

// The built-in file with an identifier; every identifier the tests name has one.
const assets::TranslationFile* builtin(std::string_view id) {
  for (const assets::TranslationFile& file : assets::TRANSLATION_FILES)
    if (file.id == id) return &file;
  // Reports the failure but still returns a record, so callers can dereference the result. The
  // record is static because its address leaves the function.
  ADD_FAILURE() << "no built-in file " << id;
  static const assets::TranslationFile kNone{};
  return &kNone;
}

bool is_key(std::string_view key) {
  for (std::string_view known : kKeys)
    if (known == key) return true;
  return false;
}

TEST(TranslationFile, EveryBuiltInFileParsesAndEnglishHasEveryKey) {
  // In search order.
  constexpr std::string_view kIds[] = {
      "af",  "alt", "am",    "ar",  "as",  "ast", "az",  "be",  "bg", "bn",   "bo", "br", "bs", "bua", "ca",
      "ckb", "cs",  "cu",    "cy",  "da",  "de",  "dsb", "el",  "en", "eo",   "es", "et", "eu", "fa",  "fi",
      "fil", "fr",  "fr-CA", "fur", "ga",  "gd",  "gl",  "grc", "gu", "ha",   "he", "hi", "hr", "hsb", "hu",
      "hy",  "ia",  "id",    "is",  "isv", "it",  "ja",  "ka",  "km", "kmr",  "kn", "ko", "ku", "la",  "lb",
      "lo",  "lt",  "lv",    "mk",  "ml",  "mr",  "ms",  "nb",  "nl", "nn",   "no", "oc", "or", "pa",  "pl",
      "pms", "pt",  "pt-PT", "rm",  "ro",  "ru",  "se",  "si",  "sk", "sl",   "sq", "sr", "sv", "ta",  "te",
      "th",  "tk",  "tl",    "tr",  "ug",  "uk",  "ur",  "vi",  "zh", "zh-TW"};
  // The counts must match before the loop uses one index for both lists.
  ASSERT_EQ(assets::TRANSLATION_FILES.size(), std::size(kIds));
  for (size_t i = 0; i < std::size(kIds); i++) {
    const assets::TranslationFile& file = assets::TRANSLATION_FILES[i];
    SCOPED_TRACE(std::string(file.id));
    // Pins the position as well as the name: a new file must be entered in the list above at the
    // place it has in the table.
    EXPECT_EQ(file.id, kIds[i]);
    auto parsed = parse_translation_file(file.text);
    ASSERT_TRUE(parsed.is_ok()) << parsed.error();
    // The parser accepts any key, "x" for one, so a misspelled key in a built-in file would only
    // show up here.
    for (const auto& entry : parsed.value().entries()) EXPECT_TRUE(is_key(entry.first)) << entry.first;
  }
  // English stands at index 23, after "af" to "el". A file added ahead of it shifts the index, and
  // this check stops the test before another language is taken for English.
  ASSERT_EQ(assets::TRANSLATION_FILES[23].id, "en");
  const TranslationBundle english = parse_translation_file(assets::TRANSLATION_FILES[23].text).value();
  // The parser refuses repeated keys, so eleven entries together with a hit for each known key
  // mean exactly the known keys.
  EXPECT_EQ(english.entries().size(), 11u);
  for (std::string_view key : kKeys) EXPECT_TRUE(english.get(key)) << key;
}

// The files written from babel's locales translate no more than babel's five captions; the
// hand-checked ones keep their text, whatever a rerun of the script writes around them.
TEST(TranslationFile, FilledFilesHoldBabelsKeysAndCheckedFilesTheirOwn) {
  // Joins the keys with single spaces in the order of the file, so the comparisons below check the
  // order too, and a file without entries gives "".
  auto keys_of = [](std::string_view id) {
    std::string keys;
    // Named so that the bundle lives through the loop over its entries.
    const TranslationBundle bundle = parse_translation_file(builtin(id)->text).value();
    for (const auto& entry : bundle.entries()) keys += (keys.empty() ? "" : " ") + std::string(entry.first);
    return keys;
  };
  EXPECT_EQ(keys_of("af"), "figure table bibliography outline page");
  EXPECT_EQ(keys_of("ja"), "figure table bibliography outline");  // babel gives no page word
  EXPECT_EQ(keys_of("alt"), "");                                  // no babel locale
  EXPECT_EQ(keys_of("pt"), "figure table bibliography outline page telephone");
  constexpr std::string_view kEveryKey =
      "figure table equation bibliography heading outline raw page footnote email telephone";
  for (std::string_view id : {"en", "de", "fr", "zh-TW"}) EXPECT_EQ(keys_of(id), kEveryKey) << id;

  struct Checked {
    std::string_view id;
    std::string_view text;
  };
  // The texts are compared whole, spacing and final line feed included. The two regional files
  // hold just a few terms each; the lookup takes the others from "fr" and "pt".
  const Checked checked[] = {
      {"en",
       "figure = Figure\ntable = Table\nequation = Equation\nbibliography = Bibliography\nheading = Section\n"
       "outline = Contents\nraw = Listing\npage = page\nfootnote = Footnote\nemail = Email\ntelephone = Telephone\n"},
      {"de",
       "figure = Abbildung\ntable = Tabelle\nequation = Gleichung\nbibliography = Bibliografie\nheading = Abschnitt\n"
       "outline = Inhaltsverzeichnis\nraw = Listing\npage = Seite\nfootnote = Fußnote\nemail = E-Mail\n"
       "telephone = Telefon\n"},
      {"fr",
       "figure = Fig.\ntable = Tableau\nequation = Équation\nbibliography = Bibliographie\nheading = Chapitre\n"
       "outline = Table des matières\nraw = Liste\npage = page\nfootnote = Note\nemail = E-mail\n"
       "telephone = Téléphone\n"},
      {"zh-TW",
       "figure = 圖\ntable = 表\nequation = 式\nbibliography = 書目\nheading = 小節\noutline = 目錄\nraw = 程式\n"
       "page = 頁\nfootnote = 註腳\nemail = 電子郵件\ntelephone = 電話\n"},
      {"fr-CA", "email = Courriel\n"},
      {"pt-PT", "heading = Secção\noutline = Índice\nemail = Correio Eletrónico\n"},
  };
  for (const Checked& file : checked) EXPECT_EQ(builtin(file.id)->text, file.text) << file.id;
}

TEST(TranslationFile, ReadsBuiltInFilesOnce) {
  // The identifier is the language, joined with a hyphen to the region if there is one.
  EXPECT_EQ(translation_file_id(lang("pt"), region("PT")).view(), "pt-PT");
  EXPECT_EQ(translation_file_id(lang("ast"), std::nullopt).view(), "ast");
  auto first = read_translation_file(lang("de"), std::nullopt);
  auto again = read_translation_file(lang("de"), std::nullopt);
  ASSERT_TRUE(first.is_ok() && again.is_ok());
  // Compares the pointers, not the contents: the second read must return the very bundle of the
  // first.
  EXPECT_EQ(first.value(), again.value());
  EXPECT_EQ(first.value()->get("figure"), "Abbildung");
  // No file for de-AT or xx: an empty bundle, not an error.
  auto regional = read_translation_file(lang("de"), region("AT"));
  // Reading does not fall back: de-AT stays empty although de has a file. Falling back is left to
  // localized_str.
  ASSERT_TRUE(regional.is_ok());
  EXPECT_TRUE(regional.value()->empty());
  auto missing = read_translation_file(lang("xx"), std::nullopt);
  ASSERT_TRUE(missing.is_ok());
  EXPECT_TRUE(missing.value()->empty());
  // Identifiers compare byte for byte: the region is upper case.
  auto canadian = read_translation_file(lang("FR"), region("ca"));
  ASSERT_TRUE(canadian.is_ok());
  // The codes were given as "FR" and "ca", yet the file fr-CA is found, so parsing has put both
  // into their usual case.
  EXPECT_EQ(canadian.value()->get("email"), "Courriel");
}

TEST(LocalizedStr, FallsBackFromRegionToLanguageToEnglish) {
  struct Case {
    const char* lang;
    const char* region;  // null for none
    const char* key;
    std::string_view expected;
  };
  // Each key falls back by itself. For pt-PT, "heading" comes from the regional file, while
  // "table" is not there and comes from pt. For af-ZA there is no regional file and af has no
  // "heading", so English answers "Section". The fallback never goes sideways: zh without a region
  // reads "raw" in English, though zh-TW has a term.
  const Case cases[] = {
      {"ja", nullptr, "footnote", "Footnote"},  // commented out in ja
      {"ja", nullptr, "outline", "目次"},
      {"ja", "JP", "page", "page"},
      {"es", nullptr, "figure", "Figura"},
      {"es", nullptr, "equation", "Equation"},
      {"ru", nullptr, "table", "Таблица"},
      {"af", nullptr, "figure", "Figuur"},
      {"af", "ZA", "heading", "Section"},
      {"ku", nullptr, "outline", "Navêrok"},
      {"tl", nullptr, "figure", "Figure"},
      {"fr", "CA", "email", "Courriel"},
      {"fr", "CA", "figure", "Fig."},
      {"fr", nullptr, "email", "E-mail"},
      {"xx", nullptr, "outline", "Contents"},
      {"xx", "YY", "page", "page"},
      {"en", "US", "heading", "Section"},
      {"pt", "PT", "heading", "Secção"},
      {"pt", "PT", "table", "Tabela"},
      {"pt", "PT", "telephone", "Telefone"},
      {"pt", "PT", "outline", "Índice"},
      {"pt", "BR", "outline", "Conteúdo"},
      {"zh", "TW", "raw", "程式"},
      {"zh", nullptr, "raw", "Listing"},
      {"zh", nullptr, "figure", "图"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + (c.region ? c.region : "-") + " " + c.key);
    // A null pointer in the row stands for no region and must not reach the parser.
    std::optional<Region> r = c.region ? std::optional<Region>(region(c.region)) : std::nullopt;
    EXPECT_EQ(localized_str(lang(c.lang), r, c.key), c.expected);
    // The cached answer is the same.
    EXPECT_EQ(localized_str(lang(c.lang), r, c.key), c.expected);
  }
}

TEST(LocalizedStr, GermanWithARegionTakesEveryTermFromGerman) {
  // The reference is used after the temporary result is gone, which relies on the bundle being
  // kept for later reads and not owned by that result.
  const TranslationBundle& german = *read_translation_file(lang("de"), std::nullopt).value();
  ASSERT_EQ(german.entries().size(), 11u);
  for (const auto& [key, term] : german.entries()) {
    // There is no file for de-AT, so each of the eleven terms has to come from the German file by
    // falling back.
    EXPECT_EQ(localized_str(lang("de"), region("AT"), key), term) << key;
  }
}

TEST(LocalizedStr, ACallersKeyNeedNotOutliveTheCache) {
  std::string key = "bibliography";
  // There is no file for de-CH either, so the answer comes from the German one.
  EXPECT_EQ(localized_str(lang("de"), region("CH"), key), "Bibliografie");
  key = "bibliographx";
  key.back() = 'y';
  EXPECT_EQ(localized_str(lang("de"), region("CH"), key), "Bibliografie");
}

TEST(Locale, FromAStyleChainAndAsATag) {
  // A chain without styles yields the defaults: English and no region.
  Locale plain = Locale::get_in(StyleChain());
  EXPECT_EQ(plain, (Locale{Lang::english(), std::nullopt}));
  EXPECT_EQ(plain.rfc_3066().view(), "en");
  Styles styles;
  // Language and region are separate properties, so a regional locale needs both to be set.
  styles.push(TextElem::set_lang(lang("de")));
  styles.push(TextElem::set_region(region("CH")));
  Locale swiss = Locale::get_in(StyleChain(styles));
  EXPECT_EQ(swiss.rfc_3066().view(), "de-CH");
  // Without a region the tag is the language alone, with no trailing hyphen.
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
  // Walks the whole catalogue, not just the rows, so an element that gains a name without a row
  // here fails the null check below.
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
    // The region AT has no file of its own, so this also passes through the fallback to German.
    // For "raw" both languages give "Listing", as the German file says the same.
    EXPECT_EQ(element->local_name(lang("de"), region("AT")), row->german);
  }
  // Catches the opposite slip: a row whose element is missing from the catalogue would otherwise
  // go unnoticed.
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
  // Sets the region to none explicitly, so that TW from the outer styles does not carry over and
  // pair with German.
  inner.push(TextElem::set_region(std::nullopt));
  StyleChain outer(styles);
  // The inner styles take precedence over the chain they are added to, so German wins over
  // Chinese.
  EXPECT_EQ(FootnoteElem::local_name_in(outer.chain(inner)), "Fußnote");
}

}  // namespace translations_test
}  // namespace runel

namespace runel {
namespace translations_test {

TEST(PageSupplementTerm, FollowsTheTextLanguage) {
  // With no language set the term is the English one.
  EXPECT_EQ(page_supplement_term(StyleChain()), "page");
  Styles german = Styles::from(TextElem::set_lang(lang("de")));
  EXPECT_EQ(page_supplement_term(StyleChain(german)), "Seite");
  // Kept in the case the language writes it inside running text; Japanese has none and reads English.
  Styles russian = Styles::from(TextElem::set_lang(lang("ru")));
  // The Japanese file has no "page" key, so this exercises the fallback.
  Styles japanese = Styles::from(TextElem::set_lang(lang("ja")));
  EXPECT_EQ(page_supplement_term(StyleChain(russian)), "с.");
  EXPECT_EQ(page_supplement_term(StyleChain(japanese)), "page");
}

}  // namespace translations_test
}  // namespace runel
