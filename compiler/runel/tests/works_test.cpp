// The document's works generated from a hand-made list of elements: bibliographies taken from a
// compiled document, citation groups built here, so that every assignment, split and numbering
// case is one list.
#include <gtest/gtest.h>

#include <regex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/compiler/library.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/loading/data_source.h"
#include "runel/library/model/bibliography.h"
#include "runel/library/model/works.h"
#include "runel/library/model/works_introspection.h"

namespace runel::compile_test {

namespace works_test {

// Answers every query with the list.
class ListIntrospector final : public EmptyIntrospector {
 public:
  explicit ListIntrospector(std::vector<Content> list) {
    for (Content& c : list) m_list.push(std::move(c));
  }
  QueryResult query(const Selector&) const override { return m_list; }

 private:
  QueryResult m_list;
};

// Three located bibliographies: refs (a, b, c), more (x, a), and more again outside every
// numbering group, then a chicago-notes bibliography of refs.
class Works : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_world = project("/works/doc.rnl",
                      "#bibliography(\"refs.bib\")\n#bibliography(\"more.bib\")\n"
                      "#bibliography(\"more.bib\", group: none)\n#bibliography(\"refs.bib\", style: \"apa\")");
    s_world->add_bytes("/works/refs.bib", Bytes::from_string("@misc{a, title = {A}}\n@misc{b, title = {B}}\n"
                                                             "@misc{c, title = {C}}\n"));
    s_world->add_bytes("/works/more.bib", Bytes::from_string("@misc{x, title = {X}}\n@misc{a, title = {A2}}\n"));
    s_result = std::make_unique<CompileResult>(compile(*s_world));
    ASSERT_TRUE(s_result->output.is_ok());
    QueryResult bibs = s_result->output.value().introspector->query(Selector::elem(BibliographyElem::vtable()));
    ASSERT_EQ(bibs.size(), 4u);
    s_bibs.assign(bibs.begin(), bibs.end());
  }
  static void TearDownTestSuite() {
    s_bibs.clear();
    s_result.reset();
    s_world.reset();
  }

  static Content bib(size_t i) { return s_bibs[i]; }

  // A citation group of `keys` ("-" for a space), at location `at`, its citations after it.
  static Content group(std::vector<std::string> keys, uint64_t at, std::optional<CitationForm> form = CitationForm::Normal) {
    std::vector<Content> children;
    uint64_t n = at * 100;
    for (const std::string& key : keys) {
      if (key == "-") {
        children.push_back(SpaceElem::shared());
        continue;
      }
      CiteElem cite{Label::from_name(key), {}, {}, {}};
      cite.form = form;
      children.push_back(pack(std::move(cite)).located(Location(++n)));
    }
    return pack(CiteGroup{std::move(children)}).located(Location(at));
  }

  // The texts and spaces of the content, links included.
  static std::string text(const Content& content) {
    static const std::regex part("text: \"([^\"]*)\"|SpaceElem");
    std::string debug = content.debug();
    std::string out;
    for (auto it = std::sregex_iterator(debug.begin(), debug.end(), part); it != std::sregex_iterator(); ++it) {
      out += (*it)[1].matched ? (*it)[1].str() : std::string(" ");
    }
    return out;
  }

  std::shared_ptr<const runel::Works> generate(std::vector<Content> list) {
    ListIntrospector introspector(std::move(list));
    Route route = Route::root();
    Engine engine{m_sink, route, routines(), s_world.get(), &introspector, nullptr, &s_world->library()};
    SourceResult<std::shared_ptr<const runel::Works>> works = runel::Works::generate(engine, Span::detached());
    EXPECT_TRUE(works.is_ok());
    return works.release_value();
  }

  // The group's text, or its errors' messages joined by " / ".
  static std::string citation(const runel::Works& works, uint64_t at) {
    SourceResult<Content> content = works.citation(Location(at), Span::detached());
    if (content.is_ok()) return text(content.value());
    std::string out;
    for (const CompilerDiagnostic& error : content.error()) out += (out.empty() ? "" : " / ") + error.message.str();
    return out;
  }

  // The labels of the list's entries, "-" for an entry without one.
  static std::string labels(const runel::Works& works, size_t i) {
    SourceResult<const RenderedReferences*> refs = works.bibliography(*bib(i).header().location, Span::detached());
    if (refs.is_err()) return refs.error()[0].message.str();
    std::string out;
    for (const ReferenceEntry& entry : refs.value()->entries) {
      out += (out.empty() ? "" : " ") + (entry.prefix ? text(*entry.prefix) : std::string("-"));
    }
    return out;
  }

  Sink m_sink;
  static inline std::unique_ptr<MemoryWorld> s_world;
  static inline std::unique_ptr<CompileResult> s_result;
  static inline std::vector<Content> s_bibs;
};

TEST_F(Works, GroupsSplitByBibliographyKeepTheirSpaces) {
  auto works = generate({group({"a", "-", "x", "-", "b"}, 1), group({"a", "-", "b"}, 2), bib(0), bib(1)});
  // a and b go to the first list, x to the second, which goes on numbering.
  EXPECT_EQ(citation(*works, 1), "[1] [3] [2]");
  EXPECT_EQ(citation(*works, 2), "[1], [2]");
  EXPECT_EQ(labels(*works, 0), "[1] [2]");
  EXPECT_EQ(labels(*works, 1), "[3]");
}

TEST_F(Works, AssignmentFollowsThenPrecedes) {
  // Before both lists a goes to the following one; after both, to the last.
  auto works = generate({group({"a"}, 1), bib(0), bib(1), group({"a"}, 2)});
  EXPECT_EQ(labels(*works, 0), "[1]");
  EXPECT_EQ(labels(*works, 1), "[2]");
  EXPECT_EQ(citation(*works, 2), "[2]");
}

