// The warnings of location and query records whose answers did not settle, over a history of six
// small laid-out documents built page by page (what five iterations and the final document saw).
// Each record is checked as the compile loop's convergence analysis checks it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/layout/introspect.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/introspection/counter_introspection.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/introspection/query.h"
#include "runel/library/introspection/record.h"
#include "runel/library/introspection/tag.h"
#include "runel/test_support/full_worlds.h"

namespace runel {
namespace introspection_warnings_test {

// The raw values differ so that a diagnostic's span shows where it came from: the two asking
// places must stay distinct for the test that expects one warning per place, and neither may equal
// the place where headings are made.
const Span kAsk = Span::from_raw(0x0001'0000'0000'0101);
const Span kAskElsewhere = Span::from_raw(0x0001'0000'0000'0102);
const Span kMade = Span::from_raw(0x0001'0000'0000'0201);
constexpr u128 kHeading = 0x51;
const Label kIntro = Label::from_name("intro");

// Numbered, so that the heading counter counts it.
Content heading(u128 at, Span made = kMade) {
  // The location is what records look an element up by, and the span is what a creation hint
  // points at. Passing a detached span for `made` therefore changes the hints a warning carries,
  // not whether the element is found.
  HeadingElem elem;
  elem.numbering = std::optional<Numbering>(Numbering::pattern(Str("1.")));
  return pack(std::move(elem)).located(Location(at)).spanned(made);
}

// An element placed on a page at a point.
struct Placed {
  size_t page;  // from 1
  Content elem;
  Point at = Point();
};

// `pages` pages, each holding the elements placed on it.
PagedIntrospector document(size_t pages, std::vector<Placed> placed) {
  // Each `page` must lie between 1 and `pages`, as it is turned into an index without a check:
  // page 0 would wrap around to a huge index.
  std::vector<Page> built(pages);
  for (Page& page : built) page.frame = Frame::soft(Size());
  for (Placed& p : placed) {
    Frame& frame = built[p.page - 1].frame;
    // The element must already have a location, since it is dereferenced unchecked. It is copied
    // out here because the next line moves the element into its start tag, while the end tag still
    // needs the location.
    Location at = *p.elem.header().location;
    frame.push(p.at, FrameItem{Tag::start(std::move(p.elem))});
    // Start and end go in at the same point with nothing between them, so an element takes up no
    // space and the tags follow the order of `placed`.
    frame.push(p.at, FrameItem{Tag::end(at, at.raw())});
  }
  return PagedIntrospector::new_(built);
}

// The empty introspector, then the documents of five iterations (the last being the final one).
class History {
 public:
  // Only pointers are kept, so the five documents must outlive the history and must not be moved.
  // Document `i` lands in slot `i + 1` because slot 0 holds the empty introspector. In the
  // expected texts, slot 0 is "run 1", `documents[0]` is "run 2" and `documents[4]` is "final".
  explicit History(std::array<PagedIntrospector*, 5> documents) {
    m_entries[0] = &EmptyIntrospector::shared();
    for (size_t i = 0; i < 5; i++) m_entries[i + 1] = documents[i];
  }

  // Outputs need not have a default, so the six are made in place, in order.
  template <class K>
  Observations<typename K::Output> observe(const K& record) {
    // The index sequence 0 to 5 selects the private overload, which expands it into one
    // initializer per slot.
    return observe(record, std::make_index_sequence<6>());
  }
  template <class K>
  std::optional<CompilerDiagnostic> check(const K& record) {
    // Wrapping the bare record gives it the form in which a sink stores records, so the check runs
    // on the same type. The result is empty when the answers settled.
    return RecordedKind<K>(record).check(m_engine, IntrospectorHistory{m_entries});
  }

 private:
  template <class K, size_t... I>
  Observations<typename K::Output> observe(const K& record, std::index_sequence<I...>) {
    // Elements of a braced list are evaluated from left to right, so the record is asked of run 1
    // first and of the final document last.
    return {{{m_entries[I], record.introspect(m_engine, *m_entries[I])}...}};
  }

  // Members are initialized in the order they are declared. `m_engine` is built from `m_sink` and
  // `m_route`, so it has to stay below both.
  std::array<const Introspector*, 6> m_entries{};
  Sink m_sink;
  Route m_route = Route::root();
  Engine m_engine{m_sink, m_route, test_support::full_routines()};
};

// Five documents whose heading sits on the given pages (0: absent).
struct FiveDocuments {
  // Addresses into this vector are taken in `history()`, after the constructor has finished
  // growing it. Adding a document later could reallocate it and leave an existing history with
  // dangling pointers.
  std::vector<PagedIntrospector> docs;
  explicit FiveDocuments(std::array<size_t, 5> heading_pages, Span made = kMade) {
    for (size_t page : heading_pages) {
      std::vector<Placed> placed;
      if (page > 0) placed.push_back({page, heading(kHeading, made)});
      // A document without the heading still gets one page: page 0 becomes `max(0, 1)` = 1, with
      // nothing placed on it.
      docs.push_back(document(std::max<size_t>(page, 1), std::move(placed)));
    }
  }
  // The history is returned as a temporary and so is constructed directly in its destination. That
  // matters because its engine is tied to the sink and route stored next to it. This object must
  // outlive the result.
  History history() { return History({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]}); }
};

// --- Location records

TEST(LocationWarnings, AMovedHeadingNamesItselfAndListsItsPages) {
  // The answers are 1, 2, 2, 3, 3, 4. Page 1 is what the empty introspector gives for a location
  // it does not know, and the step from 3 to 4 between run 5 and the final document is what leaves
  // the record unsettled.
  FiveDocuments moving({2, 2, 3, 3, 4});
  std::optional<CompilerDiagnostic> warning = moving.history().check(PageIntrospection{{Location(kHeading), kAsk}});
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->severity, Severity::Warning);
  EXPECT_EQ(warning->message, "page number of the heading did not stabilize");
  EXPECT_EQ(warning->span, DiagSpan::from(kAsk));
  ASSERT_EQ(warning->hints.size(), 2u);
  EXPECT_EQ(warning->hints[0].text, "heading was created here");
  EXPECT_EQ(warning->hints[0].span, DiagSpan::from(kMade));
  EXPECT_EQ(warning->hints[1].text,
            "the following page numbers were observed:\n- run 1: page 1\n- run 2: page 2\n- run 3: page 2\n"
            "- run 4: page 3\n- run 5: page 3\n- final: page 4");
  // The list of observations belongs to no place in the source, so its span is the default one.
  EXPECT_EQ(warning->hints[1].span, DiagSpan());
}

TEST(LocationWarnings, ASystemMadeElementGetsNoCreationHint) {
  FiveDocuments moving({1, 1, 1, 1, 2}, Span::detached());
  std::optional<CompilerDiagnostic> warning = moving.history().check(PageIntrospection{{Location(kHeading), kAsk}});
  ASSERT_TRUE(warning);
  // With no creation hint in front of it, the list of observations moves up to index 0.
  ASSERT_EQ(warning->hints.size(), 1u);
  EXPECT_TRUE(warning->hints[0].text.view().starts_with("the following page numbers were observed:"));
}

TEST(LocationWarnings, AnElementGoneFromTheFinalDocumentIsAnElement) {
  // The last two answers are 2 and 1: the heading is on page 2 in run 5, and the final document
  // falls back to page 1. The message can say only "element", although earlier documents held a
  // heading at this location.
  FiveDocuments vanishing({1, 1, 1, 2, 0});
  std::optional<CompilerDiagnostic> warning = vanishing.history().check(PageIntrospection{{Location(kHeading), kAsk}});
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message, "page number of the element did not stabilize");
  EXPECT_EQ(warning->hints.size(), 1u);
}

TEST(LocationWarnings, ALocationNoIterationKnewIsPageOneThroughout) {
  FiveDocuments settled({1, 2, 3, 4, 5});
  History history = settled.history();
  // No heading is placed at 0x99, so all six introspectors give the fallback. A heading that moves
  // through pages 1 to 5 at another location has no effect on the record.
  const PageIntrospection unknown{{Location(u128{0x99}), kAsk}};
  for (const auto& [introspector, page] : history.observe(unknown)) EXPECT_EQ(page.get(), 1u);
  EXPECT_EQ(history.check(unknown), std::nullopt);
  // Paged documents have no paths or output documents: nothing to settle.
  EXPECT_EQ(history.check(PathIntrospection{{Location(kHeading), kAsk}}), std::nullopt);
  EXPECT_EQ(history.check(DocumentIntrospection{{Location(kHeading), kAsk}}), std::nullopt);
}

TEST(LocationWarnings, APositionMovingByAFractionWarnsThoughItReadsAlike) {
  std::vector<PagedIntrospector> docs;
  // The final y differs by 0.3pt, which the listing rounds away: 20.3 prints as `20pt`. The
  // warning thus shows that the comparison uses the exact positions and not their printed form.
  for (double y : {20.0, 20.0, 20.0, 20.0, 20.3}) {
    docs.push_back(document(1, {{1, heading(kHeading), Point(Abs::pt(10), Abs::pt(y))}}));
  }
  History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
  std::optional<CompilerDiagnostic> warning = history.check(PositionIntrospection{{Location(kHeading), kAsk}});
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message, "heading position did not stabilize");
  ASSERT_EQ(warning->hints.size(), 2u);
  EXPECT_EQ(warning->hints[1].text,
            "the following positions were observed:\n- run 1: page 1 at (0pt, 0pt)\n- run 2: page 1 at (10pt, 20pt)\n"
            "- run 3: page 1 at (10pt, 20pt)\n- run 4: page 1 at (10pt, 20pt)\n- run 5: page 1 at (10pt, 20pt)\n"
            "- final: page 1 at (10pt, 20pt)");
}

TEST(LocationWarnings, NumberingsAndSupplementsQuoteTheirValues) {
  std::vector<PagedIntrospector> docs;
  // The pages are built by hand here because `document()` leaves the page numbering unset.
  for (const char* pattern : {"1", "1", "1", "1", "i"}) {
    std::vector<Page> pages(1);
    pages[0].frame = Frame::soft(Size());
    pages[0].frame.push(Point(), FrameItem{Tag::start(heading(kHeading))});
    pages[0].frame.push(Point(), FrameItem{Tag::end(Location(kHeading), kHeading)});
    pages[0].numbering = Numbering::pattern(Str(pattern));
    docs.push_back(PagedIntrospector::new_(pages));
  }
  History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
  std::optional<CompilerDiagnostic> warning = history.check(PageNumberingIntrospection{{Location(kHeading), kAsk}});
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message, "numbering of the page on which the heading is located did not stabilize");
  // The headings carry `kMade`, so index 0 is the creation hint and the list comes second. Run 1
  // has no page to take a numbering from and reads as `none` without quotes, whereas patterns
  // appear as quoted strings.
  EXPECT_EQ(warning->hints[1].text,
            "the following numberings were observed:\n- run 1: `none`\n- run 2: `\"1\"`\n- run 3: `\"1\"`\n"
            "- run 4: `\"1\"`\n- run 5: `\"1\"`\n- final: `\"i\"`");
  // Every page here has the empty supplement: settled.
  EXPECT_EQ(history.check(PageSupplementIntrospection{{Location(kHeading), kAsk}}), std::nullopt);
}

