/*
 * Runs whole jobs: a style, a list of items and some citations go into run, which returns the
 * rendered citations and a bibliography. The tests check what depends on the list or the request
 * as a whole, such as numbering, sort order and the locale of a citation. Requests hold pointers
 * to the style and the items, so both must stay alive and in place until run has returned.
 */
#include "runel/csl/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/csl/archive.h"
#include "runel/csl/read.h"
#include "runel/csl/render.h"

namespace runel::csl {
namespace run_test {

// The order knuth, beethoven, abel differs from the sorted orders the tests expect, so a missing
// sort would show. The particle van decides where Beethoven files: before Knuth under B, after him
// under V.
std::vector<Item> items() {
  std::vector<Item> out(3);
  out[0].id = "knuth";
  out[0].type = "book";
  out[0].variables = {{"title", "The Art of Computer Programming"}, {"publisher", "Addison-Wesley"}};
  out[0].names["author"] = {NameValue{"Knuth", "Donald", "", "", "", ""}};
  out[0].dates["issued"] = DateValue{{1968, 0, 0, 0}, std::nullopt, false, ""};
  out[1].id = "beethoven";
  out[1].type = "book";
  out[1].variables = {{"title", "Letters"}, {"publisher", "Dover"}};
  out[1].names["author"] = {NameValue{"Beethoven", "Ludwig", "van", "", "", ""}};
  out[1].dates["issued"] = DateValue{{1972, 0, 0, 0}, std::nullopt, false, ""};
  out[2].id = "abel";
  out[2].type = "book";
  out[2].variables = {{"title", "Works"}, {"publisher", "Grøndahl"}};
  out[2].names["author"] = {NameValue{"Abel", "Niels Henrik", "", "", "", ""}};
  out[2].dates["issued"] = DateValue{{1881, 0, 0, 0}, std::nullopt, false, ""};
  return out;
}

RunRequest request(const Style& style, const std::vector<Item>& list, size_t starting = 0) {
  RunRequest r;
  r.bibliography.style = &style;
  r.starting_count = starting;
  // The reference matters: the address must be that of the caller's element, not of a copy that
  // ends with the loop.
  for (const Item& item : list) r.bibliography.items.push_back(&item);
  return r;
}

TEST(CslRun, IeeeNumbersInBibliographyOrderWithFirstFields) {
  std::vector<Item> list = items();
  const Style& ieee = *builtin_style(*find_builtin_style("ieee"));
  // Three numbers are taken already, so the list gets 4, 5 and 6.
  RunRequest r = request(ieee, list, 3);
  r.citations.push_back(CitationRequest{{CitationItem{&list[1], false, false}}, "en-US"});
  // Abel is hidden and prints nothing here, yet keeps number 6 in the bibliography.
  r.citations.push_back(
      CitationRequest{{CitationItem{&list[0], true, false}, CitationItem{&list[2], false, true}}, "en-US"});
  RunResult out = run(r);
  ASSERT_EQ(out.citations.size(), 2u);
  // No sort: numbers follow the listing, starting after the count.
  EXPECT_EQ(dump(out.citations[0].children), "[item:[5]]");
  // A supplement renders where the locator goes; a hidden item shows nothing.
  EXPECT_EQ(dump(out.citations[1].children), "[item:[4, {supplement 0}]]");
  ASSERT_TRUE(out.bibliography.has_value());
  ASSERT_EQ(out.bibliography->references.size(), 3u);
  const RenderedReference& first = out.bibliography->references[0];
  EXPECT_EQ(first.key, "knuth");
  // The first field holds the number apart from the rest of the entry.
  ASSERT_TRUE(first.first_field.has_value());
  EXPECT_EQ(dump({*first.first_field}), "[number:[4]]");
  EXPECT_EQ(dump({*out.bibliography->references[2].first_field}), "[number:[6]]");
  EXPECT_FALSE(out.bibliography->hanging_indent);
}

TEST(CslRun, ApaSortsByAuthorWithHangingIndent) {
  std::vector<Item> list = items();
  const Style& apa = *builtin_style(*find_builtin_style("apa"));
  RunRequest r = request(apa, list);
  r.citations.push_back(CitationRequest{{CitationItem{&list[0], false, false}}, "en-US"});
  RunResult out = run(r);
  ASSERT_TRUE(out.bibliography.has_value());
  EXPECT_TRUE(out.bibliography->hanging_indent);
  std::vector<std::string> keys;
  for (const RenderedReference& ref : out.bibliography->references) {
    keys.push_back(ref.key);
    EXPECT_FALSE(ref.first_field.has_value());
  }
  // APA never demotes "van": Beethoven files under V, after Knuth.
  EXPECT_EQ(keys, (std::vector<std::string>{"abel", "knuth", "beethoven"}));
  // Only the name and year are looked for, so the punctuation around them is left open.
  std::string knuth = plain_text(out.citations[0].children);
  EXPECT_NE(knuth.find("Knuth"), std::string::npos) << knuth;
  EXPECT_NE(knuth.find("1968"), std::string::npos) << knuth;
}

TEST(CslRun, ParticlesDemotedInChicagoSorting) {
  std::vector<Item> list = items();
  const Style& chicago = *builtin_style(*find_builtin_style("chicago-author-date"));
  // The list is the one of the APA test; here the particle does not count first, so Beethoven
  // files under B.
  RunResult out = run(request(chicago, list));
  ASSERT_TRUE(out.bibliography.has_value());
  std::vector<std::string> keys;
  for (const RenderedReference& ref : out.bibliography->references) keys.push_back(ref.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"abel", "beethoven", "knuth"}));
}

