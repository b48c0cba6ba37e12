/*
 * Checks the readers that turn CSL XML into the style and locale models, and the term lookup on
 * those models. Two helpers carry the style tests: one wraps a fragment into a whole style with a
 * fixed number of lines above it, the other reduces a read to "ok" or a position with a message.
 * The expected positions therefore depend on the wrapper's exact text. The remaining tests cover a
 * full model field by field, inputs of extreme size, and the order in which term forms fall back.
 */
#include "runel/csl/read.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace runel::csl {
namespace read_test {

// A style around `body` (macros, citation, bibliography); the citation is added when absent.
std::string style(std::string_view body, std::string_view attrs = "class=\"in-text\" version=\"1.0\"") {
  std::string out = "<style xmlns=\"http://purl.org/net/xbiblio/csl\" " + std::string(attrs) +
                    ">\n<info><title>T</title><id>x</id></info>\n" + std::string(body);
  // The default citation goes after the body, so adding it leaves the body's line and column
  // numbers unchanged.
  if (body.find("<citation") == std::string_view::npos) {
    out += "\n<citation><layout><text value=\"c\"/></layout></citation>";
  }
  return out + "\n</style>";
}

// "line:column: message" (1-based) of a failed read, or "ok".
std::string outcome(std::string_view text) {
  // The stored line and column count from zero, hence the added ones. An error without a position
  // gives "?:?", which keeps it apart from an error at the very start, "1:1".
  auto r = read_style(text);
  if (r.is_ok()) return "ok";
  const CslError& e = r.error();
  if (!e.at) return "?:?: " + e.message;
  return std::to_string(e.at->line + 1) + ":" + std::to_string(e.at->column + 1) + ": " + e.message;
}

// One style that touches most parts of the model, so that each attribute can be followed from the
// XML to its field.
TEST(CslRead, ReadsTheModel) {
  auto r = read_style(style(R"csl(
<locale xml:lang="en"><terms><term name="editor" form="short"><single>ed</single><multiple>eds</multiple></term></terms></locale>
<macro name="author">
  <names variable="author editor" delimiter="; ">
    <name and="symbol" et-al-min="99999999999" et-al-use-first="1" initialize-with=". " name-as-sort-order="first">
      <name-part name="family" font-variant="small-caps"/>
    </name>
    <et-al term="and others" font-style="italic"/>
    <label form="short" prefix=" (" suffix=")"/>
    <substitute><text variable="title"/></substitute>
  </names>
</macro>
<citation collapse="citation-number" et-al-min=" 3 ">
  <sort><key macro="author" names-min="2"/><key variable="issued" sort="descending"/></sort>
  <layout prefix="[" suffix="]" delimiter=", ">
    <group delimiter=" ">
      <text macro="author"/>
      <date variable="issued" form="text" date-parts="year"><date-part name="month" form="short"/></date>
      <choose>
        <if type="book thesis" match="any"><number variable="volume" form="roman"/></if>
        <else-if position="ibid-with-locator"><label variable="locator" plural="never"/></else-if>
        <else><text term="page" form="symbol" plural="true"/></else>
      </choose>
    </group>
  </layout>
</citation>
<bibliography hanging-indent="true" second-field-align="flush" subsequent-author-substitute="---">
  <layout><text variable="title" text-case="title" quotes="true" display="block"/></layout>
</bibliography>
)csl",
                            "class=\"note\" version=\"1.0\" page-range-format=\"chicago\" default-locale=\"de-DE\""));
  // An assertion, not an expectation, because everything below reads the value of a successful
  // result.
  ASSERT_TRUE(r.is_ok()) << r.error().message;
  const Style& s = r.value();
  EXPECT_EQ(s.class_, StyleClass::Note);
  EXPECT_EQ(s.title, "T");
  EXPECT_EQ(s.default_locale, "de-DE");
  // The plain name "chicago" in the style selects the rules of the 15th edition.
  EXPECT_EQ(s.page_range_format, PageRangeFormat::Chicago15);
  ASSERT_EQ(s.locales.size(), 1u);
  EXPECT_EQ(s.locales[0].lang, "en");
  EXPECT_EQ(s.locales[0].terms[0].multiple, "eds");

