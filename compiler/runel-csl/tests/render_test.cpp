/*
 * Checks rendered citation output by dumping the output nodes to text. Style XML goes through
 * read_style, a locale chain is built over the parsed style, and render_layout turns a request
 * into nodes. The render helper does this for a bare layout wrapped in a minimal style; tests that
 * need macros or a style's own terms build the XML themselves. The punctuation test instead passes
 * hand-made nodes to tidy_punctuation.
 */
#include "runel/csl/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/csl/archive.h"
#include "runel/csl/read.h"

namespace runel::csl {
namespace render_test {

// What the item lacks matters too: it has no publisher, issue, names or dates, and the cases on
// vanishing groups and failing conditions rely on that. Each caller gets its own copy to change.
Item article() {
  Item item;
  item.id = "a";
  item.type = "article-journal";
  item.variables = {{"title", "the sequencing of dna"},
                    {"container-title", "Nature"},
                    {"volume", "12"},
                    {"page", "321-328"},
                    {"edition", "2"},
                    {"DOI", "10.1000/x"}};
  return item;
}

// The citation layout of a style whose citation is `layout`, rendered for the item.
std::string render(std::string_view layout, const Item& item, std::string_view attrs = "",
                   std::optional<size_t> locator = std::nullopt, std::string_view locale = "en-US") {
  // Both strings are pasted in unescaped, so they must be valid XML pieces. The attributes land on
  // the style element, which is how a case sets options such as page-range-format.
  std::string text = "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\" " +
                     std::string(attrs) + "><info><title>T</title></info><citation><layout>" + std::string(layout) +
                     "</layout></citation></style>";
  auto style = read_style(text);
  // A read error comes back as text, so a test can expect the message like any other output.
  if (style.is_err()) return "error: " + style.error().message;
  LocaleChain chain = locale_chain(&style.value(), locale);
  // The 3 is the citation number, printed as [3] by the citation-number case.
  RenderRequest request{&style.value(), &chain, &item, locator, 3, true};
  return dump(render_layout(request, style.value().citation.layout));
}

TEST(CslRender, Elements) {
  struct Case {
    const char* layout;
    const char* expected;
  };
  // Volume 12 becomes roman xii, then the text case raises it to XII. The page label is plural
  // because 321-328 is a range. In the choose case giving doi, the type is not book, so the first
  // branch fails; publisher is absent but DOI is set, and match any needs just one. A branch
  // without match needs all its conditions, as in the case giving both.
  const Case cases[] = {
      {"<text variable=\"title\" text-case=\"title\"/>", "The Sequencing of Dna"},
      {"<text variable=\"container-title\" font-style=\"italic\" prefix=\"In \" suffix=\".\"/>", "In <i:Nature>."},
      {"<text variable=\"title\" quotes=\"true\"/>", "“the sequencing of dna”"},
      {"<text term=\"page\" form=\"short\" plural=\"true\"/>", "pp."},
      {"<text value=\"A.B.\" strip-periods=\"true\"/>", "AB"},
      // A short form falls back to the long one; the short title's own variable does not.
      {"<text variable=\"title\" form=\"short\"/>", "the sequencing of dna"},
      {"<text variable=\"title-short\"/>", ""},
      {"<text variable=\"citation-number\" prefix=\"[\" suffix=\"]\"/>", "[3]"},
      {"<text variable=\"DOI\"/>", "{10.1000/x -> https://doi.org/10.1000/x}"},
      {"<number variable=\"edition\" form=\"ordinal\"/>", "2nd"},
      {"<number variable=\"volume\" form=\"roman\" text-case=\"uppercase\"/>", "XII"},
      {"<label variable=\"page\" form=\"short\" suffix=\" \"/><text variable=\"page\"/>", "pp. 321–328"},
      // A group whose variables are all empty vanishes with its terms and affixes.
      {"<group prefix=\"(\" suffix=\")\" delimiter=\" \"><text term=\"in\"/><text variable=\"publisher\"/></group>",
       ""},
      {"<group prefix=\"(\" suffix=\")\" delimiter=\", \"><text variable=\"volume\"/><text variable=\"issue\"/>"
       "<text variable=\"page\"/></group>",
       "(12, 321–328)"},
      {"<group delimiter=\" \"><text value=\"no variables\"/><text term=\"and\"/></group>", "no variables and"},
      // No year suffix is no missing variable: "n.d." stays.
      {"<group prefix=\"(\" suffix=\")\"><text term=\"no date\" form=\"short\"/><text variable=\"year-suffix\" "
       "prefix=\"-\"/></group>",
       "(n.d.)"},
      {"<choose><if type=\"book\"><text value=\"book\"/></if><else-if variable=\"publisher DOI\" match=\"any\">"
       "<text value=\"doi\"/></else-if><else><text value=\"other\"/></else></choose>",
       "doi"},
      {"<choose><if is-numeric=\"volume\" variable=\"title\"><text value=\"both\"/></if></choose>", "both"},
      {"<choose><if variable=\"publisher issue\" match=\"none\"><text value=\"neither\"/></if></choose>", "neither"},
      {"<group display=\"block\"><text variable=\"volume\"/></group>", "[display:12]"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.layout, article()), c.expected) << c.layout;
}

// A number variable with a locator label inside: only the leading number takes the form.
TEST(CslRender, NumbersWithLabels) {
  struct Case {
    const char* edition;
    const char* form;
    const char* expected;
  };
  // In 7, p. 3-8 the leading 7 becomes 7th, p. becomes pp. because a range follows, and the hyphen
  // becomes an en dash. Behind vol. the numbers 2 and 5 stay arabic under the roman form, but
  // being two they make the label plural.
  const Case cases[] = {
      {"7, p. 3-8", "ordinal", "7th, pp. 3–8"},
      {"7, p. 3", "ordinal", "7th, p. 3"},
      {"4, vol. 2 & 5", "roman", "iv, vols. 2 & 5"},
      // Without a known label, or in numeric form, the text stays as written.
      {"7, rev. 3-8", "ordinal", "7, rev. 3-8"},
      {"7, p. 3-8", "numeric", "7, p. 3-8"},
  };
  for (const Case& c : cases) {
    Item item = article();
    item.variables["edition"] = c.edition;
    EXPECT_EQ(render("<number variable=\"edition\" form=\"" + std::string(c.form) + "\"/>", item), c.expected)
        << c.edition;
  }
}

TEST(CslRender, PageRangesLocatorsAndMacros) {
  // The chicago format shortens the end of the range: 321-328 drops the repeated 3 and ends in 28.
  EXPECT_EQ(render("<text variable=\"page\"/>", article(), "page-range-format=\"chicago\""), "321–28");
  // An opaque locator is a placeholder, and its label renders nothing.
  const char* cite =
      "<group delimiter=\" \"><label variable=\"locator\" form=\"short\"/><text variable=\"locator\"/></group>";
  // Index 0 is a real locator. The next check passes none, so the locator variable is empty and
  // its group vanishes.
  EXPECT_EQ(render(cite, article(), "", 0), "{supplement 0}");
  EXPECT_EQ(render(cite, article()), "");
  // The macro name is resolved while the style is read, so this is the helper's error text and
  // nothing is rendered.
  EXPECT_EQ(render("<text macro=\"m\"/>", article()), "error: unknown macro `m`");
  // A style's own term wins over the locale file's.
  std::string own =
      "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\"><info/>"
      "<locale><terms><term name=\"and\">plus</term></terms></locale>"
      "<macro name=\"m\"><text term=\"and\"/></macro><citation><layout><text macro=\"m\"/></layout></citation></style>";
  // The helper fills in only a citation layout, so this style is read by hand. Its locale element
  // names no language and therefore applies to the German chain too.
  auto style = read_style(own);
  // A failed read has no value to render, so the test must stop here.
  ASSERT_TRUE(style.is_ok()) << style.error().message;
  Item item = article();
  LocaleChain chain = locale_chain(&style.value(), "de-DE");
  RenderRequest request{&style.value(), &chain, &item, std::nullopt, std::nullopt, false};
  EXPECT_EQ(dump(render_layout(request, style.value().citation.layout)), "plus");
  // German terms come from the German file.
  EXPECT_EQ(render("<text term=\"and\"/>", article(), "", std::nullopt, "de-DE"), "und");
}

TEST(CslRender, Dates) {
  Item item = article();
  // The inner braces hold year, month, day and season, with 0 for a part not given. Then come the
  // end of a range, the approximate flag and a literal text.
  item.dates["issued"] = DateValue{{2000, 5, 5, 0}, std::nullopt, false, ""};
  item.dates["accessed"] = DateValue{{2000, 5, 0, 0}, DateValueParts{2000, 6, 0, 0}, false, ""};
  // The negative year prints as 44BC, without its sign, and the flag adds c. in front.
  item.dates["original-date"] = DateValue{{-44, 3, 15, 0}, std::nullopt, true, ""};
  // Season 3 is Autumn and is written by the month part, as there is no month. The end has a year
  // alone, so the year part writes 1999/2001 with its own range-delimiter.
  item.dates["event-date"] = DateValue{{1999, 0, 0, 3}, DateValueParts{2001, 0, 0, 0}, false, ""};
  item.dates["submitted"] = DateValue{{}, std::nullopt, false, "forthcoming"};
  struct Case {
    const char* layout;
    const char* locale;
    const char* expected;
  };
  // For accessed, the year is the same at both ends, so it is written once after the two months:
  // May–June 2000. available-date is not set, so its group drops the word on as well.
  const Case cases[] = {
      {"<date variable=\"issued\" form=\"text\"/>", "en-US", "May 5, 2000"},
      {"<date variable=\"issued\" form=\"numeric\"/>", "en-US", "05/05/2000"},
      {"<date variable=\"issued\" form=\"text\" date-parts=\"year-month\"/>", "en-US", "May 2000"},
      {"<date variable=\"issued\" form=\"text\"><date-part name=\"month\" form=\"short\"/></date>", "en-US",
       "May 5, 2000"},
      {"<date variable=\"issued\" form=\"text\"/>", "de-DE", "5. Mai 2000"},
      {"<date variable=\"issued\" delimiter=\"-\"><date-part name=\"year\"/><date-part name=\"month\" "
       "form=\"numeric-leading-zeros\"/><date-part name=\"day\" form=\"ordinal\"/></date>",
       "en-US", "2000-05-5th"},
      {"<date variable=\"issued\"><date-part name=\"year\" form=\"short\"/></date>", "en-US", "00"},
      // Ranges write the parts that differ twice.
      {"<date variable=\"accessed\" form=\"text\" date-parts=\"year-month\"/>", "en-US", "May–June 2000"},
      {"<date variable=\"event-date\"><date-part name=\"month\" suffix=\" \"/><date-part name=\"year\" "
       "range-delimiter=\"/\"/></date>",
       "en-US", "Autumn 1999/2001"},
      {"<date variable=\"original-date\"><date-part name=\"year\"/></date>", "en-US", "c. 44BC"},
      {"<date variable=\"submitted\" form=\"text\"/>", "en-US", "forthcoming"},
      {"<group delimiter=\" \"><text value=\"on\"/><date variable=\"available-date\" form=\"text\"/></group>", "en-US",
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(c.layout, item, "", std::nullopt, c.locale), c.expected) << c.layout << " " << c.locale;
  }
}

TEST(CslRender, Names) {
  Item item = article();
  // The slots used here are family, given, non-dropping particle, suffix (fifth) and literal name
  // (sixth). Three authors just reach the et-al-min of 3 in the cases below.
  item.names["author"] = {NameValue{"Beethoven", "Ludwig", "van", "", "", ""},
                          NameValue{"Knuth", "Donald Ervin", "", "", "Jr.", ""},
                          NameValue{"Sartre", "Jean-Paul", "", "", "", ""}};
  item.names["editor"] = {NameValue{"Doe", "Jane", "", "", "", ""}};
  // The same person holds both roles, which lets the editor translator case print one name with
  // the joined label ed. & tran.
  item.names["translator"] = {NameValue{"Doe", "Jane", "", "", "", ""}};
  item.names["composer"] = {NameValue{"", "", "", "", "", "The Band"}};
  struct Case {
    const char* layout;
    const char* attrs;
    const char* expected;
  };
  // Initials are joined by initialize-with: Donald Ervin gives D. E. with a stop and space, D.E.
  // with a bare stop. Before et al. a single shown name takes a space, two take a comma. In the
  // first substitute case director is empty, so editor stands in; the later editor element then
  // prints nothing, and the group joins Jane Doe with volume 12.
  const Case cases[] = {
      {"<names variable=\"author\"/>", "", "Ludwig van Beethoven, Donald Ervin Knuth Jr., Jean-Paul Sartre"},
      {"<names variable=\"author\"><name and=\"text\"/></names>", "",
       "Ludwig van Beethoven, Donald Ervin Knuth Jr., and Jean-Paul Sartre"},
      {"<names variable=\"author\"><name and=\"symbol\" delimiter-precedes-last=\"never\" initialize-with=\". "
       "\"/></names>",
       "", "L. van Beethoven, D. E. Knuth Jr. & J.-P. Sartre"},
      {"<names variable=\"author\"><name initialize-with=\".\"/></names>", "initialize-with-hyphen=\"false\"",
       "L. van Beethoven, D.E. Knuth Jr., J.P. Sartre"},
      // Particles: demoted behind the given name when inverted, or kept with the family name.
      {"<names variable=\"author\"><name name-as-sort-order=\"first\" et-al-min=\"3\" et-al-use-first=\"1\"/></names>",
       "demote-non-dropping-particle=\"display-and-sort\"", "Beethoven, Ludwig van et al."},
      {"<names variable=\"author\"><name name-as-sort-order=\"all\" et-al-min=\"3\" et-al-use-first=\"2\"/></names>",
       "demote-non-dropping-particle=\"never\"", "van Beethoven, Ludwig, Knuth, Donald Ervin, Jr., et al."},
      {"<names variable=\"author\"><name form=\"short\" and=\"text\"/></names>", "",
       "van Beethoven, Knuth, and Sartre"},
      {"<names variable=\"author\"><name form=\"count\"/></names>", "", "3"},
      {"<names variable=\"author\"><name et-al-min=\"3\" et-al-use-first=\"1\" et-al-use-last=\"true\"/></names>", "",
       "Ludwig van Beethoven, … Jean-Paul Sartre"},
      {"<names variable=\"author\"><name form=\"short\"><name-part name=\"family\" text-case=\"uppercase\"/></name>"
       "<et-al term=\"and others\"/></names>",
       "", "VAN BEETHOVEN, KNUTH, SARTRE"},
      // An editor who translated too is named once; labels follow the name, plural by count.
      {"<names variable=\"editor translator\"><label form=\"short\" prefix=\" (\" suffix=\")\"/></names>", "",
       "Jane Doe (ed. & tran.)"},
      {"<names variable=\"composer\"/>", "", "The Band"},
      // A substitute stands in, and what it rendered is not rendered again.
      {"<group delimiter=\". \"><names variable=\"director\"><substitute><names variable=\"editor\"/><text "
       "variable=\"title\"/></substitute></names><names variable=\"editor\"/><text variable=\"volume\"/></group>",
       "", "Jane Doe. 12"},
      {"<group delimiter=\". \"><names variable=\"director\"><substitute><text variable=\"title\"/></substitute>"
       "</names><text variable=\"title\"/></group>",
       "", "the sequencing of dna"},
      {"<group prefix=\"(\" suffix=\")\"><names variable=\"director\"/></group>", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.layout, item, c.attrs), c.expected) << c.layout;
}

// A particle that ends in an apostrophe joins the family name, unless written with its space.
TEST(CslRender, ParticlesEndingInAnApostrophe) {
  Item item = article();
  item.names["author"] = {NameValue{"Wander", "William", "d\u2019", "", "", ""},
                          NameValue{"Frinkle", "Bevis", "de\u2019 ", "", "", ""}};
  EXPECT_EQ(render("<names variable=\"author\"/>", item), "William d\u2019Wander, Bevis de\u2019 Frinkle");
  // Inverted and demoted, the particle goes behind the given name, and the space stored with de’
  // is not printed at the end.
  EXPECT_EQ(render("<names variable=\"author\"><name name-as-sort-order=\"all\"/></names>", item,
                   "demote-non-dropping-particle=\"display-and-sort\""),
            "Wander, William d\u2019, Frinkle, Bevis de\u2019");
}

TEST(CslRender, ADoublingMacroChainStaysWithinTheBudget) {
  // Each macro calls the next twice: 2^30 calls unless the budget stops them.
  std::string style = "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\"><info/>";
  // Counting from the end, m30 gives one x, m29 two and m28 four, so m0 would give over a billion.
  for (int i = 0; i < 30; i++) {
    std::string next = "m" + std::to_string(i + 1);
    style += "<macro name=\"m" + std::to_string(i) + "\"><text macro=\"" + next + "\"/><text macro=\"" + next +
             "\"/></macro>";
  }
  style +=
      "<macro name=\"m30\"><text value=\"x\"/></macro><citation><layout><text "
      "macro=\"m0\"/></layout></citation></style>";
  auto parsed = read_style(style);
  ASSERT_TRUE(parsed.is_ok()) << parsed.error().message;
  Item item = article();
  LocaleChain chain = locale_chain(&parsed.value(), "en-US");
  RenderRequest request{&parsed.value(), &chain, &item, std::nullopt, std::nullopt, true};
  std::string out = dump(render_layout(request, parsed.value().citation.layout));
  // The output may be cut short but must not be thrown away.
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 100'000u);
}

TEST(CslRender, TidiesPunctuationAtJoins) {
  struct Case {
    // Each text becomes a node of its own, since the tidying concerns the places where nodes meet.
    std::vector<std::string> texts;
    // When true, a stop after a closing quote moves inside it and its space stays outside.
    bool in_quote;
    const char* expected;
  };
  // Between J. and the following stop one of the two goes, but the space is kept, so the result
  // still reads J. Title. A colon gives way to a following ! and a semicolon to a following ?,
  // while Title! keeps the semicolon after it.
  const Case cases[] = {
      {{"Doe, J.", ". ", "Title"}, false, "Doe, J. Title"},
      {{"Why?", "."}, false, "Why?"},
      {{"Doe, J.", ", ", "Roe"}, false, "Doe, J., Roe"},
      {{"\u201cTitle\u201d", ". ", "Next"}, true, "\u201cTitle.\u201d Next"},
      {{"\u201cTitle\u201d", ", ", "Next"}, false, "\u201cTitle\u201d, Next"},
      {{"", ".", ""}, false, "."},
      // Marks that meet: the stronger one stays, an abbreviation's full stop keeps its company.
      {{"Title:", ": ", "Sub"}, false, "Title: Sub"},
      {{"Title:", "! "}, false, "Title! "},
      {{"Title;", "? "}, false, "Title? "},
      {{"Title!", "; "}, false, "Title!; "},
      {{"Title,", ". "}, false, "Title,. "},
      {{"Title.", ": "}, false, "Title.: "},
  };
  for (const Case& c : cases) {
    OutputNodes nodes;
    for (const std::string& t : c.texts) nodes.push_back(OutputNode{OutputText{t, {}}});
    tidy_punctuation(nodes, c.in_quote);
    EXPECT_EQ(dump(nodes), c.expected) << c.expected;
  }
  // Through the locales: en-US puts the comma inside the quotes, en-GB outside.
  EXPECT_TRUE(locale_chain(nullptr, "en-US").punctuation_in_quote());
  // With a null style the answer comes from the locale files alone.
  EXPECT_FALSE(locale_chain(nullptr, "en-GB").punctuation_in_quote());
}

}  // namespace render_test
}  // namespace runel::csl