// Names sort word by word: a shorter family name or particle files before a longer one that
// starts with it, though the collator passes over spaces and apostrophes.
TEST(CslRun, NamesSortWordByWord) {
  // The particle opens the sort key here, as demotion is never. Read as one run of letters,
  // defrinkle would come before dwander and smithersal before smithzed; word by word, d comes
  // before de and Smith before Smithers, which gives the expected order.
  auto style = read_style(
      "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\" "
      "demote-non-dropping-particle=\"never\"><info><title>T</title></info><citation><layout><text "
      "value=\"x\"/></layout></citation><bibliography><sort><key variable=\"author\"/></sort><layout><names "
      "variable=\"author\"><name name-as-sort-order=\"all\"/></names></layout></bibliography></style>");
  ASSERT_TRUE(style.is_ok()) << style.error().message;
  const NameValue names[] = {{"Smithers", "Al", "", "", "", ""},
                             {"Frinkle", "Bevis", "de\u2019 ", "", "", ""},
                             {"Smith", "Zed", "", "", "", ""},
                             {"Wander", "William", "d\u2019", "", "", ""}};
  std::vector<Item> list(std::size(names));
  for (size_t i = 0; i < list.size(); i++) {
    // The id comes back as the key of the reference, so the family name shows the order.
    list[i].id = names[i].family;
    list[i].type = "book";
    list[i].names["author"] = {names[i]};
  }
  RunResult out = run(request(style.value(), list));
  ASSERT_TRUE(out.bibliography.has_value());
  std::vector<std::string> keys;
  for (const RenderedReference& ref : out.bibliography->references) keys.push_back(ref.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Wander", "Frinkle", "Smith", "Smithers"}));
}

TEST(CslRun, AnUnsetLocaleTakesTheStylesDefault) {
  auto style = read_style(R"(<style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" version="1.0"
      default-locale="fr-FR"><info><title>t</title><id>t</id></info>
    <citation><layout><text term="and"/></layout></citation></style>)");
  ASSERT_TRUE(style.is_ok()) << style.error().message;
  std::vector<Item> list = items();
  RunRequest r = request(style.value(), list);
  // Item and layout are the same in both citations, so the locale argument alone accounts for et
  // against and.
  r.citations.push_back(CitationRequest{{CitationItem{&list[0]}}, ""});
  r.citations.push_back(CitationRequest{{CitationItem{&list[0]}}, "en-US"});
  RunResult out = run(r);
  EXPECT_EQ(plain_text(out.citations[0].children), "et");
  EXPECT_EQ(plain_text(out.citations[1].children), "and");  // a locale asked for wins
}

}  // namespace run_test
}  // namespace runel::csl