  ASSERT_EQ(s.macros.size(), 1u);
  // std::get throws when the node holds another kind, so each such access also checks which
  // element was read.
  const Names& names = std::get<Names>(s.macros[0].children[0].node);
  EXPECT_EQ(names.variables, (std::vector<std::string>{"author", "editor"}));
  EXPECT_EQ(names.delimiter, "; ");
  EXPECT_EQ(names.name->options.and_, NameAnd::Symbol);
  // 99999999999 is above 4294967295, the largest value of the 32-bit field.
  EXPECT_EQ(names.name->options.et_al_min, UINT32_MAX);  // clamped
  EXPECT_EQ(names.name->family->formatting.font_variant, FontVariant::SmallCaps);
  // The style gives a name-part for the family name alone, so the given name's part stays unset
  // instead of getting a default one.
  EXPECT_FALSE(names.name->given.has_value());
  EXPECT_EQ(names.et_al->term, "and others");
  // The label element stands after the name element in the source, and that order is what the flag
  // records.
  EXPECT_FALSE(names.label_before_name);
  EXPECT_EQ(names.label->affixes.prefix, " (");
  ASSERT_TRUE(names.substitute.has_value());

  const Citation& c = s.citation;
  EXPECT_EQ(c.collapse, Collapse::CitationNumber);
  // The attribute is written with a space on both sides of the 3; surrounding blanks are dropped
  // before the number is read.
  EXPECT_EQ(c.names.et_al_min, 3u);
  ASSERT_EQ(c.sort.size(), 2u);
  // Macro references are resolved to an index into the style's macros, so "author" becomes 0, the
  // only one defined.
  EXPECT_EQ(c.sort[0].macro, 0u);
  EXPECT_EQ(c.sort[0].names_min, 2u);
  EXPECT_FALSE(c.sort[1].ascending);
  EXPECT_EQ(c.layout.affixes.prefix, "[");
  const Group& g = std::get<Group>(c.layout.children[0].node);
  EXPECT_EQ(std::get<Text>(g.children[0].node).macro, 0u);
  const Date& d = std::get<Date>(g.children[1].node);
  EXPECT_EQ(d.localized_text, true);
  // The date-parts attribute limits the date to the year, yet the month part written inside the
  // element is still kept in the list below.
  EXPECT_EQ(d.date_parts, DateParts::Year);
  EXPECT_EQ(d.parts[0].form, DatePartForm::Short);
  const Choose& ch = std::get<Choose>(g.children[2].node);
  ASSERT_EQ(ch.branches.size(), 3u);
  EXPECT_EQ(ch.branches[0].match, Match::Any);
  // A list in one attribute is split at the blanks into a single condition with two values, which
  // the branch's match mode then combines.
  EXPECT_EQ(ch.branches[0].conditions[0].values, (std::vector<std::string>{"book", "thesis"}));
  EXPECT_EQ(std::get<Number>(ch.branches[0].children[0].node).form, NumberForm::Roman);
  EXPECT_EQ(ch.branches[1].conditions[0].kind, Condition::Kind::Position);
  // The else branch is stored like the others but without conditions, so an empty list marks it.
  EXPECT_TRUE(ch.branches[2].conditions.empty());
  const Text& term = std::get<Text>(ch.branches[2].children[0].node);
  EXPECT_EQ(term.source, Text::Source::Term);
  EXPECT_EQ(term.term_form, TermForm::Symbol);
  EXPECT_TRUE(term.plural);

  ASSERT_TRUE(s.bibliography.has_value());
  EXPECT_TRUE(s.bibliography->hanging_indent);
  EXPECT_EQ(s.bibliography->second_field_align, SecondFieldAlign::Flush);
  EXPECT_EQ(s.bibliography->subsequent_author_substitute, "---");
  const Text& title = std::get<Text>(s.bibliography->layout.children[0].node);
  EXPECT_EQ(title.text_case, TextCase::Title);
  EXPECT_TRUE(title.quotes);
  EXPECT_EQ(title.display, Display::Block);
}

