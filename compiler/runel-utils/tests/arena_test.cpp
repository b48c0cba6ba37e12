/*
 * Tests the two arenas for stable addresses, destruction order, absorbing, reuse of released space
 * and alignment. The typed arena tests keep pointers to stored values and read them after further
 * growth; the bump arena tests compare used() before and after releases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runel/utils/bump_arena.h"
#include "runel/utils/typed_arena.h"

namespace runel {
namespace arena_test {

TEST(TypedArena, ValuesKeepTheirPlaceAndDieInReverse) {
  std::vector<int> dropped;
  struct Probe {
    std::vector<int>* log;
    int id;
    std::string padding = std::string(40, 'x');  // a heap part, so moves and drops matter
    Probe(std::vector<int>* log, int id) : log(log), id(id) {}
    // Clearing the source's log keeps moved-from temporaries silent, so an entry in the log stands
    // for the death of a live value.
    Probe(Probe&& other) noexcept : log(other.log), id(other.id), padding(std::move(other.padding)) { other.log = nullptr; }
    ~Probe() {
      if (log) log->push_back(id);
    }
  };
  {
    TypedArena<Probe> arena;
    std::vector<const Probe*> seen;
    for (int i = 0; i < 100; i++) seen.push_back(&arena.store(Probe(&dropped, i)));
    // Growing never moves what was stored before.
    for (int i = 0; i < 100; i++) EXPECT_EQ(seen[i]->id, i);
    EXPECT_EQ(arena.size(), 100u);
    // Nothing has died yet; the arena's destructor at the end of this scope produces the 100
    // entries, from id 99 down to 0.
    EXPECT_TRUE(dropped.empty());
  }
  ASSERT_EQ(dropped.size(), 100u);
  EXPECT_EQ(dropped.front(), 99);
  EXPECT_EQ(dropped.back(), 0);
}

// Arenas filled apart join one: the values stay where they were and live as long as it does.
TEST(TypedArena, AbsorbedValuesKeepTheirPlace) {
  auto whole = std::make_unique<TypedArena<std::string>>();
  std::vector<const std::string*> seen;
  seen.push_back(&whole->store("first"));
  {
    TypedArena<std::string> part;
    for (int i = 0; i < 40; i++) seen.push_back(&part.store(std::string(30, static_cast<char>('a' + i % 26))));
    whole->absorb(std::move(part));
    // The source is left empty, so its destruction at the end of this block must not touch the
    // values now owned by `whole`.
    EXPECT_EQ(part.size(), 0u);
  }
  seen.push_back(&whole->store("last"));
  // One string before absorbing, 40 absorbed and one stored afterwards.
  EXPECT_EQ(whole->size(), 42u);
  EXPECT_EQ(*seen.front(), "first");
  // Index 0 is "first", so the absorbed strings start at 1.
  for (int i = 0; i < 40; i++) EXPECT_EQ(*seen[i + 1], std::string(30, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(*seen.back(), "last");
}

TEST(TypedArena, StoringWhileStoringEndsTheProcess) {
  struct Reentrant {
    TypedArena<Reentrant>* arena;
    explicit Reentrant(TypedArena<Reentrant>* arena) : arena(arena) {}
    // Moving a value into the arena runs this constructor in the middle of store(), which then
    // calls store() again. The pointer is cleared first, and the inner value carries null, so the
    // nesting stops at one level.
    Reentrant(Reentrant&& other) noexcept : arena(other.arena) {
      if (arena) {
        TypedArena<Reentrant>* inner = arena;
        arena = nullptr;
        inner->store(Reentrant(nullptr));
      }
    }
  };
  EXPECT_DEATH(
      {
        TypedArena<Reentrant> arena;
        arena.store(Reentrant(&arena));
      },
      "stored into while storing");
}

TEST(BumpArena, ReleasingTheLatestAllocationGivesItsSpaceBack) {
  BumpArena arena;
  uint64_t* kept = arena.copy<uint64_t>(7);
  // The mark that used() must return to once everything allocated after `kept` is released.
  size_t after_kept = arena.used();
  std::vector<uint32_t> values = {1, 2, 3, 4, 5};
  std::span<uint32_t> buffer = arena.copy_span<uint32_t>(values);
  EXPECT_EQ(std::vector<uint32_t>(buffer.begin(), buffer.end()), values);
  arena.release_span(buffer);
  EXPECT_EQ(arena.used(), after_kept);

  // An older allocation is not released while a newer one is live.
  std::span<uint32_t> first = arena.copy_span<uint32_t>(values);
  std::span<uint32_t> second = arena.copy_span<uint32_t>(values);
  size_t both = arena.used();
  // Has no effect, because `second` lies on top. Once `second` is gone, the same call succeeds.
  arena.release_span(first);
  EXPECT_EQ(arena.used(), both);
  arena.release_span(second);
  arena.release_span(first);  // now the latest again
  EXPECT_EQ(arena.used(), after_kept);
  EXPECT_EQ(*kept, 7u);
}

TEST(BumpArena, LargeRequestsGetAChunkOfTheirOwn) {
  BumpArena arena;
  // Three bytes at alignment 1 leave the next free position unaligned, so the later requests must
  // be aligned by the arena itself.
  uint8_t* small = static_cast<uint8_t*>(arena.alloc(3, 1));
  small[0] = 42;
  void* large = arena.alloc(size_t{1} << 20, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
  // Writing the last byte checks that the whole megabyte is usable.
  static_cast<uint8_t*>(large)[(size_t{1} << 20) - 1] = 1;
  void* aligned = arena.alloc(8, 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
  // The early small allocation must survive both the large request and the one after it.
  EXPECT_EQ(small[0], 42);
}

}  // namespace arena_test
}  // namespace runel