TEST_F(Works, AFailingCitationFailsOnlyItsGroup) {
  auto works = generate({bib(0), group({"a", "-", "zz", "-", "q"}, 1), group({"b"}, 2)});
  EXPECT_EQ(citation(*works, 1),
            "citation key `zz` is not present in the bibliography / citation key `q` is not present in the bibliography");
  // Its good citation is still listed, before the other group's.
  EXPECT_EQ(labels(*works, 0), "[1] [2]");
  EXPECT_EQ(citation(*works, 2), "[2]");
}

TEST_F(Works, NumberingGroupsContinueRestartOrStayPut) {
  auto works = generate({group({"a", "-", "b"}, 1), bib(0), group({"x"}, 2), bib(2), group({"c"}, 3), bib(3),
                         group({"x"}, 4), bib(1)});
  // The second list of the default group goes on from the first; a list without a group starts
  // again; an author-date list has no numbers and does not advance.
  EXPECT_EQ(labels(*works, 0), "[1] [2]");
  EXPECT_EQ(labels(*works, 2), "[1]");
  EXPECT_EQ(labels(*works, 3), "-");
  EXPECT_EQ(labels(*works, 1), "[3]");
}

TEST_F(Works, InvisibleCitationsAreListedAndShowNothing) {
  auto works = generate({bib(0), group({"c", "-", "a"}, 1, std::nullopt)});
  EXPECT_EQ(citation(*works, 1), "");
  EXPECT_EQ(labels(*works, 0), "[1] [2]");
}

TEST_F(Works, LookupsOfUnknownElementsExplainThemselves) {
  auto works = generate({bib(0)});
  SourceResult<Content> missing = works->citation(Location(77), Span::detached());
  ASSERT_TRUE(missing.is_err());
  const CompilerDiagnostic& error = missing.error()[0];
  EXPECT_EQ(error.message.str(), "citation could not be located");
  ASSERT_EQ(error.hints.size(), 2u);
  EXPECT_EQ(error.hints[0].text.str(), "this citation is not stably present in the document");
  EXPECT_EQ(error.hints[1].text.str(), "this can be caused by measurement or introspection");
  EXPECT_EQ(works->bibliography(Location(77), Span::detached()).error()[0].message.str(),
            "bibliography could not be located");
  EXPECT_EQ(citation(*generate({group({"a"}, 1)}), 1), "the document does not contain a bibliography");
}

TEST_F(Works, StylesWithoutABibliographyLayoutSayWhich) {
  const std::string csl =
      "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">"
      "<info><title>T</title><id>x</id></info><citation><layout><text variable=\"title\"/></layout></citation>"
      "</style>";
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), s_world.get(), nullptr, nullptr, &s_world->library()};
  SourceResult<CslStyle> style =
      CslStyle::load(engine, Spanned<CslSource>(CslSource::data(DataSource(Bytes::from_string(csl))), Span::detached()));
  ASSERT_TRUE(style.is_ok());
  // Under the name of a built-in style, the message names its title; from bytes it cannot.
  Content named = bib(0);
  unpack_mut<BibliographyElem>(named).style = CslStyleSetting{CslSource::ieee(), style.value()};
  Content given = bib(1);
  unpack_mut<BibliographyElem>(given).style =
      CslStyleSetting{CslSource::data(DataSource(Bytes::from_string(csl))), style.value()};
  auto works = generate({named, given, group({"a"}, 1)});
  EXPECT_EQ(works->bibliography(*bib(0).header().location, Span::detached()).error()[0].message.str(),
            "CSL style \"IEEE Reference Guide version 11.29.2023\" is not suitable for bibliographies");
  EXPECT_EQ(works->bibliography(*bib(1).header().location, Span::detached()).error()[0].message.str(),
            "CSL style is not suitable for bibliographies");
  // Its citations still render (after both lists, in the last one).
  EXPECT_EQ(citation(*works, 1), "A2");
}

TEST_F(Works, TheRecordComparesBySpan) {
  Span a = bib(0).span();
  RecordedKind<BibliographyIntrospection> one(BibliographyIntrospection{a});
  RecordedKind<BibliographyIntrospection> same(BibliographyIntrospection{a});
  RecordedKind<BibliographyIntrospection> other(BibliographyIntrospection{Span::detached()});
  EXPECT_TRUE(one.equals(same));
  EXPECT_FALSE(one.equals(other));
  StableHasher h1, h2;
  one.hash_into(h1);
  same.hash_into(h2);
  EXPECT_EQ(h1.finish128(), h2.finish128());
  // Checked over a history: only a change between the last two introspectors warns, without hints.
  ListIntrospector before({bib(0)}), after({bib(0), group({"a"}, 1)});
  IntrospectorHistory settled{{&before, &before, &before, &after, &after, &after}};
  IntrospectorHistory moving{{&before, &before, &before, &before, &before, &after}};
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), s_world.get(), nullptr, nullptr, &s_world->library()};
  EXPECT_FALSE(one.check(engine, settled).has_value());
  std::optional<CompilerDiagnostic> warning = one.check(engine, moving);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->message.str(), "citations and bibliographies did not stabilize");
  EXPECT_EQ(warning->severity, Severity::Warning);
  EXPECT_TRUE(warning->hints.empty());
  // The answer changes with any element of the list.
  EXPECT_NE(hash_works_elements(QueryResult{}), hash_works_elements(ListIntrospector({bib(0)}).query(works_selector())));
}

}  // namespace works_test

}  // namespace runel::compile_test