// --- Query records

// Five documents with these numbers of headings on one page, the first at `first`.
std::vector<PagedIntrospector> headings_documents(std::array<size_t, 5> counts, std::array<u128, 5> first) {
  std::vector<PagedIntrospector> docs;
  for (size_t i = 0; i < 5; i++) {
    std::vector<Placed> placed;
    // Locations run upwards from `first[i]`: a count of 3 with a first of 1 gives 1, 2 and 3.
    // Documents with the same `first` therefore share their leading headings, and a different
    // `first` gives other elements even when the count is equal.
    for (size_t n = 0; n < counts[i]; n++) placed.push_back({1, heading(first[i] + n)});
    docs.push_back(document(1, std::move(placed)));
  }
  return docs;
}

// `kHeadingCounter` further down is built from this selector. Globals of one file are initialized
// in the order of their definitions, so this one must come first.
const Selector kHeadings = Selector::elem(HeadingElem::vtable());

TEST(QueryWarnings, AChangedCountListsTheCountsAndAChangedListDoesNot) {
  {
    std::vector<PagedIntrospector> docs = headings_documents({1, 2, 3, 3, 4}, {1, 1, 1, 1, 1});
    History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
    std::optional<CompilerDiagnostic> warning = history.check(QueryIntrospection{{kHeadings, kAsk}});
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->message, "number of heading elements did not stabilize");
    EXPECT_EQ(warning->span, DiagSpan::from(kAsk));
    ASSERT_EQ(warning->hints.size(), 1u);
    // Run 1 finds 0 headings in the empty introspector. Runs 4 and 5 agree on 3, but the final
    // document has 4, so the query is still unsettled.
    EXPECT_EQ(warning->hints[0].text,
              "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 1\n- run 3: 2\n- run 4: 3\n"
              "- run 5: 3\n- final: 4");
  }
  {
    // Two headings in both of the last runs, but other ones.
    std::vector<PagedIntrospector> docs = headings_documents({2, 2, 2, 2, 2}, {1, 1, 1, 1, 10});
    History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
    std::optional<CompilerDiagnostic> warning = history.check(QueryIntrospection{{kHeadings, kAsk}});
    ASSERT_TRUE(warning);
    // Run 5 finds the headings at locations 1 and 2, the final document those at 10 and 11. The
    // counts are 2 and 2, so a list of them would explain nothing, and the message speaks of the
    // query instead of the number.
    EXPECT_EQ(warning->message, "query for heading elements did not stabilize");
    EXPECT_TRUE(warning->hints.empty());
  }
}

