// The region sequence a breaking layout walks: progress, fullness and the sizes in order.
#include <gtest/gtest.h>

#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "runel/library/layout/regions.h"

namespace runel {
namespace regions_test {

// Builds a sequence with a fixed width of 100pt whose full height equals the first region's
// height. The backlog is a span and is not copied, so the caller's heights must outlive the
// returned value.
Regions make(Abs height, std::span<const Abs> backlog, std::optional<Abs> last) {
  Regions regions;
  regions.size = Size(Abs::pt(100), height);
  regions.full = height;
  regions.backlog = backlog;
  regions.last = last;
  return regions;
}

std::vector<Size> take(const Regions& regions, std::size_t n) {
  std::vector<Size> sizes;
  // The limit is what ends the walk when a last height is set, since the sequence then repeats
  // without end. A shorter sequence simply gives fewer than n sizes.
  for (Size size : regions.iter() | std::views::take(n)) sizes.push_back(size);
  return sizes;
}

TEST(Regions, ProgressAndFullness) {
  const std::vector<Abs> backlog = {Abs::pt(200)};
  struct Case {
    const char* name;
    Abs height;
    bool with_backlog;
    std::optional<Abs> last;
    bool may_progress;
    bool is_full;
  };
  // Progress is possible if there is a backlog or if the last height differs from the current one.
  // That difference is exact: 0.00005 against 0.00001 counts, although both are within the
  // tolerance and the next region is smaller. A region is full if its height is at most the
  // tolerance of 0.0001 and progress is possible, so a layout with nowhere to go is not told to
  // break for ever.
  const Case cases[] = {
      // Nowhere to go: never full, even without any room left.
      {"no backlog, no last, zero", Abs::zero(), false, std::nullopt, false, false},
      {"no backlog, no last, negative", Abs::raw(-5), false, std::nullopt, false, false},
      {"no backlog, no last, room", Abs::pt(50), false, std::nullopt, false, false},
      // A repeated region of the same height gains nothing; a taller one does.
      {"last equal", Abs::pt(50), false, Abs::pt(50), false, false},
      {"last equal, zero", Abs::zero(), false, Abs::zero(), false, false},
      {"last greater, room", Abs::pt(50), false, Abs::pt(60), true, false},
      {"last greater, zero", Abs::zero(), false, Abs::pt(60), true, true},
      {"last smaller, zero", Abs::raw(0.00005), false, Abs::raw(0.00001), true, true},
      // The remaining height is compared with the length tolerance.
      {"backlog, zero", Abs::zero(), true, std::nullopt, true, true},
      {"backlog, within tolerance", Abs::raw(0.00005), true, std::nullopt, true, true},
      {"backlog, at tolerance", Abs::raw(0.0001), true, std::nullopt, true, true},
      {"backlog, beyond tolerance", Abs::raw(0.001), true, std::nullopt, true, false},
      {"backlog, negative", Abs::raw(-1), true, std::nullopt, true, true},
      {"backlog and equal last, zero", Abs::zero(), true, Abs::zero(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Regions regions = make(c.height, c.with_backlog ? std::span<const Abs>(backlog) : std::span<const Abs>(),
                           c.last);
    EXPECT_EQ(regions.may_progress(), c.may_progress);
    EXPECT_EQ(regions.is_full(), c.is_full);
  }
}

TEST(Regions, IterWithLastRepeatsForever) {
  const std::vector<Abs> backlog = {Abs::pt(200), Abs::pt(300)};
  Regions regions = make(Abs::pt(50), backlog, Abs::pt(400));
  const Abs w = Abs::pt(100);
  // Seven sizes are the first region, the two backlog entries and then the last height four times,
  // enough to show that it repeats.
  EXPECT_EQ(take(regions, 7), (std::vector<Size>{Size(w, Abs::pt(50)), Size(w, Abs::pt(200)),
                                                  Size(w, Abs::pt(300)), Size(w, Abs::pt(400)),
                                                  Size(w, Abs::pt(400)), Size(w, Abs::pt(400)),
                                                  Size(w, Abs::pt(400))}));
}

TEST(Regions, IterWithoutLastEnds) {
  const std::vector<Abs> backlog = {Abs::pt(200), Abs::pt(300)};
  const Abs w = Abs::pt(100);
  // Ten are asked for and three come back, so the sequence ends by itself.
  EXPECT_EQ(take(make(Abs::pt(50), backlog, std::nullopt), 10),
            (std::vector<Size>{Size(w, Abs::pt(50)), Size(w, Abs::pt(200)), Size(w, Abs::pt(300))}));
  // The first region is always there, even with nothing after it.
  EXPECT_EQ(take(make(Abs::zero(), {}, std::nullopt), 10), (std::vector<Size>{Size(w, Abs::zero())}));
  // With an empty backlog, `last` follows the first region directly.
  EXPECT_EQ(take(make(Abs::pt(50), {}, Abs::pt(70)), 3),
            (std::vector<Size>{Size(w, Abs::pt(50)), Size(w, Abs::pt(70)), Size(w, Abs::pt(70))}));
}

TEST(Regions, IteratorOutlivesItsView) {
  const std::vector<Abs> backlog = {Abs::pt(200)};
  Regions regions = make(Abs::pt(50), backlog, std::nullopt);
  // The view returned by iter() is a temporary that is gone after this line, and the size is
  // changed on the next. The iterator must therefore carry its own copy of the size; the backlog
  // heights still belong to the vector above.
  RegionsIter::iterator it = regions.iter().begin();
  regions.size = Size::zero();
  EXPECT_EQ(*it, Size(Abs::pt(100), Abs::pt(50)));
  ++it;
  EXPECT_EQ(*it, Size(Abs::pt(100), Abs::pt(200)));
  ++it;
  EXPECT_TRUE(it == std::default_sentinel);
}

TEST(Regions, MapPassesTheBacklogAndTheLastHeightThroughTheFunction) {
  struct Case {
    std::vector<double> backlog;
    std::optional<double> last;
  };
  // The second case has neither backlog nor last height, so the function has nothing to change and
  // both must stay absent.
  const Case kCases[] = {{{100, 300}, 50}, {{}, std::nullopt}};
  auto halve = [](const void*, Abs height) { return height / 2.0; };
  for (const Case& c : kCases) {
    std::vector<Abs> heights;
    for (double h : c.backlog) heights.push_back(Abs::pt(h));
    std::optional<Abs> last;
    if (c.last) last = Abs::pt(*c.last);
    Regions regions = make(Abs::pt(80), heights, last);
    // Filled with more entries than either backlog has, so leftovers would show: the mapped
    // backlog must have two or no entries, not three.
    std::vector<Abs> buffer{Abs::pt(7), Abs::pt(8), Abs::pt(9)};
    Regions mapped = regions.map(buffer, halve, nullptr);
    // The first region is not put through the function: its 80pt stay 80pt instead of becoming
    // 40pt, and the same goes for the full height.
    EXPECT_EQ(mapped.size, regions.size);
    EXPECT_EQ(mapped.full, regions.full);
    // The mapped backlog is a view into the caller's buffer, so the buffer must stay alive and
    // unchanged for as long as the mapped regions are used.
    EXPECT_EQ(mapped.backlog.data(), buffer.data());
    ASSERT_EQ(mapped.backlog.size(), c.backlog.size());
    for (size_t i = 0; i < c.backlog.size(); i++) EXPECT_EQ(mapped.backlog[i], Abs::pt(c.backlog[i] / 2));
    EXPECT_EQ(mapped.last.has_value(), c.last.has_value());
    if (c.last) {
      EXPECT_EQ(*mapped.last, Abs::pt(*c.last / 2));
    }
  }
}

}  // namespace regions_test
}  // namespace runel
