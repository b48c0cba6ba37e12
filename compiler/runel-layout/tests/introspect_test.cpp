#include "runel/layout/introspect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "introspect/index.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/record.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/library/layout/transform.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/full_worlds.h"

namespace runel {
namespace introspect_test {

// Symbols and blocks: two element kinds, each located by the number given.
Content sym(u128 at, std::optional<std::string_view> label = std::nullopt) {
  Content c = SymbolElem::packed("x").located(Location(at));
  if (label) c = std::move(c).labelled(Label::from_name(*label));
  return c;
}
Content block(u128 at) { return BlockElem::packed(Content::empty()).located(Location(at)); }

const Selector kSyms = Selector::elem(SymbolElem::vtable());
const Selector kBlocks = Selector::elem(BlockElem::vtable());

Selector loc(u128 at) { return Selector::location(Location(at)); }
LocatableSelector locatable(Selector s) { return *LocatableSelector::from_selector(std::move(s)); }

// A frame described item by item.
class FrameBuilder {
 public:
  FrameBuilder& start(Content c, Point at = Point(), TagFlags flags = {}) {
    m_frame.push(at, FrameItem{Tag::start(std::move(c), flags)});
    return *this;
  }
  FrameBuilder& end(u128 at, u128 key = 0, TagFlags flags = {}) {
    m_frame.push(Point(), FrameItem{Tag::end(Location(at), key, flags)});
    return *this;
  }
  // An element: its start, then its end, keyed by its location.
  FrameBuilder& elem(Content c) {
    u128 at = c.header().location->raw();
    return start(std::move(c)).end(at, at);
  }
  FrameBuilder& group(Frame inner, std::optional<u128> parent = std::nullopt, Point at = Point(),
                      Transform ts = Transform::identity()) {
    GroupItem g(std::move(inner));
    g.transform = ts;
    if (parent) g.parent = GroupParent{Location(*parent)};
    m_frame.push(at, FrameItem::group(std::move(g)));
    return *this;
  }
  Frame frame() const { return m_frame; }
  Page page() const {
    Page p;
    p.frame = m_frame;
    return p;
  }

