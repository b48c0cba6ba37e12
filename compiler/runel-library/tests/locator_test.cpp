#include "runel/library/introspection/locator.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/introspection/record.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/memo/recorder.h"
#include "stub_routines.h"

namespace runel {
namespace locator_test {

u128 stable_pair(u128 a, u128 b) {
  StableHasher h;
  h.write_u128(a);
  h.write_u128(b);
  return h.finish128();
}

struct Harness {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
};

constexpr u128 kKey = 7;
const Span kSpan = Span::from_raw(0x0001'0000'0000'0010);

TEST(Locator, ChildrenWithOneKeyAreToldApartAndTheFirstIsALoneChilds) {
  Harness h;
  SplitLocator three = Locator(42, nullptr).split();
  std::vector<Location> got;
  for (int i = 0; i < 3; i++) got.push_back(three.next_location(h.engine, kKey, kSpan));
  EXPECT_NE(got[0], got[1]);
  EXPECT_NE(got[1], got[2]);
  EXPECT_NE(got[0], got[2]);

  SplitLocator lone = Locator(42, nullptr).split();
  EXPECT_EQ(lone.next_location(h.engine, kKey, kSpan), got[0]);
  // No link: the location is the child's local hash, and so is the child locator's.
  SplitLocator again = Locator(42, nullptr).split();
  EXPECT_EQ(again.next_inner(kKey).local(), got[0].raw());
  EXPECT_TRUE(h.sink.introspections().empty());
}

// The counts through growth and removals: keys whose halves are swapped share a home, so removals
// happen inside clusters, where a later key must stay reachable.
TEST(SplitLocator, CountsSurviveGrowthAndRemovalsAmongKeysThatShareAHome) {
  SplitLocator split(7, nullptr);
  std::map<u128, uint64_t> expected;
  auto key = [](uint64_t a, uint64_t b) { return static_cast<u128>(a) << 64 | b; };
  for (uint64_t i = 0; i < 200; i++) {
    u128 one = key(i, i + 1), other = key(i + 1, i);
    (void)split.next_inner(one);
    expected[one]++;
    split.set_disambiguator(other, i + 3);
    expected[other] = i + 3;
    if (i % 3 == 0) {
      split.set_disambiguator(one, 0);
      expected.erase(one);
    }
    // Removing a key that is not there changes nothing.
    split.set_disambiguator(key(i, i + 5), 0);
  }
  EXPECT_EQ(split.key_count(), expected.size());
  for (uint64_t i = 0; i < 205; i++) {
    for (u128 k : {key(i, i + 1), key(i + 1, i)}) {
      auto found = expected.find(k);
      EXPECT_EQ(split.disambiguator(k), found == expected.end() ? 0 : found->second);
    }
  }
  // A removed key starts again from its first child.
  EXPECT_EQ(split.next_inner(key(0, 1)).local(), SplitLocator(7, nullptr).next_inner(key(0, 1)).local());
}

// A stretch's uses at once answer and write as the same calls one key at a time would, also among
// keys that share a home, across growth and for a use that leaves its key at no children.
TEST(SplitLocator, AStretchsUsesCheckAndAdvanceAsOneKeyAtATime) {
  auto key = [](uint64_t a, uint64_t b) { return static_cast<u128>(a) << 64 | b; };
  SplitLocator empty(7, nullptr);
  EXPECT_TRUE(empty.at_firsts(std::vector<KeyUse>{{key(1, 2), 0, 1}, {key(2, 1), 0, 3}}));
  EXPECT_FALSE(empty.at_firsts(std::vector<KeyUse>{{key(1, 2), 0, 1}, {key(2, 1), 1, 3}}));

  SplitLocator batched(7, nullptr);
  SplitLocator single(7, nullptr);
  std::vector<KeyUse> uses;
  for (uint64_t i = 0; i < 40; i++) uses.push_back({key(i, i + 1), i % 3, 1 + i % 2});
  for (uint64_t i = 0; i < 40; i += 4) uses.push_back({key(i + 1, i), 0, 2});
  for (int round = 0; round < 2; round++) {
    // The second round finds every key where the first left it.
    if (round == 1) {
      for (KeyUse& use : uses) use.first = single.disambiguator(use.key);
      uses.push_back({key(9, 9), 0, 0});
    }
    EXPECT_EQ(batched.at_firsts(uses), round == 1);
    batched.advance(uses);
    for (const KeyUse& use : uses) single.set_disambiguator(use.key, use.first + use.count);
    ASSERT_EQ(batched.key_count(), single.key_count());
    for (const KeyUse& use : uses) EXPECT_EQ(batched.disambiguator(use.key), single.disambiguator(use.key));
  }
  std::vector<KeyUse> stale = uses;
  stale.back().first = 1;
  EXPECT_FALSE(batched.at_firsts(stale));
  stale = uses;
  stale.front().first += 1;
  EXPECT_FALSE(batched.at_firsts(stale));
  // A use whose key ends at no children frees it.
  batched.advance(std::vector<KeyUse>{{key(0, 1), 0, 0}});
  EXPECT_EQ(batched.disambiguator(key(0, 1)), 0u);
  EXPECT_EQ(batched.key_count(), single.key_count() - 1);
}

TEST(Locator, ANewKeyInFrontMovesNoExistingChild) {
  Harness h;
  SplitLocator before = Locator(1, nullptr).split();
  Location a = before.next_location(h.engine, 10, kSpan);
  Location b = before.next_location(h.engine, 11, kSpan);
  Location b2 = before.next_location(h.engine, 11, kSpan);

  SplitLocator fresh = Locator(1, nullptr).split();
  fresh.next_location(h.engine, 99, kSpan);
  EXPECT_EQ(fresh.next_location(h.engine, 10, kSpan), a);
  EXPECT_EQ(fresh.next_location(h.engine, 11, kSpan), b);
  EXPECT_EQ(fresh.next_location(h.engine, 11, kSpan), b2);
}

TEST(Locator, AHashLinkFoldsTheOuterHashInAndResolvesOnce) {
  Harness h;
  LocatorRecorder recorder;
  Locator outermost(5, nullptr);
  LocatorLink link = LocatorLink::outer(outermost, &recorder);

  SplitLocator unlinked = Locator(3, nullptr).split();
  SplitLocator linked = Locator(3, &link).split();
  const u128 child = Locator(3, nullptr).split().next_inner(kKey).local();
  Location plain = unlinked.next_location(h.engine, kKey, kSpan);
  Location folded = linked.next_location(h.engine, kKey, kSpan);
  EXPECT_NE(plain, folded);
  EXPECT_EQ(folded.raw(), stable_pair(child, 5));
  // A second child reads the same link: it was resolved once.
  linked.next_location(h.engine, kKey, kSpan);
  ASSERT_EQ(recorder.size(), 1u);
  EXPECT_EQ(recorder.snapshot()[0].answer, hash128(Resolved{u128{5}}));
  EXPECT_EQ(recorder.snapshot()[0].answer, LocatorTrack::replay(outermost, LocatorCall{}));

  // A locator's resolution folds its local hash into the link's.
  EXPECT_EQ(Locator(3, &link).resolve(), Resolved{stable_pair(3, 5)});
  EXPECT_EQ(Locator(3, nullptr).resolve(), Resolved{u128{3}});
}

TEST(Locator, AMeasurementFurtherOutWinsOverHashing) {
  Harness h;
  const Location anchor(u128{77});
  LocatorLink measure = LocatorLink::measure(kSpan, anchor);
  Locator measured(9, &measure);
  LocatorLink outer = LocatorLink::outer(measured);
  Locator inner(4, &outer);
  EXPECT_EQ(inner.resolve(), (Resolved{Resolved::Measure{kSpan, anchor}}));

  // With no previous document, a measured element takes the anchor, and the look-up is recorded.
  SplitLocator split = inner.split();
  const Span elem = Span::from_raw(0x0001'0000'0000'0020);
  EXPECT_EQ(split.next_location(h.engine, kKey, elem), anchor);
  ASSERT_EQ(h.sink.introspections().size(), 1u);
  const auto& record = static_cast<const RecordedKind<MeasureIntrospection>&>(*h.sink.introspections().flat()[0]);
  EXPECT_EQ(record.kind().key, kKey);
  EXPECT_EQ(record.kind().base, anchor);
  EXPECT_EQ(record.kind().measure_span, kSpan);
  EXPECT_EQ(record.kind().elem_span, elem);
}

TEST(Location, VariantIsAStableHashOfTheLocationAndTheNumber) {
  const Location location(u128{1234});
  StableHasher h;
  h.write_u128(1234);
  h.write_u64(1);
  EXPECT_EQ(location.variant(1), Location(h.finish128()));
  EXPECT_NE(location.variant(1), location);
  EXPECT_NE(location.variant(1), location.variant(2));
}

}  // namespace locator_test
}  // namespace runel
