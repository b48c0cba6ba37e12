#include "runel/utils/stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace runel {
namespace stack_test {

constexpr size_t kRedZone = (size_t{64} << 10) * stack::kScale;
constexpr size_t kSegment = (size_t{1} << 20) * stack::kScale;

uintptr_t frame_address() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

struct Walk {
  uint64_t visited = 0;
  uint64_t clobbered = 0;  // levels whose buffer changed while the levels below ran
};

// One level keeps a buffer live across the nested call, so every level costs a few hundred bytes
// and the recursion cannot be turned into a loop.
[[gnu::noinline]] uint64_t descend(uint64_t depth, Walk& walk) {
  volatile char buffer[192];
  std::memset(const_cast<char*>(buffer), static_cast<int>(depth & 0x7f), sizeof buffer);
  walk.visited++;
  if (depth == 0) return 0;
  uint64_t below = stack::maybe_grow(kRedZone, kSegment, [&] { return descend(depth - 1, walk); });
  if (buffer[depth % sizeof buffer] != static_cast<char>(depth & 0x7f)) walk.clobbered++;
  return below + depth;
}

TEST(Stack, RecursionFarBeyondTheThreadStackCompletes) {
  // About 300 MiB of frames: an 8 MiB stack would overflow some 30 times over.
  constexpr uint64_t kDepth = 1'000'000;
  Walk walk;
  EXPECT_EQ(descend(kDepth, walk), kDepth * (kDepth + 1) / 2);
  EXPECT_EQ(walk.visited, kDepth + 1);
  EXPECT_EQ(walk.clobbered, 0u);
  // The segments are gone again and the thread's own stack is in use.
  std::optional<size_t> left = stack::remaining();
  ASSERT_TRUE(left.has_value());
  EXPECT_GT(*left, kSegment);
}

TEST(Stack, GrowsOnlyWhenTheRedZoneIsReached) {
  const std::optional<size_t> outside = stack::remaining();
  ASSERT_TRUE(outside.has_value());
  const uintptr_t here = frame_address();

  // Plenty of room: the call stays on this stack, a few frames further down.
  uintptr_t direct = stack::maybe_grow(kRedZone, kSegment, [] { return frame_address(); });
  EXPECT_LT(here - direct, size_t{16} << 10);

  // A red zone larger than the stack: the call moves to a segment of the asked size, and a
  // nested call with room on it stays there.
  struct Seen {
    size_t left = 0;
    uintptr_t frame = 0;
    uintptr_t nested = 0;
  };
  Seen seen = stack::maybe_grow(*outside + 1, kSegment, [] {
    Seen s;
    s.left = stack::remaining().value_or(0);
    s.frame = frame_address();
    s.nested = stack::maybe_grow(kRedZone, kSegment, [] { return frame_address(); });
    return s;
  });
  EXPECT_GT(seen.left, kSegment - (size_t{16} << 10));
  EXPECT_LE(seen.left, kSegment);
  EXPECT_GT(here > seen.frame ? here - seen.frame : seen.frame - here, size_t{16} << 10);
  EXPECT_LT(seen.frame - seen.nested, size_t{16} << 10);
  const std::optional<size_t> after = stack::remaining();
  ASSERT_TRUE(after.has_value());
  EXPECT_LT(*after > *outside ? *after - *outside : *outside - *after, size_t{1} << 10);
}

TEST(Stack, ResultsAndSideEffectsPassThroughASegment) {
  constexpr size_t kAlways = SIZE_MAX;  // no stack has this much room: always a segment
  std::unique_ptr<int> moved =
      stack::maybe_grow(kAlways, kSegment, [] { return std::make_unique<int>(42); });
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(*moved, 42);

  int touched = 0;
  stack::maybe_grow(kAlways, kSegment, [&touched] { touched = 7; });
  EXPECT_EQ(touched, 7);
  const auto set_nine = [&touched] { touched = 9; };  // a const callable, passed by reference
  stack::maybe_grow(kAlways, kSegment, set_nine);
  EXPECT_EQ(touched, 9);

  // The same segment size again, back to back, as a segment cache sees it.
  for (int i = 0; i < 10; i++) EXPECT_EQ(stack::maybe_grow(kAlways, kSegment, [i] { return i * i; }), i * i);
}

void* deep_on_thread(void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  descend(100'000, *walk);
  return nullptr;
}

TEST(Stack, GrowsOnAThreadWithASmallStack) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // Far smaller than the 20 MiB or so the recursion needs.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, (size_t{512} << 10) * stack::kScale), 0);
  Walk walk;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, deep_on_thread, &walk), 0);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_EQ(walk.visited, 100'001u);
  EXPECT_EQ(walk.clobbered, 0u);
}

}  // namespace stack_test
}  // namespace runel
