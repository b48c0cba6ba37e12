// Whole runs over entries: rich text, bibliography authors, disambiguation, grouping and collapsing,
// positions, purposes, labels and the bounds on hostile input.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runel/bib/yaml_bibliography.h"
#include "runel/csl/archive.h"
#include "runel/csl/read.h"
#include "runel/csl/render.h"
#include "runel/csl/run.h"

namespace runel::csl {
namespace cite_test {

// Uses EXPECT because the fatal ASSERT form returns without a value and can't be used in a
// function that returns one. A failed read is reported and gives an empty list.
std::vector<bib::Entry> entries(std::string_view yaml) {
  auto read = bib::read_yaml_bibliography(yaml);
  EXPECT_TRUE(read.is_ok()) << read.error().message;
  return read.is_ok() ? read.value() : std::vector<bib::Entry>{};
}

// Returns a bare reference and keeps no share of the style, so it relies on the archive to hold
// it. The name has to exist, as the lookup result is dereferenced unchecked.
const Style& builtin(std::string_view name) { return *builtin_style(*find_builtin_style(name)); }

// The item points at the entry and doesn't copy it, so the list has to stay alive and must not be
// resized until the run is over.
CitationItem cite(const bib::Entry& e, CitationPurpose purpose = CitationPurpose::None) {
  CitationItem c;
  c.entry = &e;
  c.purpose = purpose;
  return c;
}

// Marks a locator without giving it any text. The hash lets two locators be compared: equal hashes
// count as the same place, different ones as a new place.
CitationItem located(const bib::Entry& e, uint64_t hash) {
  CitationItem c = cite(e);
  c.locator = true;
  c.locator_hash = hash;
  return c;
}

// A run that lists every entry and makes one request per list of cites.
RunResult run_cites(const Style& style, const std::vector<bib::Entry>& list,
                    const std::vector<std::vector<CitationItem>>& requests, std::string locale = "en-US") {
  // The request holds pointers to the style and the entries, which therefore have to live until
  // run returns. The order of the list matters too, since an unsorted numeric style numbers the
  // entries by it.
  RunRequest r;
  r.bibliography.style = &style;
  r.bibliography.locale = locale;
  for (const bib::Entry& e : list) r.bibliography.entries.push_back(&e);
  for (const auto& items : requests) r.citations.push_back(CitationRequest{items, locale});
  return run(r);
}

// Gives one string per request, in request order, so expected values can be listed beside the
// requests.
std::vector<std::string> texts(const RunResult& out) {
  std::vector<std::string> t;
  for (const OutputElement& c : out.citations) t.push_back(plain_text(c.children));
  return t;
}

// A style without a bibliography gives an empty list. Where a reference has a separate first
// field, such as the number in "[1] J. Smith", it is put in front with a space.
std::vector<std::string> references(const RunResult& out) {
  std::vector<std::string> t;
  if (!out.bibliography) return t;
  for (const RenderedReference& ref : out.bibliography->references) {
    std::string s = ref.first_field ? plain_text({*ref.first_field}) + " " : std::string();
    t.push_back(s + plain_text(ref.content));
  }
  return t;
}

TEST(CslCite, RichTextKeepsProtectedCaseAndMathThroughTitleCase) {
  auto list = entries(
      "a:\n  type: article-journal\n  title: the <span class=\"nocase\">mRNA</span> of $x^2$ cells\n"
      "  author: [\"Doe, Jane\"]\n  issued: 2020\n"
      "b:\n  type: article-journal\n  title: über die zelle\n  language: de\n  author: [\"Ernst, Max\"]\n"
      "  issued: 2020\n");
  // With no citations at all, the bibliography still lists both entries, Doe before Ernst.
  RunResult out = run_cites(builtin("chicago-author-date"), list, {});
  ASSERT_TRUE(out.bibliography.has_value());
  // The dump is used here because it shows the formula as a math node. In the expected title the
  // span protects "mRNA", "of" stays low as a stop word, and "Cells" gets its capital as the last
  // word.
  std::string a = dump(out.bibliography->references[0].content);
  EXPECT_NE(a.find("“The mRNA of {math x^2} Cells.”"), std::string::npos) << a;
  // Title case is English's: a German title keeps its case.
  EXPECT_NE(references(out)[1].find("“über die zelle.”"), std::string::npos) << references(out)[1];
}

TEST(CslCite, SubsequentAuthorSubstituteRules) {
  // The first reference has Ayl and Bee, the second Ayl and Cee, the third Ayl and Cee again. The
  // second thus shares one name with its predecessor and the third shares both, which is enough to
  // tell the four rules apart.
  struct Case {
    const char* rule;
    const char* second;  // after A and B; the third repeats the second's names
    const char* third;
  } cases[] = {
      {"complete-all", "Ayl, Cee", "—"},
      {"complete-each", "Ayl, Cee", "—, —"},
      {"partial-each", "—, Cee", "—, —"},
      {"partial-first", "—, Cee", "—, Cee"},
  };
  auto list = entries(
      "a:\n  title: One\n  author: [\"Ayl, X\", \"Bee, X\"]\n"
      "b:\n  title: Two\n  author: [\"Ayl, X\", \"Cee, X\"]\n"
      "c:\n  title: Three\n  author: [\"Ayl, X\", \"Cee, X\"]\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // The bibliography has no sort, so the references keep the order of the list, on which the
    // comparison with the previous one depends. The short name form prints family names alone.
    std::string xml = std::string(
                          "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">"
                          "<info><title>t</title><id>t</id></info><citation><layout><text variable=\"title\"/>"
                          "</layout></citation><bibliography subsequent-author-substitute=\"—\" "
                          "subsequent-author-substitute-rule=\"") +
                      c.rule +
                      "\"><layout><group delimiter=\". \"><names variable=\"author\"><name form=\"short\"/>"
                      "</names><text variable=\"title\"/></group></layout></bibliography></style>";
    auto style = read_style(xml);
    ASSERT_TRUE(style.is_ok()) << style.error().message;
    std::vector<std::string> refs = references(run_cites(style.value(), list, {}));
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0], "Ayl, Bee. One");
    EXPECT_EQ(refs[1], std::string(c.second) + ". Two");
    EXPECT_EQ(refs[2], std::string(c.third) + ". Three");
  }
}