TEST(QueryWarnings, SingleElementQueriesCountOneOrNone) {
  std::vector<PagedIntrospector> docs;
  // The heading is in all five documents at the same location. Only its label is missing from the
  // last one, so a lookup by label goes from one match to none.
  for (bool labelled : {true, true, true, true, false}) {
    Content elem = heading(kHeading);
    if (labelled) elem = std::move(elem).labelled(kIntro);
    docs.push_back(document(1, {{1, std::move(elem)}}));
  }
  History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
  const std::string counts =
      "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 1\n- run 3: 1\n- run 4: 1\n"
      "- run 5: 1\n- final: 0";

  std::optional<CompilerDiagnostic> unique = history.check(QueryUniqueIntrospection{{Selector::label(kIntro), kAsk}});
  ASSERT_TRUE(unique);
  EXPECT_EQ(unique->message, "query for a unique element labelled `<intro>` did not stabilize");
  ASSERT_EQ(unique->hints.size(), 1u);
  EXPECT_EQ(unique->hints[0].text, counts);

  // This record takes the label itself instead of a selector, yet it must be worded exactly like
  // the unique query above.
  std::optional<CompilerDiagnostic> label = history.check(QueryLabelIntrospection{kIntro, kAsk});
  ASSERT_TRUE(label);
  EXPECT_EQ(label->message, "query for a unique element labelled `<intro>` did not stabilize");
  EXPECT_EQ(label->hints[0].text, counts);

  std::optional<CompilerDiagnostic> first = history.check(QueryFirstIntrospection{{Selector::label(kIntro), kAsk}});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message, "query for the first element labelled `<intro>` did not stabilize");
}