 private:
  Frame m_frame = Frame::soft(Size());
};

std::vector<u128> locations(const QueryResult& list) {
  std::vector<u128> out;
  for (const Content& c : list.as_slice()) out.push_back(c.header().location->raw());
  return out;
}

using Locs = std::vector<u128>;

PagedIntrospector build(std::vector<Page> pages) { return PagedIntrospector::new_(pages); }

// --- Building

TEST(PagedIntrospector, AnElementSplitOverPagesIsReportedOnItsFirstPageOnce) {
  Content a = sym(1);
  PagedIntrospector in = build({FrameBuilder().elem(sym(9)).page(), FrameBuilder().start(a, Point(Abs::pt(2), Abs::pt(3))).page(),
                                FrameBuilder().start(a).end(1).page()});
  EXPECT_EQ(locations(in.query(kSyms)), (Locs{9, 1}));
  EXPECT_EQ(in.page(Location(u128{1})), NonZero<uint64_t>::make(2));
  std::optional<PagedPosition> at = in.paged_position(Location(u128{1}));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->point, Point(Abs::pt(2), Abs::pt(3)));
  EXPECT_EQ(in.pages(), NonZero<uint64_t>::make(3));
}

TEST(PagedIntrospector, GroupsAttachedToAParentFollowItWithTheirOwnPlace) {
  // The parent 1 sits on page 1; its group, with 3 inside, comes on page 2 after 2.
  Frame inside = FrameBuilder().elem(sym(3)).frame();
  PagedIntrospector in = build({FrameBuilder().elem(sym(1)).elem(sym(4)).page(),
                                FrameBuilder().elem(sym(2)).group(inside, 1, Point(Abs::pt(10), Abs::pt(0)),
                                                                  Transform::translate(Abs::pt(1), Abs::pt(1)))
                                    .page()});
  EXPECT_EQ(locations(in.query(kSyms)), (Locs{1, 3, 4, 2}));
  EXPECT_EQ(in.page(Location(u128{3})), NonZero<uint64_t>::make(2));
  // Mapped by the group's transform, then moved by the item's position.
  EXPECT_EQ(in.paged_position(Location(u128{3}))->point, Point(Abs::pt(11), Abs::pt(1)));
}

// An element's position is its tag's point mapped by the groups around it exactly as
// `Point::transform` maps it, down to the sign of a zero and a share that is not finite: stability
// checks compare positions bit for bit.
TEST(PagedIntrospector, PositionsAreMappedLikePointTransformBitForBit) {
  struct Case {
    const char* name;
    Transform ts;
    Point at;
  };
  const Abs minus_zero = Abs::raw(-0.0);
  const Case cases[] = {
      {"identity", Transform::identity(), Point(minus_zero, minus_zero)},
      {"translation", Transform::translate(Abs::pt(-3), Abs::pt(0.25)), Point(Abs::pt(1.1), minus_zero)},
      {"rotation", Transform::rotate(Angle::deg(30)), Point(Abs::pt(7.3), Abs::pt(-2.9))},
      {"skew", Transform::skew(Angle::deg(10), Angle::deg(-20)), Point(Abs::pt(0.1), Abs::pt(1e6))},
      {"no width", Transform::scale(Ratio(0.0), Ratio(1.0)), Point(Abs::inf(), minus_zero)},
  };
  auto bits = [](Point p) {
    return std::pair(std::bit_cast<uint64_t>(p.x.to_raw()), std::bit_cast<uint64_t>(p.y.to_raw()));
  };
  for (const Case& c : cases) {
    const Point offset(Abs::pt(5), minus_zero);
    Frame inside = FrameBuilder().start(sym(2), c.at).end(2).frame();
    PagedIntrospector in =
        build({FrameBuilder().start(sym(1), c.at).end(1).group(inside, std::nullopt, offset, c.ts).page()});
    const Transform group = Transform::identity().pre_concat(Transform::translate(offset.x, offset.y).pre_concat(c.ts));
    EXPECT_EQ(bits(in.paged_position(Location(u128{1}))->point), bits(c.at.transform(Transform::identity()))) << c.name;
    EXPECT_EQ(bits(in.paged_position(Location(u128{2}))->point), bits(c.at.transform(group))) << c.name;
  }
}

TEST(PagedIntrospector, TagsWithTheFlagOffLeaveNoTrace) {
  const TagFlags off{false, true};
  PagedIntrospector in = build({FrameBuilder()
                                    .start(block(1))
                                    .start(sym(2), Point(), off)
                                    .end(2, 77, off)
                                    .elem(sym(3))
                                    .end(1, 1, off)
                                    .elem(sym(4))
                                    .page()});
  EXPECT_EQ(locations(in.query(kSyms)), (Locs{3, 4}));
  EXPECT_EQ(in.page(Location(u128{2})), std::nullopt);
  EXPECT_EQ(in.locator(77, Location(u128{3})), std::nullopt);
  // The block's end went unseen, so its extent covers itself alone.
  EXPECT_EQ(locations(in.query(Selector(kSyms).within(locatable(loc(1))))), Locs{});
}

TEST(PagedIntrospector, NoPagesCountAsOnePageOfNothing) {
  PagedIntrospector in = build({});
  EXPECT_EQ(in.pages(), NonZero<uint64_t>::make(1));
  EXPECT_TRUE(in.query(kSyms).empty());
  EXPECT_EQ(in.page(Location(u128{1})), std::nullopt);
  EXPECT_EQ(in.position(Location(u128{1})), std::nullopt);
  EXPECT_EQ(in.page_numbering(Location(u128{1})), nullptr);
  EXPECT_EQ(in.page_supplement(Location(u128{1})), nullptr);
  EXPECT_EQ(in.locator(1, Location(u128{1})), std::nullopt);
}

TEST(PagedIntrospector, LocatorPrefersTheNearestFollowingCandidate) {
  // Elements 0 to 20; those at 3, 9 and 15 ended with key 500.
  FrameBuilder b;
  for (u128 i = 0; i <= 20; i++) b.start(sym(100 + i)).end(100 + i, (i == 3 || i == 9 || i == 15) ? 500 : 100 + i);
  PagedIntrospector in = build({b.page()});
  EXPECT_EQ(in.locator(500, Location(u128{110})), Location(u128{115}));
  EXPECT_EQ(in.locator(500, Location(u128{120})), Location(u128{103}));
  EXPECT_EQ(in.locator(500, Location(u128{109})), Location(u128{109}));
  // An anchor not in the document ranks everything the same: the first candidate wins.
  EXPECT_EQ(in.locator(500, Location(u128{999})), Location(u128{103}));
  EXPECT_EQ(in.locator(501, Location(u128{110})), std::nullopt);
}

TEST(PagedIntrospector, PageFactsComeFromTheElementsPage) {
  Page numbered = FrameBuilder().elem(sym(1)).page();
  numbered.numbering = Numbering::pattern(Str("i"));
  numbered.supplement = sym(50);
  Page plain = FrameBuilder().elem(sym(2)).page();
  PagedIntrospector in = build({numbered, plain});
  ASSERT_NE(in.page_numbering(Location(u128{1})), nullptr);
  EXPECT_EQ(*in.page_numbering(Location(u128{1})), Numbering::pattern(Str("i")));
  EXPECT_EQ(in.page_numbering(Location(u128{2})), nullptr);
  ASSERT_NE(in.page_supplement(Location(u128{1})), nullptr);
  EXPECT_EQ(in.page_supplement(Location(u128{1}))->header().location, Location(u128{50}));
  EXPECT_EQ(in.link_anchor(Location(u128{1})), nullptr);
  EXPECT_EQ(in.document(Location(u128{1})), std::nullopt);
  EXPECT_EQ(in.path(Location(u128{1})), nullptr);
}

TEST(PagedIntrospector, LabelsAreCountedAndListed) {
  PagedIntrospector in = build({FrameBuilder().elem(sym(1, "a")).elem(sym(2)).elem(sym(3, "b")).elem(sym(4, "a")).page()});
  EXPECT_EQ(in.label_count(Label::from_name("a")), 2u);
  EXPECT_EQ(in.label_count(Label::from_name("none")), 0u);
  EXPECT_EQ(locations(in.query_labelled()), (Locs{1, 3, 4}));
  EXPECT_EQ(locations(in.query(Selector::label(Label::from_name("a")))), (Locs{1, 4}));
}

// --- Queries

// Blocks 1 { 2 3 } 4 { 5 { 6 } 7 } 8 with symbols at 2, 3, 6, 7 and 8; or with the first block's
// two symbols swapped.
PagedIntrospector nested(bool swapped = false) {
  return build({FrameBuilder()
                    .start(block(1))
                    .elem(swapped ? sym(3, "third") : sym(2))
                    .elem(swapped ? sym(2) : sym(3, "third"))
                    .end(1, 1)
                    .start(block(4))
                    .start(block(5))
                    .elem(sym(6, "twice"))
                    .end(5, 5)
                    .elem(sym(7, "twice"))
                    .end(4, 4)
                    .elem(sym(8))
                    .page()});
}

TEST(PagedQuery, BeforeAndAfterSplitAtTheBoundary) {
  PagedIntrospector in = nested();
  struct Case {
    const char* name;
    Selector selector;
    Locs expected;
  };
  const Case cases[] = {
      {"before, inclusive", kSyms.before(locatable(loc(6)), true), {2, 3, 6}},
      {"before, exclusive", kSyms.before(locatable(loc(6)), false), {2, 3}},
      {"before a boundary outside the list", kSyms.before(locatable(loc(5)), true), {2, 3}},
      {"before nothing", kSyms.before(locatable(loc(99)), true), {2, 3, 6, 7, 8}},
      {"after, inclusive", kSyms.after(locatable(loc(6)), true), {6, 7, 8}},
      {"after, exclusive", kSyms.after(locatable(loc(6)), false), {7, 8}},
      {"after a boundary outside the list", kSyms.after(locatable(loc(4)), false), {6, 7, 8}},
      {"after nothing", kSyms.after(locatable(loc(99)), false), {2, 3, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(locations(in.query(c.selector)), c.expected);
  }
}

TEST(PagedQuery, OrAndAndKeepDocumentOrder) {
  PagedIntrospector in = nested();
  Selector twice = Selector::label(Label::from_name("twice"));
  EXPECT_EQ(locations(in.query(Selector::any_of({twice, kBlocks, loc(6)}))), (Locs{1, 4, 5, 6, 7}));
  EXPECT_EQ(locations(in.query(Selector::all_of({kSyms, kSyms}))), (Locs{2, 3, 6, 7, 8}));
  EXPECT_EQ(locations(in.query(Selector::all_of({kSyms, twice}))), (Locs{6, 7}));
  EXPECT_EQ(locations(in.query(Selector::all_of({kBlocks, twice}))), Locs{});
  EXPECT_EQ(locations(in.query(Selector::all_of({}))), Locs{});
}

TEST(PagedQuery, ElementPositionsGiveTheLargestIndexForAnUnknownLocation) {
  PagedIntrospector::Index index;
  index.elems.emplace_back(sym(1), PagedPosition{*NonZero<uint64_t>::make(1), Point()});
  index.elems.emplace_back(sym(2), PagedPosition{*NonZero<uint64_t>::make(1), Point()});
  index.elems_index.insert_or_assign(Location(1), ElemSpan{0, 1});
  index.elems_index.insert_or_assign(Location(2), ElemSpan{1, 2});
  const std::vector<QueryResult> lists = {QueryResult{sym(2), sym(9)}, QueryResult{}, QueryResult{sym(1)}};
  std::vector<size_t> positions =
      element_positions(index, lists.size(), [&](size_t i) { return lists[i]; });
  EXPECT_EQ(positions, (std::vector<size_t>{1, kNoIndex, 0}));
}

TEST(PagedQuery, ADeepNestingOfListsIsHashedOnlyAtTheTop) {
  // A loop of `.or` calls nests one level per call; hashing every level for the cache again
  // would take the square of the depth.
  PagedIntrospector in = nested();
  Selector chain = loc(6);
  for (int i = 0; i < 100'000; i++) chain = chain.or_({kBlocks});
  EXPECT_EQ(locations(in.query(chain)), locations(in.query(Selector::any_of({kBlocks, loc(6)}))));
}

TEST(PagedQuery, WithinHoldsWhatIsNestedOnce) {
  PagedIntrospector in = nested();
  Selector all = Selector::any_of({kSyms, kBlocks});
  // 1 holds 2 and 3, not itself nor the 4 right after its end.
  EXPECT_EQ(locations(in.query(all.within(locatable(loc(1))))), (Locs{2, 3}));
  // Ancestors 1, 4 and 5, where 5 sits in 4: each inner element once.
  EXPECT_EQ(locations(in.query(all.within(locatable(Selector::any_of({loc(5), loc(1), loc(4)}))))), (Locs{2, 3, 5, 6, 7}));
  EXPECT_EQ(locations(in.query(kSyms.within(locatable(loc(5))))), (Locs{6}));
}

TEST(PagedQuery, CountBeforeCountsUpToAndIncludingTheEnd) {
  PagedIntrospector in = nested();
  EXPECT_EQ(in.query_count_before(kSyms, Location(u128{6})), 3u);
  EXPECT_EQ(in.query_count_before(kSyms, Location(u128{5})), 2u);
  EXPECT_EQ(in.query_count_before(kSyms, Location(u128{99})), 5u);
  EXPECT_EQ(in.query_count_before(kBlocks, Location(u128{1})), 1u);
}

// A recorded question carries its selector's hash to the introspector: each selector must still
// get its own answers, and a record must hold exactly where those answers do.
TEST(PagedQuery, RecordedQueriesAnswerAsDirectOnesUnderTheirOwnSelector) {
  const std::vector<Selector> selectors = {
      kSyms,
      kBlocks,
      Selector::elem(SymbolElem::vtable(), FieldFilters()),
      Selector::label(Label::from_name("twice")),
      kSyms.before(locatable(loc(6)), true),
      kSyms.after(locatable(loc(3)), false),
      kSyms.or_({kBlocks}),
      kSyms.within(locatable(loc(4))),
  };
  const std::vector<u128> ends = {1, 2, 3, 6, 8, 99};
  // The same document with the first block's two symbols swapped.
  auto swapped = [] { return nested(true); };
  auto answers = [&](const Introspector& in, const Selector& s) {
    std::string line = "query";
    for (u128 at : locations(in.query(s))) line += " " + std::to_string(static_cast<uint64_t>(at));
    for (u128 at : ends) line += " before " + std::to_string(in.query_count_before(s, Location(at)));
    return line;
  };
  PagedIntrospector asked = nested();
  const PagedIntrospector fresh = nested();
  const PagedIntrospector other = swapped();
  for (int round = 0; round < 2; round++) {
    for (const Selector& s : selectors) {
      IntrospectorRecorder recorder;
      TrackedIntrospector tracked(asked, &recorder);
      EXPECT_EQ(answers(tracked, s), answers(fresh, s)) << s.debug() << " round " << round;
      EXPECT_EQ(answers(asked, s), answers(fresh, s)) << s.debug() << " round " << round;
      EXPECT_TRUE(validate_introspector_calls(recorder, nested())) << s.debug();
      EXPECT_EQ(validate_introspector_calls(recorder, other), answers(other, s) == answers(fresh, s)) << s.debug();
    }
  }
}

TEST(PagedQuery, SingleAnswersAndTheirErrors) {
  PagedIntrospector in = nested();
  auto unique_error = [&](const Selector& s) { return in.query_unique(s).error().str(); };
  EXPECT_EQ(unique_error(Selector::elem(TagElem::vtable())), "selector does not match any element");
  EXPECT_EQ(unique_error(kSyms), "selector matches multiple elements");
  EXPECT_EQ(unique_error(loc(99)), "element does not exist in the document");
  EXPECT_EQ(unique_error(Selector::label(Label::from_name("twice"))),
            "label `<twice>` occurs multiple times in the document");
  EXPECT_EQ(unique_error(Selector::label(Label::from_name("gone"))), "label `<gone>` does not exist in the document");
  EXPECT_EQ(in.query_unique(loc(3))->header().location, Location(u128{3}));
  EXPECT_EQ((*in.query_label(Label::from_name("third")))->header().location, Location(u128{3}));
  EXPECT_EQ(in.query_unique(Selector::label(Label::from_name("third")))->header().location, Location(u128{3}));

  EXPECT_EQ(in.query_first(kSyms)->header().location, Location(u128{2}));
  EXPECT_EQ(in.query_first(Selector::label(Label::from_name("twice")))->header().location, Location(u128{6}));
  EXPECT_EQ(in.query_first(loc(99)), std::nullopt);
}

TEST(PagedQuery, ARepeatedQueryReturnsTheSameSharedList) {
  PagedIntrospector in = nested();
  QueryResult first = in.query(kSyms);
  QueryResult again = in.query(kSyms);
  EXPECT_EQ(first.as_slice().data(), again.as_slice().data());
}

TEST(EmptyIntrospector, KnowsNoElements) {
  const Introspector& in = EmptyIntrospector::shared();
  EXPECT_TRUE(in.query(kSyms).empty());
  EXPECT_EQ(in.query_count_before(kSyms, Location(u128{1})), 0u);
  EXPECT_EQ(in.query_label(Label::from_name("intro")).error().str(), "label `<intro>` does not exist in the document");
  EXPECT_EQ(in.query_unique(kSyms).error().str(), "selector does not match any element");
  EXPECT_EQ(in.pages(), std::nullopt);
}

// --- Measurement against a previous document

TEST(MeasuredLocations, FindThePreviousDocumentsElementWithTheKey) {
  // Elements 10 to 14; 11 and 13 ended with key 3.
  FrameBuilder b;
  for (u128 i = 10; i <= 14; i++) b.start(sym(i)).end(i, (i == 11 || i == 13) ? 3 : i);
  PagedIntrospector previous = build({b.page()});
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::full_routines()};
  engine.introspector = &previous;

  LocatorLink link = LocatorLink::measure(Span::detached(), Location(u128{12}));
  SplitLocator split = Locator(0, &link).split();
  EXPECT_EQ(split.next_location(engine, 3, Span::detached()), Location(u128{13}));
  engine.introspector = nullptr;
  EXPECT_EQ(split.next_location(engine, 3, Span::detached()), Location(u128{12}));
  EXPECT_EQ(sink.introspections().size(), 2u);
}

// --- Bad input

// Drops a chain of nested groups from the outside in, one level at a time.
void release_chain(Frame frame) {
  while (!frame.items().empty()) {
    const GroupItem* group = frame.items()[0].second.as_group();
    if (!group) break;
    Frame next = group->frame;
    frame = std::move(next);
  }
}

TEST(PagedIntrospector, DeepNestingCostsNoStack) {
  constexpr int kDepth = 100000;
  Frame chain = FrameBuilder().elem(sym(3)).frame();
  for (int i = 0; i < kDepth; i++) {
    // Every tenth group hangs off element 1, so insertions nest deeply as well.
    chain = FrameBuilder().group(chain, i % 10 == 0 ? std::optional<u128>(1) : std::nullopt).frame();
  }
  std::vector<Page> pages{FrameBuilder().elem(sym(1)).group(chain).elem(sym(2)).page()};
  {
    PagedIntrospector in = PagedIntrospector::new_(pages);
    EXPECT_EQ(locations(in.query(kSyms)), (Locs{1, 3, 2}));
    EXPECT_EQ(in.page(Location(u128{3})), NonZero<uint64_t>::make(1));
  }
  pages.clear();
  release_chain(std::move(chain));
}

TEST(PagedIntrospector, UnpairedTagsAndEmptyPagesAreHarmless) {
  PagedIntrospector in = build({FrameBuilder().end(5, 5).page(), Page(),
                                FrameBuilder().start(sym(1)).elem(sym(2)).page(), FrameBuilder().end(1, 1).end(1, 1).page(),
                                FrameBuilder().group(FrameBuilder().elem(sym(3)).frame(), 99).page()});
  // 3 hung off an element that never started: dropped with its group.
  EXPECT_EQ(locations(in.query(kSyms)), (Locs{1, 2}));
  EXPECT_EQ(in.page(Location(u128{3})), std::nullopt);
  EXPECT_EQ(locations(in.query(loc(3))), Locs{});
  EXPECT_EQ(locations(in.query(kSyms.within(locatable(loc(1))))), (Locs{2}));
  EXPECT_EQ(in.locator(5, Location(u128{1})), Location(u128{5}));
  EXPECT_EQ(in.pages(), NonZero<uint64_t>::make(5));
}

using PageSets = std::vector<std::pair<const char*, std::vector<Page>>>;

// An element split over two pages and one whose end comes a page before its start, then `more`:
// the page sets that the tables of different ways of indexing share.
PageSets split_page_sets(PageSets more) {
  Content a = sym(1, "a");
  PageSets sets = {
      {"split over pages", {FrameBuilder().elem(sym(9)).start(a, Point(Abs::pt(2), Abs::pt(3))).page(),
                            FrameBuilder().start(a).elem(sym(2, "a")).end(1, 7).page()}},
      {"an end before its start", {FrameBuilder().end(1, 7).elem(sym(2)).page(),
                                   FrameBuilder().start(a).elem(sym(3)).end(1, 7).page()}},
  };
  sets.insert(sets.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return sets;
}

// Pages without groups attached to a parent are indexed step by step; a page set with one goes
// through spliced event lists. A parented group hanging off no element adds nothing, so adding one
// to the last page must leave every answer alone.
TEST(PagedIntrospector, PagesWithAndWithoutSplicedGroupsIndexAlike) {
  const PageSets cases = split_page_sets({
      {"unpaired and repeated ends", {FrameBuilder().end(5, 5).page(), Page(),
                                      FrameBuilder().start(sym(1)).elem(sym(2)).end(1, 1).end(1, 1).page()}},
      {"nested blocks", {FrameBuilder().start(block(4)).elem(sym(1)).start(block(5)).elem(sym(2)).end(5, 5).page(),
                         FrameBuilder().elem(sym(3)).end(4, 4).page()}},
  });
  Selector all = Selector::any_of({kSyms, kBlocks});
  for (const auto& [name, pages] : cases) {
    SCOPED_TRACE(name);
    std::vector<Page> spliced = pages;
    GroupItem hanging(Frame::soft(Size()));
    hanging.parent = GroupParent{Location(u128{99})};
    spliced.back().frame.push(Point(), FrameItem::group(std::move(hanging)));
    PagedIntrospector direct = build(pages);
    PagedIntrospector other = build(spliced);
    EXPECT_EQ(locations(direct.query(all)), locations(other.query(all)));
    for (u128 at = 1; at <= 9; at++) {
      EXPECT_EQ(locations(direct.query(all.within(locatable(loc(at))))), locations(other.query(all.within(locatable(loc(at))))));
      EXPECT_EQ(direct.query_count_before(kSyms, Location(at)), other.query_count_before(kSyms, Location(at)));
      EXPECT_EQ(direct.page(Location(at)), other.page(Location(at)));
      std::optional<PagedPosition> here = direct.paged_position(Location(at));
      std::optional<PagedPosition> there = other.paged_position(Location(at));
      ASSERT_EQ(here.has_value(), there.has_value());
      if (here) {
        EXPECT_EQ(here->point, there->point);
      }
      EXPECT_EQ(direct.locator(at, Location(u128{1})), other.locator(at, Location(u128{1})));
    }
    EXPECT_EQ(direct.label_count(Label::from_name("a")), other.label_count(Label::from_name("a")));
  }
  // The answers themselves, for the case an end comes before its start: 1 spans from its start on.
  PagedIntrospector in = build(cases[1].second);
  EXPECT_EQ(locations(in.query(kSyms)), (Locs{2, 1, 3}));
  EXPECT_EQ(locations(in.query(kSyms.within(locatable(loc(1))))), (Locs{3}));
}

// Hits of the index shapes kept for builds over pages of the same shape, so far in this process.
uint64_t shape_hits() {
  uint64_t out = 0;
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* context) {
        if (cache.name() == "introspect_shape") *static_cast<uint64_t*>(context) = cache.hits();
      },
      &out);
  return out;
}

// Every answer about the elements 1 to 9, the elements' own hashes included.
std::vector<std::string> answers(const PagedIntrospector& in) {
  Selector all = Selector::any_of({kSyms, kBlocks});
  std::vector<std::string> out;
  for (const Content& c : in.query(all).as_slice()) {
    StableHasher h;
    c.hash(h);
    const u128 hash = h.finish128();
    out.push_back("elem " + std::to_string(static_cast<uint64_t>(c.header().location->raw())) + " " +
                  std::to_string(static_cast<uint64_t>(hash)));
  }
  for (u128 at = 1; at <= 9; at++) {
    std::string line = std::to_string(static_cast<uint64_t>(at));
    std::optional<NonZero<uint64_t>> page = in.page(Location(at));
    line += " page " + (page ? std::to_string(page->get()) : "-");
    if (std::optional<PagedPosition> here = in.paged_position(Location(at))) {
      line += " at " + std::to_string(here->point.x.to_raw()) + "," + std::to_string(here->point.y.to_raw());
    }
    line += " before " + std::to_string(in.query_count_before(kSyms, Location(at)));
    line += " within " + std::to_string(in.query(all.within(locatable(loc(at)))).size());
    std::optional<Location> found = in.locator(at, Location(u128{1}));
    line += " key " + (found ? std::to_string(static_cast<uint64_t>(found->raw())) : "-");
    out.push_back(line);
  }
  out.push_back("label " + std::to_string(in.label_count(Label::from_name("a"))));
  out.push_back("syms " + std::to_string(in.query(kSyms).size()));
  return out;
}

// The hashed answer of every kind of call about the elements 1 to 9, as a memoised caller asks
// them: the introspector keeps these, and a later build may take them over.
std::vector<std::string> hashed_answers(const PagedIntrospector& in) {
  const Label a = Label::from_name("a");
  const Selector all = Selector::any_of({kSyms, kBlocks});
  // Symbols by their text: which match follows the elements, not their kinds.
  FieldFilters text_x;
  text_x.push(FieldFilter{*SymbolElem::vtable().field_id("text"), Value(Str("x"))});
  const Selector xs = Selector::elem(SymbolElem::vtable(), std::move(text_x));
  std::vector<IntrospectorCall> calls;
  auto call = [&](IntrospectorOp op) -> IntrospectorCall& { return calls.emplace_back(op); };
  auto select = [&](IntrospectorOp op, const Selector& s) -> IntrospectorCall& {
    IntrospectorCall& c = call(op);
    c.set_selector(s, hash128(s));
    return c;
  };
  for (const Selector& s : {kSyms, kBlocks, all, Selector::label(a), Selector::all_of({kSyms, Selector::label(a)})}) {
    select(IntrospectorOp::Query, s);
  }
  call(IntrospectorOp::QueryLabel).set_label(a);
  call(IntrospectorOp::LabelCount).set_label(a);
  call(IntrospectorOp::QueryLabelled);
  call(IntrospectorOp::Pages);
  for (u128 at = 1; at <= 9; at++) {
    const Location here(at);
    select(IntrospectorOp::Query, loc(at));
    select(IntrospectorOp::QueryUnique, loc(at));
    select(IntrospectorOp::Query, all.within(locatable(loc(at))));
    select(IntrospectorOp::QueryFirst, kSyms.after(locatable(loc(at)), false));
    select(IntrospectorOp::Query, kBlocks.before(locatable(loc(at)), true));
    for (const Selector& s : {kSyms, kBlocks, xs, loc(1), Selector::any_of({xs, kBlocks})}) {
      select(IntrospectorOp::QueryCountBefore, s).set_location(here);
    }
    for (IntrospectorOp op : {IntrospectorOp::Page, IntrospectorOp::Position, IntrospectorOp::PageNumbering,
                              IntrospectorOp::PageSupplement, IntrospectorOp::Document}) {
      call(op).set_location(here);
    }
    IntrospectorCall& by_key = call(IntrospectorOp::Locator);
    by_key.set_key(at);
    by_key.set_location(Location(u128{1}));
    IntrospectorCall& from_here = call(IntrospectorOp::Locator);
    from_here.set_key(7);
    from_here.set_location(here);
  }
  std::vector<std::string> out;
  for (const IntrospectorCall& c : calls) {
    const u128 answer = replay_introspector_call(in, c, c.hash128());
    out.push_back(std::to_string(c.kind()) + " " + std::to_string(static_cast<uint64_t>(answer)));
  }
  return out;
}

// A build over pages that differ from an earlier build's in a few pages takes that build's maps
// and indexes again only the elements of those pages, as long as their steps are the earlier ones
// with other elements, places, and locations or keys renamed that no other page names. Its
// answers are those of a build that keeps nothing, and the earlier build's stay its own.
TEST(PagedIntrospector, PagesLikeAnEarlierBuildsAnswerAsAFreshIndex) {
  Content a = sym(1, "a");
  Content moved_a = SymbolElem::packed("y").located(Location(u128{1})).labelled(Label::from_name("a"));
  const Point here(Abs::pt(2), Abs::pt(3));
  const Point there(Abs::pt(5), Abs::pt(8));
  Page first = FrameBuilder().elem(sym(9)).start(a, here).page();
  Page second = FrameBuilder().start(a).elem(sym(2)).end(1, 7).page();
  Page third = FrameBuilder().start(block(4)).elem(sym(3)).end(4, 4).page();
  struct Case {
    const char* name;
    std::vector<Page> edited;
    bool kept;
  };
  Page numbered = second;
  numbered.numbering = Numbering::pattern(Str("i"));
  Page supplemented = third;
  supplemented.supplement = SymbolElem::packed("S");
  const std::vector<Case> cases = {
      {"the same pages", {first, second, third}, true},
      // The same frames: each page keeps its elements, yet its number or supplement reads otherwise.
      {"a page numbered", {first, numbered, third}, true},
      {"a page's supplement changed", {first, second, supplemented}, true},
      {"an element changed in place", {first, FrameBuilder().start(a).elem(SymbolElem::packed("y").located(Location(u128{2}))).end(1, 7).page(), third}, true},
      {"every page made anew", {FrameBuilder().elem(sym(9)).start(a, here).page(),
                                FrameBuilder().start(a).elem(sym(2)).end(1, 7).page(),
                                FrameBuilder().start(block(4)).elem(sym(3)).end(4, 4).page()},
       true},
      {"an element changed and moved", {FrameBuilder().elem(sym(9)).start(moved_a, there).page(), second, third}, true},
      {"an element moved alone", {FrameBuilder().elem(sym(9)).start(a, there).page(), second, third}, true},
      {"a repeated start changed", {first, FrameBuilder().start(moved_a, there).elem(SymbolElem::packed("z").located(Location(u128{2}))).end(1, 7).page(), third}, true},
      {"an element renamed", {first, second, FrameBuilder().start(block(4)).elem(sym(5)).end(4, 4).page()}, true},
      {"two elements swapped", {first, FrameBuilder().start(a).elem(sym(3)).end(1, 7).page(),
                                FrameBuilder().start(block(4)).elem(sym(2)).end(4, 4).page()}, true},
      {"an end with another key", {first, FrameBuilder().start(a).elem(sym(2)).end(1, 6).page(), third}, true},
      {"a block renamed around its element", {first, second, FrameBuilder().start(block(6)).elem(sym(3)).end(6, 6).page()}, true},
      {"a renamed element that another page names", {first, FrameBuilder().start(sym(5, "a")).elem(sym(2)).end(5, 7).page(), third},
       false},
      {"renamed onto another page's element", {first, second, FrameBuilder().start(block(4)).elem(sym(9)).end(4, 4).page()}, false},
      {"a key renamed onto another page's", {first, second, FrameBuilder().start(block(4)).elem(sym(3)).end(4, 7).page()}, false},
      // Pages made anew keep their names, which a rename on another changed page may not take or give.
      {"renamed onto a name another changed page keeps",
       {first, FrameBuilder().start(a).elem(sym(2)).end(1, 7).page(), FrameBuilder().start(block(4)).elem(sym(2)).end(4, 4).page()},
       false},
      {"renamed away onto a name a later changed page keeps",
       {first, FrameBuilder().start(a).elem(sym(3)).end(1, 7).page(), FrameBuilder().start(block(4)).elem(sym(3)).end(4, 4).page()},
       false},
      {"a key renamed onto one another changed page keeps",
       {first, FrameBuilder().start(a).elem(sym(2)).end(1, 4).page(), FrameBuilder().start(block(4)).elem(sym(3)).end(4, 4).page()},
       false},
      {"a label added", {first, FrameBuilder().start(a).elem(sym(2, "a")).end(1, 7).page(), third}, false},
      {"another kind at a location", {first, second, FrameBuilder().start(block(4)).elem(block(3)).end(4, 4).page()}, false},
      {"elements moved between pages", {FrameBuilder().elem(sym(9)).page(),
                                        FrameBuilder().start(a, here).start(a).elem(sym(2)).end(1, 7).page(), third},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memo::evict(0);
    PagedIntrospector base = build({first, second, third});
    // Queried first, as an iteration queries its introspector before the next build.
    const std::vector<std::string> before = answers(base);
    const std::vector<std::string> hashed_before = hashed_answers(base);
    const uint64_t hits = shape_hits();
    PagedIntrospector edited = build(c.edited);
    EXPECT_EQ(shape_hits() - hits, c.kept ? 1u : 0u);
    memo::set_enabled(false);
    PagedIntrospector fresh = build(c.edited);
    memo::set_enabled(true);
    EXPECT_EQ(hashed_answers(edited), hashed_answers(fresh));
    EXPECT_EQ(answers(edited), answers(fresh));
    EXPECT_EQ(answers(base), before);
    // A third build on the second's maps.
    PagedIntrospector again = build({first, second, third});
    EXPECT_EQ(hashed_answers(again), hashed_before);
    EXPECT_EQ(answers(again), before);
  }
  memo::evict(0);
}

// A compile that keeps nothing for the next one indexes its pages into compact tables: positions
// by the elements' own locations, and the ends as a list that becomes the key map only when a
// locator is asked. Its answers, hashed ones included, are those of a build that keeps its maps.
TEST(PagedIntrospector, ABuildThatKeepsNothingAnswersAsOneThatKeepsItsMaps) {
  const PageSets cases = split_page_sets({
      {"ends without a start, repeated ends", {FrameBuilder().end(5, 7).page(), Page(),
                                               FrameBuilder().start(sym(1)).elem(sym(2)).end(1, 1).end(1, 7).page()}},
      {"nested blocks and a shared key", {FrameBuilder().start(block(4)).elem(sym(1)).start(block(5)).elem(sym(2)).end(5, 7).page(),
                                          FrameBuilder().elem(sym(3)).end(4, 7).start(block(6)).end(6, 6).page()}},
  });
  for (const auto& [name, pages] : cases) {
    SCOPED_TRACE(name);
    memo::evict(0);
    PagedIntrospector kept = build(pages);
    memo::set_drops_stale(true);
    PagedIntrospector compact = build(pages);
    // Asked twice: the first locator call makes the key map.
    const std::vector<std::string> first = answers(compact);
    const std::vector<std::string> hashed = hashed_answers(compact);
    memo::set_drops_stale(false);
    EXPECT_EQ(first, answers(kept));
    EXPECT_EQ(answers(compact), answers(kept));
    EXPECT_EQ(hashed, hashed_answers(kept));
    EXPECT_EQ(locations(compact.query(Selector::label(Label::from_name("a")))),
              locations(kept.query(Selector::label(Label::from_name("a")))));
    EXPECT_EQ(compact.element_count(), kept.element_count());
  }
  memo::evict(0);
}

// A finished one-shot compile lets its document's hashed answers and queries go before the export:
// every answer stays, and whoever shares the hashed answers still reads them.
TEST(PagedIntrospector, DroppedCachesLeaveTheAnswersAndTheirSharers) {
  // Built as such a compile builds it: no skeleton shares its answers.
  memo::set_drops_stale(true);
  PagedIntrospector in = nested();
  memo::set_drops_stale(false);
  const std::vector<std::string> plain = answers(in);
  const std::vector<std::string> hashed = hashed_answers(in);
  const IntrospectorCall pages(IntrospectorOp::Pages);
  const u128 pages_answer = replay_introspector_call(in, pages, pages.hash128());
  const std::shared_ptr<const IntrospectorCache> shared = in.shared_cache();
  const QueryResult syms = in.query(kSyms);

  in.drop_caches();
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(kept_answer(*shared, pages.hash128()), pages_answer);
  EXPECT_NE(in.query(kSyms).as_slice().data(), syms.as_slice().data());
  EXPECT_EQ(answers(in), plain);
  EXPECT_EQ(hashed_answers(in), hashed);
  // Answers hashed after the drop go to a cache of its own.
  EXPECT_NE(in.shared_cache(), shared);
  EXPECT_EQ(kept_answer(*in.shared_cache(), pages.hash128()), pages_answer);
  memo::evict(0);
}

TEST(PagedIntrospector, ManyThreadsQueryOneIntrospector) {
  PagedIntrospector in = nested();
  std::vector<std::thread> threads;
  std::vector<Locs> seen(8);
  for (size_t t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; i++) {
        Selector s = kSyms.before(locatable(loc(2 + (i % 7))), (i + t) % 2 == 0);
        seen[t] = locations(in.query(s));
        EXPECT_EQ(in.query_count_before(kSyms, Location(u128{6})), 3u);
        EXPECT_TRUE(in.query_unique(loc(3)).is_ok());
      }
      seen[t] = locations(in.query(Selector::any_of({kSyms, kBlocks})));
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Locs& l : seen) EXPECT_EQ(l, (Locs{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace introspect_test
}  // namespace runel