TEST(CslCite, LocalizedTermsThroughWholeRuns) {
  // The book has no author, so the editor takes the author's place and brings along the label
  // whose term depends on the locale.
  auto list = entries("a:\n  type: book\n  title: Sammelband\n  editor: [\"Roth, Eva\"]\n  issued: 2001\n");
  // The label's title case is English only, so the French term keeps its lower case.
  EXPECT_EQ(references(run_cites(builtin("apa"), list, {}, "de-DE"))[0], "Roth, E. (Hrsg.). (2001). Sammelband.");
  EXPECT_EQ(references(run_cites(builtin("apa"), list, {}, "fr-FR"))[0], "Roth, E. (éd.). (2001). Sammelband.");
}

TEST(CslCite, AuthorDateDisambiguation) {
  // Same author and year: suffixes in bibliography order, in citations and references alike.
  auto same = entries(
      "x:\n  type: book\n  title: Zeta\n  author: [\"Smith, John\"]\n  issued: 2020\n"
      "y:\n  type: book\n  title: Alpha\n  author: [\"Smith, John\"]\n  issued: 2020\n");
  // Zeta is cited first and still gets b, because the bibliography puts Alpha before it. Suffixes
  // handed out in citation order would swap the two.
  RunResult out = run_cites(builtin("apa"), same, {{cite(same[0])}, {cite(same[1])}});
  EXPECT_EQ(texts(out), (std::vector<std::string>{"(Smith, 2020b)", "(Smith, 2020a)"}));
  std::vector<std::string> refs = references(out);
  ASSERT_EQ(refs.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The same form is used further down.
  EXPECT_EQ(refs[0].rfind("Smith, J. (2020a). Alpha.", 0), 0u) << refs[0];
  EXPECT_EQ(refs[1].rfind("Smith, J. (2020b). Zeta.", 0), 0u) << refs[1];

  // Different given names: the initials tell them apart, no suffix.
  auto initials = entries(
      "j:\n  type: book\n  title: One\n  author: [\"Smith, John\"]\n  issued: 2020\n"
      "a:\n  type: book\n  title: Two\n  author: [\"Smith, Anne\"]\n  issued: 2020\n");
  // Smith 2020 is ambiguous until the initials J. and A. are added. Once they part the two works,
  // the years stay without a suffix.
  EXPECT_EQ(texts(run_cites(builtin("apa"), initials, {{cite(initials[0])}, {cite(initials[1])}})),
            (std::vector<std::string>{"(J. Smith, 2020)", "(A. Smith, 2020)"}));

  // Lists that differ only after the first name: names are added until they part.
  auto names = entries(
      "p:\n  type: book\n  title: One\n  author: [\"Doe, A\", \"Roe, B\", \"Poe, C\", \"Moe, D\"]\n  issued: 2020\n"
      "q:\n  type: book\n  title: Two\n  author: [\"Doe, A\", \"Lee, B\", \"Kee, C\", \"Zee, D\"]\n  issued: 2020\n");
  // With Doe alone both cites would read the same. The second name, Roe against Lee, tells them
  // apart, so adding stops there and the remaining two names stay under et al.
  EXPECT_EQ(texts(run_cites(builtin("chicago-author-date"), names, {{cite(names[0])}, {cite(names[1])}})),
            (std::vector<std::string>{"(Doe, Roe, et al. 2020)", "(Doe, Lee, et al. 2020)"}));
}

TEST(CslCite, GroupingAndCollapsing) {
  auto list = entries(
      "a:\n  type: book\n  title: A\n  author: [\"Doe, Jane\"]\n  issued: 2019\n"
      "b:\n  type: book\n  title: B\n  author: [\"Roe, Rick\"]\n  issued: 2018\n"
      "c:\n  type: book\n  title: C\n  author: [\"Doe, Jane\"]\n  issued: 2020\n");
  const Style& ieee = builtin("ieee");
  // The entries have numbers 1 to 3 in list order. The first request gives 3, 1, 2 and is sorted
  // before it collapses to a range; 1 and 3 aren't neighbours and stay apart. A locator on 2
  // breaks the range in the last request, and its missing text leaves the gap after the comma.
  EXPECT_EQ(texts(run_cites(ieee, list,
                            {{cite(list[2]), cite(list[0]), cite(list[1])},
                             {cite(list[0]), cite(list[2])},
                             {cite(list[0]), located(list[1], 7), cite(list[2])}})),
            (std::vector<std::string>{"[1]–[3]", "[1], [3]", "[1], [2, ], [3]"}));
  // Cites of one author come together, the repeated author left out.
  EXPECT_EQ(texts(run_cites(builtin("apa"), list, {{cite(list[0]), cite(list[1]), cite(list[2])}})),
            (std::vector<std::string>{"(Doe, 2019, 2020; Roe, 2018)"}));
}

// The three modes share ever more of the cite: year leaves out the repeated name, year-suffix the
// repeated year as well, and year-suffix-ranged joins neighbouring suffixes into a range.
TEST(CslCite, YearSuffixCollapsing) {
  struct Case {
    const char* collapse;
    const char* text;
  } cases[] = {
      {"year", "(Doe 2020a, 2020b, 2020c, 2020d; Roe 2020)"},
      {"year-suffix", "(Doe 2020a, b, c, d; Roe 2020)"},
      {"year-suffix-ranged", "(Doe 2020a–d; Roe 2020)"},
  };
  auto list = entries(
      "a:\n  title: A\n  author: [\"Doe, J\"]\n  issued: 2020\n"
      "b:\n  title: B\n  author: [\"Doe, J\"]\n  issued: 2020\n"
      "c:\n  title: C\n  author: [\"Doe, J\"]\n  issued: 2020\n"
      "d:\n  title: D\n  author: [\"Doe, J\"]\n  issued: 2020\n"
      "r:\n  title: R\n  author: [\"Roe, K\"]\n  issued: 2020\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collapse);
    // Neither a citation sort nor a bibliography is defined, so nothing but the grouping can
    // reorder the cites, and the suffixes a to d follow the list.
    std::string xml = std::string(
                          "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">"
                          "<info><title>t</title><id>t</id></info><citation disambiguate-add-year-suffix=\"true\" "
                          "year-suffix-delimiter=\", \" after-collapse-delimiter=\"; \" collapse=\"") +
                      c.collapse +
                      "\"><layout prefix=\"(\" suffix=\")\" delimiter=\"; \"><group delimiter=\" \">"
                      "<names variable=\"author\"><name form=\"short\"/></names>"
                      "<date variable=\"issued\"><date-part name=\"year\"/></date></group></layout></citation>"
                      "</style>";
    auto style = read_style(xml);
    ASSERT_TRUE(style.is_ok()) << style.error().message;
    // Roe is cited second, between the works by Doe. The later Doe cites have to move up to the
    // first one before their names and years can collapse, which leaves Roe at the end.
    EXPECT_EQ(texts(run_cites(style.value(), list,
                              {{cite(list[0]), cite(list[4]), cite(list[1]), cite(list[2]), cite(list[3])}})),
              std::vector<std::string>{c.text});
  }
}

TEST(CslCite, PositionsInANoteStyle) {
  auto list = entries(
      "a:\n  type: book\n  title: The First Book\n  author: [\"Doe, Jane\"]\n  publisher: Pub\n  issued: 2019\n"
      "b:\n  type: book\n  title: Another Book\n  author: [\"Roe, Rick\"]\n  publisher: Pub\n  issued: 2018\n");
  // No note numbers are set here, so the positions follow from the order of the requests. That
  // order is the test: the same work twice, another work, then the first work again without a
  // locator and with one.
  std::vector<std::string> t = texts(run_cites(builtin("turabian-fullnote-8"), list,
                                               {{cite(list[0])},
                                                {cite(list[0])},
                                                {cite(list[1])},
                                                {cite(list[0])},
                                                {located(list[0], 1)},
                                                {located(list[0], 1)},
                                                {located(list[0], 2)}}));
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0], "Jane Doe, The First Book (Pub, 2019).");
  // One full stop: the term's own, not the layout's as well; it opens the note, so a capital.
  EXPECT_EQ(t[1], "Ibid.");
  EXPECT_EQ(t[2], "Rick Roe, Another Book (Pub, 2018).");
  // Roe's book came between, so this is no ibid, but the work is known and the short form is used.
  EXPECT_EQ(t[3], "Doe, The First Book.");
  // A supplement where the previous cite had none, the same one again, then a new one.
  EXPECT_EQ(dump(run_cites(builtin("turabian-fullnote-8"), list, {{cite(list[0])}, {located(list[0], 1)}})
                     .citations[1]
                     .children),
            "[item:Ibid., {supplement 0}].");
  // The locator has no text of its own, so plain text shows nothing between the comma and the full
  // stop. The dump above shows the supplement that sits there.
  EXPECT_EQ(t[4], "Ibid., .");
  EXPECT_EQ(t[5], "Ibid.");
  // The hash changes from 1 to 2, so the new place has to be given again; the cite before it
  // repeated hash 1 and could leave it out.
  EXPECT_EQ(t[6], "Ibid., .");
}