TEST(QueryWarnings, TargetsAreDescribedByTheirKind) {
  FieldFilters level;
  // The description says only that there is a filter ("matching"), without naming the field or its
  // value.
  level.push(FieldFilter{*HeadingElem::vtable().field_id("level"), Value(int64_t{1})});
  struct Case {
    Selector selector;
    const char* word;
    const char* expected;
  };
  const Case cases[] = {
      {kHeadings, "elements", "heading elements"},
      {Selector::elem(HeadingElem::vtable(), level), "elements", "matching heading elements"},
      {Selector::label(kIntro), "element", "element labelled `<intro>`"},
      {Selector::location(Location(kHeading)), "element", "element matching `location(..)`"},
  };
  // The caller supplies the singular or plural word, and the description puts the rest around it:
  // the element name goes before the word, a label or location after it.
  for (const Case& c : cases) EXPECT_EQ(describe_query_target(c.selector, c.word).view(), c.expected);
}

TEST(QueryWarnings, EachPlaceThatAsksWarnsOnce) {
  std::vector<PagedIntrospector> docs = headings_documents({1, 2, 3, 4, 5}, {1, 1, 1, 1, 1});
  History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
  // Two places, one of them reached twice (as in a loop).
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::full_routines()};
  // `record_introspection` answers from the engine's current introspector, here the final document
  // with its 5 headings, and leaves the record in `sink`.
  engine.introspector = &docs[4];
  for (Span at : {kAsk, kAskElsewhere, kAskElsewhere}) {
    EXPECT_EQ(record_introspection(engine, QueryIntrospection{{kHeadings, at}}).size(), 5u);
  }
  // Recording does not merge repeats: the second query from `kAskElsewhere` is stored as a record
  // of its own.
  ASSERT_EQ(sink.introspections().size(), 3u);
  Sink warnings;
  for (const auto& record : sink.introspections().flat()) {
    // The downcast is unchecked. It holds because the loop above put nothing but
    // `QueryIntrospection` records into this sink, so recording another kind here would break it.
    const auto& query = static_cast<const RecordedKind<QueryIntrospection>&>(*record).kind();
    if (std::optional<CompilerDiagnostic> warning = history.check(query)) warnings.warn(std::move(*warning));
  }
  // Three records give three warnings, and the last two are identical in span and text. The sink
  // keeps one of them, which leaves one warning per asking place, in the order they were first
  // raised.
  ASSERT_EQ(warnings.warnings().size(), 2u);
  EXPECT_EQ(warnings.warnings()[0].span, DiagSpan::from(kAsk));
  EXPECT_EQ(warnings.warnings()[1].span, DiagSpan::from(kAskElsewhere));
}