TEST(CslRead, Failures) {
  struct Case {
    std::string text, expected;
  };
  // This opening has no info element or line break after it, unlike the one from the helper, for
  // cases that supply their own info or leave out the citation.
  const std::string head = "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">";
  // An error about an element points at its opening bracket, and one about an attribute at the
  // first character of its value, even if the name is at fault. In the `colour` case the name
  // starts at column 35 and the value at 43, and 43 is reported. A missing citation has no place
  // of its own, so the root's position is given.
  const Case cases[] = {
      // The XML reader's own errors keep its position.
      {"<style", "1:1: unclosed token"},
      {"", "1:1: missing root node"},
      {"<a><b></a>", "1:9: found closing tag 'a' instead of 'b'"},
      // Other kinds of XML.
      {"<html/>", "1:1: expected a CSL <style> as the root element"},
      {"<locale xmlns=\"http://purl.org/net/xbiblio/csl\"/>", "1:1: a locale file, not a style"},
      {head + "\n<info><title>D</title>\n  <link href=\"x\" rel=\"independent-parent\"/></info></style>",
       "3:3: a dependent style (it only names its parent style), not an independent one"},
      {"<style xmlns=\"http://purl.org/net/xbiblio/csl\" version=\"1.0\"/>", "1:1: <style> needs a class"},
      {"<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"footnote\"/>",
       "1:55: invalid value `footnote` of attribute `class`: expected in-text or note"},
      {"<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"note\" version=\"2.0\"/>",
       "1:70: unsupported CSL version 2.0"},
      {head + "<info/></style>", "1:1: <style> needs a <citation>"},
      // Unknown elements and bad values, at their line and column.
      {style("<citation><layout>\n  <txt value=\"x\"/></layout></citation>"), "4:3: unknown element <txt> in <layout>"},
      {style("<citation><layout>\n <text value=\"x\" font-style=\"slanted\"/></layout></citation>"),
       "4:30: invalid value `slanted` of attribute `font-style`: expected normal, italic or oblique"},
      {style("<citation><layout><text value=\"x\" colour=\"red\"/></layout></citation>"),
       "3:43: unknown attribute `colour` on <text>"},
      {style("<citation et-al-min=\"-1\"><layout/></citation>"),
       "3:22: invalid value of attribute `et-al-min`: expected a non-negative integer"},
      {style("<citation et-al-min=\" \"><layout/></citation>"),
       "3:22: invalid value of attribute `et-al-min`: expected a non-negative integer"},
      {style("<citation><layout><text variable=\"title\" macro=\"m\"/></layout></citation>"),
       "3:49: unknown macro `m`"},
      {style("<citation><layout><text/></layout></citation>"),
       "3:19: <text> needs exactly one of variable, macro, term and value"},
      {style("<citation><layout><choose><else/></choose></layout></citation>"),
       "3:27: <else> out of order in <choose>"},
      {style("<citation><layout><choose><if><text value=\"x\"/></if></choose></layout></citation>"),
       "3:27: <if> needs a condition"},
      {style("<citation><layout/></citation><bibliography/>"), "3:31: <bibliography> needs a <layout>"},
      {style("<macro name=\"a\"><text value=\"x\"/></macro>\n<macro name=\"a\"/>"), "4:14: duplicate macro `a`"},
      // Macros that reach themselves.
      {style("<macro name=\"a\"><text macro=\"a\"/></macro>"), "3:1: macro `a` calls itself"},
      {style("<macro name=\"a\"><text macro=\"b\"/></macro>\n<macro name=\"b\"><group><text "
             "macro=\"a\"/></group></macro>"),
       "3:1: macro `a` calls itself through `b`"},
      {style("<macro name=\"a\"><text value=\"x\"/></macro><macro name=\"b\"><text macro=\"a\"/><text "
             "macro=\"a\"/></macro>"),
       "ok"},
      // CSL 1.0.1 and 1.0.2 read alike.
      {style("", "class=\"in-text\" version=\"1.0.2\""), "ok"},
  };
  // Expectations let the loop go on after a mismatch, and the input is printed to tell the cases
  // apart.
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Large inputs must end in a result or an ordinary error, without the depth of the input using up
// the call stack.
TEST(CslRead, HostileSizesStayBounded) {
  // Deep nesting is refused rather than followed.
  std::string deep;
  // The tags are balanced, so the XML itself is well formed and the depth is the only reason to
  // refuse it.
  for (int i = 0; i < 10'000; i++) deep += "<group>";
  for (int i = 0; i < 10'000; i++) deep += "</group>";
  std::string result = outcome(style("<citation><layout>" + deep + "</layout></citation>"));
  EXPECT_NE(result.find("elements nested too deeply"), std::string::npos) << result;

  // A chain of 100,000 macros loads; closing it into a ring fails, both without recursion.
  std::string chain;
  // Each macro calls the next one, m0 to m1 and so on, and the last, m99999, holds a plain value
  // that ends the chain.
  for (int i = 0; i < 100'000; i++) {
    chain += "<macro name=\"m" + std::to_string(i) + "\"><text " +
             (i + 1 < 100'000 ? "macro=\"m" + std::to_string(i + 1) + "\"" : std::string("value=\"x\"")) + "/></macro>";
  }
  auto r = read_style(style(chain));
  ASSERT_TRUE(r.is_ok()) << r.error().message;
  EXPECT_EQ(r.value().macros.size(), 100'000u);
  // The chain has this text only in its last macro. Its nine characters are swapped for a call to
  // m0, which closes the ring.
  size_t last = chain.rfind("value=\"x\"");
  chain.replace(last, 9, "macro=\"m0\"");
  EXPECT_NE(outcome(style(chain)).find("calls itself through"), std::string::npos);

  // Ten megabytes of flat elements.
  std::string wide;
  while (wide.size() < 10'000'000) wide += "<text value=\"abcdefgh\" prefix=\"(\"/>";
  // Each element is 35 characters long, so the loop above stops after 285,715 of them, all
  // children of one layout. Width alone is no reason to refuse a style.
  EXPECT_EQ(outcome(style("<citation><layout>" + wide + "</layout></citation>")), "ok");
}

// A locale file read on its own, with its options, date format and terms, followed by inputs that
// must be refused.
TEST(CslRead, Locale) {
  auto r = read_locale(R"csl(<locale xmlns="http://purl.org/net/xbiblio/csl" version="1.0" xml:lang="fr-FR">
  <info><updated>2012</updated></info>
  <style-options punctuation-in-quote="false" limit-day-ordinals-to-day-1="true"/>
  <date form="text"><date-part name="day" suffix=" "/><date-part name="month" suffix=" "/><date-part name="year"/></date>
  <terms>
    <term name="page" form="short"><single>p.</single><multiple>pp.</multiple></term>
    <term name="ordinal-01" gender-form="feminine" match="last-digit">re</term>
    <term name="month-01" gender="masculine">janvier</term>
  </terms>
</locale>)csl");
  ASSERT_TRUE(r.is_ok()) << r.error().message;
  const Locale& l = r.value();
  EXPECT_EQ(l.lang, "fr-FR");
  EXPECT_EQ(l.limit_day_ordinals_to_day_1, true);
  ASSERT_TRUE(l.date_text.has_value());
  EXPECT_EQ(l.date_text->parts.size(), 3u);
  EXPECT_EQ(l.date_text->parts[0].affixes.suffix, " ");
  EXPECT_EQ(l.find_term("page", TermForm::Short)->multiple, "pp.");
  // This lookup is exact: the locale has "page" in the short form only, so asking for the long
  // form gives null. Falling back to other forms is left to the chain.
  EXPECT_EQ(l.find_term("page", TermForm::Long), nullptr);
  // The gender passed here selects among variants of a term, as set by gender-form. The month's
  // gender, checked next, is a property of the noun itself and isn't needed to find it.
  EXPECT_EQ(l.find_term("ordinal-01", TermForm::Long, Gender::Feminine)->single, "re");
  EXPECT_EQ(l.find_term("month-01", TermForm::Long)->gender, Gender::Masculine);

  // A style is not a locale, and locale values are checked like a style's.
  EXPECT_TRUE(read_locale(style("")).is_err());
  // Only the message is compared here, since the position is covered by the style failures above.
  auto bad = read_locale(
      R"csl(<locale xmlns="http://purl.org/net/xbiblio/csl"><terms><term name="x" form="tiny"/></terms></locale>)csl");
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error().message,
            "invalid value `tiny` of attribute `form`: expected long, short, verb, verb-short or symbol");
}

TEST(CslRead, TermFormsFallBackThroughTheChain) {
  Locale own{std::nullopt, {Term{"page", TermForm::Long, {}, {}, {}, "own page", "own pages"}}, {}, {}, {}, {}};
  Locale file{"en-US",
              {Term{"page", TermForm::Short, {}, {}, {}, "p.", "pp."},
               Term{"editor", TermForm::Verb, {}, {}, {}, "edited by", "edited by"}},
              {},
              {},
              {},
              {}};
  // Order is priority: the style's own locale comes before the file's. The chain holds pointers,
  // so both locales must outlive it.
  LocaleChain chain{{&own, &file}};
  // A form is looked for in every locale before its fallback.
  EXPECT_EQ(chain.term("page", TermForm::Short)->single, "p.");
  // Symbol falls back to short before long, so the file's "p." wins although the style's locale,
  // earlier in the chain, has a long form.
  EXPECT_EQ(chain.term("page", TermForm::Symbol)->single, "p.");
  // No locale has a verb form of "page", so the lookup goes on to the long form and finds the
  // style's own.
  EXPECT_EQ(chain.term("page", TermForm::Verb)->single, "own page");
  // The short verb form falls back to the verb form, not straight to the long one.
  EXPECT_EQ(chain.term("editor", TermForm::VerbShort)->single, "edited by");
  // Short falls back to long, and "editor" has neither. Its verb form is no substitute for a noun,
  // so the result is null.
  EXPECT_EQ(chain.term("editor", TermForm::Short), nullptr);
}

}  // namespace read_test
}  // namespace runel::csl