TEST(CslCite, NotesGiveNearNoteAndTheFirstNote) {
  // The order of the branches matters: an ibid is also a subsequent cite and can be near as well,
  // and the first branch that matches is taken. The suffixes "near" and "far" make the chosen
  // branch visible in the output.
  auto style = read_style(R"(<style xmlns="http://purl.org/net/xbiblio/csl" class="note" version="1.0">
    <info><title>t</title><id>t</id></info>
    <citation near-note-distance="2"><layout>
      <choose>
        <if position="ibid"><text value="ibid"/></if>
        <else-if position="near-note"><text variable="title" suffix=" near "/><text variable="first-reference-note-number"/></else-if>
        <else-if position="subsequent"><text variable="title" suffix=" far "/><text variable="first-reference-note-number"/></else-if>
        <else><text variable="title"/></else>
      </choose>
    </layout></citation></style>)");
  ASSERT_TRUE(style.is_ok()) << style.error().message;
  auto list = entries("a:\n  type: book\n  title: A\nb:\n  type: book\n  title: B\n");
  RunRequest r;
  r.bibliography.style = &style.value();
  for (const bib::Entry& e : list) r.bibliography.entries.push_back(&e);
  // a in note 1; b and a share note 2, so a in note 3 is near but no ibid; a again is ibid even
  // three notes on; b in note 6 is four notes from its last.
  auto note = [&](std::vector<CitationItem> items, size_t n) {
    // Sets the note number by hand, so that two requests can share a note and numbers can be
    // skipped. The calls below have to follow document order, since each request is appended and
    // positions look back at earlier ones.
    CitationRequest c{std::move(items), "en-US"};
    c.note = n;
    r.citations.push_back(std::move(c));
  };
  note({cite(list[0])}, 1);
  note({cite(list[1])}, 2);
  note({cite(list[0])}, 2);
  note({cite(list[0])}, 3);
  note({cite(list[0])}, 6);
  note({cite(list[1])}, 6);
  // With a distance of 2, a in note 3 is near its last cite in note 2 (3 - 2 = 1), while b in note
  // 6 is far from note 2 (6 - 2 = 4). The printed number is that of the first note, so the fourth
  // text says 1 although the last cite of a was in note 2.
  EXPECT_EQ(texts(run(r)), (std::vector<std::string>{"A", "B", "A near 1", "A near 1", "ibid", "B far 2"}));
}