// --- Counters over laid-out documents

const Counter kHeadingCounter(CounterKey::selector(kHeadings));

TEST(CounterWarnings, ACountThatKeepsGrowingDidNotConverge) {
  // The last heading of each document is asked about; one more heading comes before it each time.
  std::vector<PagedIntrospector> docs = headings_documents({1, 2, 3, 4, 5}, {1, 1, 1, 1, 1});
  History history({&docs[0], &docs[1], &docs[2], &docs[3], &docs[4]});
  std::optional<CompilerDiagnostic> warning =
      history.check(CounterAtIntrospection{{kHeadingCounter, Location(u128{5}), kAsk}});
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message, "value of `counter(heading)` did not converge");
  ASSERT_EQ(warning->hints.size(), 1u);
  // Location 5 exists only in the final document, as a document with n headings holds locations 1
  // to n. Where the location is unknown the counter gives the total of that document, hence 1 to 4
  // for runs 2 to 5, and 0 for the empty introspector.
  EXPECT_EQ(warning->hints[0].text,
            "the following values were observed:\n- run 1: 0\n- run 2: 1\n- run 3: 2\n- run 4: 3\n- run 5: 4\n"
            "- final: 5");
  // The page counter at the same place settled on page 1.
  EXPECT_EQ(history.check(CounterAtIntrospection{{Counter(CounterKey::page()), Location(u128{5}), kAsk}}),
            std::nullopt);
}

TEST(CounterDisplay, HeadingsAndPagesOfALaidOutDocument) {
  // Pages 3 and 5 stay empty on purpose: the third heading has heading number 3 but page number 4,
  // and the final page count of 5 differs from both.
  PagedIntrospector doc = document(5, {{1, heading(1)}, {2, heading(2)}, {4, heading(3)}});
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::full_routines()};
  engine.introspector = &doc;
  // The pattern has two places while each count has a single level, so the second place is dropped
  // and the first heading shows as `1`.
  const Numbering dotted = Numbering::pattern(Str("1.1"));
  std::string shown;
  for (u128 at : {u128{1}, u128{2}, u128{3}}) {
    SourceResult<Content> numbers = kHeadingCounter.display_at(engine, Location(at), StyleChain(), dotted, kAsk);
    ASSERT_TRUE(numbers.is_ok());
    shown += Value(*numbers).repr().str() + " ";
  }
  EXPECT_EQ(shown, "[1] [2] [3] ");
  const Counter page(CounterKey::page());
  // `value_at` and `final_value` are handed the document directly. They add no records, so the
  // sink ends up with just the three from the `display_at` calls.
  SourceResult<CounterState> fourth = page.value_at(engine, doc, Location(u128{3}));
  EXPECT_EQ(fourth->numbers_text().view(), "4");
  EXPECT_EQ(page.final_value(engine, doc, Location(u128{3}))->numbers_text().view(), "5");
  EXPECT_EQ(sink.introspections().size(), 3u);
}

// --- Bad input

TEST(QueryAtScale, AHundredThousandElementsAreSharedNotCopied) {
  std::vector<Placed> placed;
  placed.reserve(100'000);
  // Locations 1000 to 100999 are all distinct, so no two elements can be taken for the same one.
  for (u128 i = 0; i < 100'000; i++) placed.push_back({1, heading(1000 + i)});
  PagedIntrospector big = document(1, std::move(placed));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::full_routines()};
  engine.introspector = &big;
  QueryResult all = record_introspection(engine, QueryIntrospection{{kHeadings, kAsk}});
  ASSERT_EQ(all.size(), 100'000u);
  QueryResult again = big.query(kHeadings);
  // Comparing addresses instead of contents is the point: equal addresses mean that the recorded
  // query and a direct one refer to the same stored element, while a deep copy would have a header
  // of its own.
  EXPECT_EQ(&all[99'999].header(), &again[99'999].header());
  // No element here carries the label, and a query without matches gives an empty result, not an
  // error.
  EXPECT_TRUE(record_introspection(engine, QueryIntrospection{{Selector::label(kIntro), kAsk}}).empty());
}

}  // namespace introspection_warnings_test
}  // namespace runel