// Positions have to be worked out after sorting. In the order given, Beta would stand between the
// two cites of Alpha, and the second one would read "again Alpha" instead of ibid.
TEST(CslCite, PositionsFollowTheCitationsSort) {
  auto list = entries(
      "a:\n  title: Alpha\n"
      "b:\n  title: Beta\n");
  auto style = read_style(
      "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"note\" version=\"1.0\">"
      "<info><title>t</title><id>t</id></info><citation><sort><key variable=\"title\"/></sort>"
      "<layout delimiter=\"; \"><choose><if position=\"ibid\"><text value=\"ibid\"/></if>"
      "<else-if position=\"subsequent\"><text variable=\"title\" prefix=\"again \"/></else-if>"
      "<else><text variable=\"title\"/></else></choose></layout></citation></style>");
  ASSERT_TRUE(style.is_ok()) << style.error().message;
  // Alpha prints first in the second citation, right after a citation of Alpha alone; Beta after a
  // citation of two is no ibid.
  EXPECT_EQ(texts(run_cites(style.value(), list, {{cite(list[0])}, {cite(list[1]), cite(list[0])}, {cite(list[1])}})),
            (std::vector<std::string>{"Alpha", "ibid; Beta", "again Beta"}));
}

// Each request renders in its own style over the list's numbers, and positions and suffixes run
// across all requests of the one run.
TEST(CslCite, RequestsInTheirOwnStyles) {
  auto list = entries(
      "x:\n  type: book\n  title: Zeta\n  author: [\"Smith, John\"]\n  publisher: Pub\n  issued: 2020\n"
      "y:\n  type: book\n  title: Alpha\n  author: [\"Smith, John\"]\n  publisher: Pub\n  issued: 2020\n"
      "b:\n  type: book\n  title: Another Book\n  author: [\"Roe, Rick\"]\n  publisher: Pub\n  issued: 2018\n");
  struct Request {
    const char* style;  // null: the list's
    size_t entry;
  };
  // The list's style decides the order of the references, and from that come both the numbers and
  // the suffixes. Zeta is 2020a under ieee, where it stands first in the list, but 2020b under
  // apa, where Alpha sorts before it.
  struct Case {
    const char* list;
    std::vector<Request> requests;
    std::vector<std::string> texts;
    // Only the start is compared, which is enough to show the order, the number and the suffix or
    // the dash of a repeated author.
    std::vector<std::string> starts;  // how each reference starts
  } cases[] = {
      // A numeric list keeps its order and numbers; author-date citations take suffixes in it.
      {"ieee",
       {{"apa", 0}, {nullptr, 2}, {"apa", 1}},
       {"(Smith, 2020a)", "[3]", "(Smith, 2020b)"},
       {"[1] J. Smith, Zeta", "[2] J. Smith, Alpha", "[3] R. Roe"}},
      // An author-date list sorts; a numeric citation takes the number of its place there, and
      // the suffixes count works cited in any style.
      {"apa",
       {{"ieee", 2}, {nullptr, 0}, {"ieee", 1}},
       {"[1]", "(Smith, 2020b)", "[2]"},
       {"Roe, R. (2018)", "Smith, J. (2020a). Alpha", "Smith, J. (2020b). Zeta"}},
      // A citation in another style between two of one work: the second is no ibid.
      {"turabian-fullnote-8",
       {{nullptr, 2}, {"ieee", 0}, {nullptr, 2}},
       {"Rick Roe, Another Book (Pub, 2018).", "[3]", "Roe, Another Book."},
       {"Roe, Rick", "Smith, John. Alpha", "———. Zeta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    RunRequest r;
    r.bibliography.style = &builtin(c.list);
    for (const bib::Entry& e : list) r.bibliography.entries.push_back(&e);
    for (const Request& q : c.requests) {
      // A request whose style is left unset renders in the style of the list.
      CitationRequest request{{cite(list[q.entry])}, "en-US"};
      if (q.style) request.style = &builtin(q.style);
      r.citations.push_back(request);
    }
    RunResult out = run(r);
    EXPECT_EQ(texts(out), c.texts);
    std::vector<std::string> refs = references(out);
    // Stops here on a wrong count, since the loop below indexes the expected starts by the number
    // of references found.
    ASSERT_EQ(refs.size(), c.starts.size());
    for (size_t i = 0; i < refs.size(); i++) EXPECT_EQ(refs[i].rfind(c.starts[i], 0), 0u) << refs[i];
  }
}

TEST(CslCite, PurposesAndHiddenItems) {
  auto list = entries(
      "a:\n  type: book\n  title: The Book\n  author: [\"Doe, Jane\"]\n  publisher: Pub\n  issued: 2020\n"
      "b:\n  type: book\n  title: Other\n  author: [\"Roe, Rick\"]\n  publisher: Pub\n  issued: 2018\n");
  // A hidden item takes part in the run but prints nothing, so its citation is an empty string.
  CitationItem hidden = cite(list[1]);
  hidden.hidden = true;
  // One work is cited once for each purpose, and the expected texts below follow this order.
  std::vector<std::vector<CitationItem>> requests = {
      {cite(list[0], CitationPurpose::Author)},
      {cite(list[0], CitationPurpose::Year)},
      {cite(list[0], CitationPurpose::Full)},
      {cite(list[0], CitationPurpose::Prose)},
      {hidden},
  };
  RunResult apa = run_cites(builtin("apa"), list, requests);
  EXPECT_EQ(texts(apa), (std::vector<std::string>{"Doe", "2020", "Doe, J. (2020). The Book. Pub.", "Doe (2020)", ""}));
  RunResult ieee = run_cites(builtin("ieee"), list, requests);
  // The purposes cut across the style: a numeric style still gives the bare author and year on
  // request, the full form leaves out the number, and prose puts the author in front of the
  // number.
  EXPECT_EQ(texts(ieee),
            (std::vector<std::string>{"J. Doe", "2020", "J. Doe, The Book. Pub, 2020.", "J. Doe [1]", ""}));
  // The hidden item keeps its number and its reference.
  EXPECT_EQ(references(ieee).size(), 2u);
  EXPECT_EQ(references(ieee)[1].rfind("[2] R. Roe", 0), 0u) << references(ieee)[1];
}

TEST(CslCite, AlphanumericLabels) {
  auto list = entries(
      "k1:\n  type: book\n  title: Sorting\n  author: [\"Knuth, Donald\"]\n  issued: 1984\n"
      "k2:\n  type: book\n  title: TeX\n  author: [\"Knuth, Donald\"]\n  issued: 1984\n"
      "ahu:\n  type: book\n  title: Algorithms\n  author: [\"Aho, A\", \"Hopcroft, J\", \"Ullman, J\"]\n"
      "  issued: 1974\n"
      "many:\n  type: book\n  title: Many\n  author: [\"Ab, A\", \"Cd, B\", \"Ef, C\", \"Gh, D\", \"Ij, E\"]\n"
      "  issued: 2001\n");
  // One author gives three letters of the family name, three give their initials, and five give
  // the first three initials and a plus: Ab, Cd, Ef become ACE+. The last two digits of the year
  // follow. Both Knuth books come to Knu84, so these two alone take a suffix.
  EXPECT_EQ(texts(run_cites(builtin("alphanumeric"), list,
                            {{cite(list[0])}, {cite(list[1])}, {cite(list[2])}, {cite(list[3])}})),
            (std::vector<std::string>{"[Knu84a]", "[Knu84b]", "[AHU74]", "[ACE+01]"}));
}

TEST(CslCite, SameRunSameTreesOnAnyThread) {
  auto list = entries(
      "a:\n  type: book\n  title: A\n  author: [\"Smith, John\"]\n  issued: 2020\n"
      "b:\n  type: book\n  title: B\n  author: [\"Smith, John\"]\n  issued: 2020\n"
      "c:\n  type: book\n  title: C\n  author: [\"Smith, Anne\"]\n  issued: 2020\n");
  // Builds one string from the dumps of all citations and references, so a difference in the
  // structure of the trees shows even where the plain text would be the same.
  auto once = [&] {
    RunResult out = run_cites(builtin("apa"), list, {{cite(list[0]), cite(list[2])}, {cite(list[1])}});
    std::string d;
    for (const OutputElement& c : out.citations) d += dump(c.children) + "\n";
    for (const RenderedReference& ref : out.bibliography->references) d += dump(ref.content) + "\n";
    return d;
  };
  std::string first = once();
  EXPECT_EQ(once(), first);
  std::string a, b;
  // Both threads read the same list and style at once but write to strings of their own. These are
  // compared after both joins, when no thread can still be writing.
  std::thread t1([&] { a = once(); });
  std::thread t2([&] { b = once(); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, first);
}

TEST(CslCite, HostileRunsStayBounded) {
  // 10,000 entries that all read «Anon.» without a year: one ambiguous group, suffixes past z.
  std::vector<bib::Entry> anon(10'000);
  // The keys differ but nothing that prints does, so neither names nor initials can part the
  // entries and the year suffix has to do it.
  for (size_t i = 0; i < anon.size(); i++) {
    anon[i].key = "k" + std::to_string(i);
    anon[i].type = "book";
  }
  std::vector<CitationItem> all;
  for (const bib::Entry& e : anon) all.push_back(cite(e));
  RunResult out = run_cites(builtin("apa"), anon, {all});
  // The count is asserted because the first citation is indexed below.
  ASSERT_EQ(out.citations.size(), 1u);
  ASSERT_EQ(out.bibliography->references.size(), anon.size());
  std::string text = plain_text(out.citations[0].children);
  // The letters a to z cover 26 entries, so the 27th needs a second letter and becomes aa.
  EXPECT_NE(text.find("aa"), std::string::npos);
  // 500 cites of one entry in one request, and 500 requests of it.
  std::vector<CitationItem> repeated(500, cite(anon[0]));
  std::vector<std::vector<CitationItem>> requests(500, std::vector<CitationItem>{cite(anon[0])});
  requests.push_back(repeated);
  RunResult again = run_cites(builtin("chicago-notes"), {anon.begin(), anon.begin() + 1}, requests);
  EXPECT_EQ(again.citations.size(), 501u);
  // Two entries of 10,000 names that part only at the last: added names stop at their bound.
  std::vector<bib::Entry> crowded(2);
  for (size_t k = 0; k < 2; k++) {
    crowded[k].key = "c" + std::to_string(k);
    crowded[k].type = "book";
    bib::NameList names;
    for (size_t i = 0; i < 10'000; i++) names.names.push_back(bib::Name{"N" + std::to_string(i), "A", "", "", "", ""});
    // The first 9,999 names are equal in both entries. Entry 0 ends in Other and entry 1 in Last,
    // so full lists would differ, but only at the very end.
    names.names.back().family = k ? "Last" : "Other";
    crowded[k].set_names("author", names);
  }
  // Since the added names stop before the lists part, the two cites still read alike and fall back
  // on suffixes. Entry 0 is cited first but sorts second, which gives it b.
  RunResult many = run_cites(builtin("apa"), crowded, {{cite(crowded[0])}, {cite(crowded[1])}});
  // The suffixes follow the bibliography, which sorts «… Last» before «… Other».
  EXPECT_EQ(texts(many), (std::vector<std::string>{"(N0 et al., n.d.-b)", "(N0 et al., n.d.-a)"}));
}

}  // namespace cite_test
}  // namespace runel::csl
