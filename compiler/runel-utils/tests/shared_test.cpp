#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runel/utils/arc.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

// Reference counts cannot be driven to overflow by copying in a test; these set them directly.
struct RefCountTestAccess {
  static void set(RefCount& count, uint64_t refs) { count.m_count = refs; }
};
struct SharedStringTestAccess {
  static void set_refs(SharedString& s, uint64_t refs) { RefCountTestAccess::set(s.m_heap.ptr->refs, refs); }
};
struct SharedVecTestAccess {
  template <class T>
  static void set_refs(SharedVec<T>& v, uint64_t refs) {
    RefCountTestAccess::set(v.m_header->refs, refs);
  }
};

namespace shared_test {

TEST(SharedString, InlineUpToFifteenBytes) {
  SharedString empty;
  EXPECT_TRUE(empty.is_inline());
  EXPECT_EQ(empty.size(), 0u);

  SharedString fifteen("abcdefghijklmno");
  EXPECT_TRUE(fifteen.is_inline());
  EXPECT_EQ(fifteen, "abcdefghijklmno");

  SharedString sixteen("abcdefghijklmnop");
  EXPECT_FALSE(sixteen.is_inline());
  EXPECT_EQ(sixteen.view(), "abcdefghijklmnop");
}

// A text read by whole words from a longer buffer must end up as the same value, byte for byte,
// as one copied by its length: nothing of the bytes behind it may leak into the value.
TEST(SharedString, PaddedTextsMatchCopiedOnes) {
  const std::string buffer = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (size_t n = 0; n <= 20; n++) {
    SCOPED_TRACE(n);
    const std::string_view text(buffer.data(), n);
    const SharedString padded(text, SharedString::Padded{});
    const SharedString copied(text);
    EXPECT_EQ(padded.view(), text);
    EXPECT_EQ(padded.is_inline(), copied.is_inline());
    if (copied.is_inline()) {
      EXPECT_EQ(std::memcmp(&padded, &copied, sizeof(SharedString)), 0);
    }
  }
}

TEST(SharedString, AppendCrossesToHeapAndCopiesOnWrite) {
  SharedString a("hello");
  a.push_str(", world");
  EXPECT_TRUE(a.is_inline());
  a.push_str(" and more");
  EXPECT_FALSE(a.is_inline());
  EXPECT_EQ(a, "hello, world and more");

  SharedString b = a;  // shares the buffer
  EXPECT_EQ(a.data(), b.data());
  b.push('!');
  EXPECT_EQ(a, "hello, world and more");
  EXPECT_EQ(b, "hello, world and more!");
  EXPECT_NE(a.data(), b.data());

  // Appending a view of itself must survive the reallocation.
  SharedString c("0123456789abcdef");
  c.push_str(c.view());
  EXPECT_EQ(c, "0123456789abcdef0123456789abcdef");

  c.truncate(3);
  EXPECT_TRUE(c.is_inline());
  EXPECT_EQ(c, "012");

  // A long text's own buffer grows and shrinks in place, and its size follows it.
  SharedString d(std::string(20, 'd'));
  d.push_str("ee");
  const char* grown = d.data();
  d.push('f');
  EXPECT_EQ(d.data(), grown);
  EXPECT_EQ(d.size(), 23u);
  EXPECT_EQ(d, std::string(20, 'd') + "eef");
  d.truncate(18);
  EXPECT_FALSE(d.is_inline());
  EXPECT_EQ(d.size(), 18u);
  EXPECT_EQ(SharedString(d).view(), std::string(18, 'd'));
}

// Sharing says the texts are equal without reading them: a copy shares, a text written to after
// the copy no longer does, and a long text made apart never does, though it is equal.
TEST(SharedString, SharingMeansEqualTexts) {
  const SharedString long_text(std::string(40, 'x'));
  SharedString written = long_text;
  written.push('y');
  struct Case {
    const char* name;
    SharedString a, b;
    bool shares;
  };
  for (const Case& c : {Case{"a copy of a long text", long_text, SharedString(long_text), true},
                        Case{"a long text made apart", long_text, SharedString(std::string(40, 'x')), false},
                        Case{"a long text written to", long_text, written, false},
                        Case{"short texts alike", SharedString("abc"), SharedString("abc"), true},
                        Case{"short texts apart", SharedString("abc"), SharedString("abd"), false},
                        Case{"a short and a long text", SharedString("abc"), long_text, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.shares(c.b), c.shares);
    EXPECT_EQ(c.b.shares(c.a), c.shares);
    if (c.shares) {
      EXPECT_EQ(c.a, c.b);
    }
  }
  EXPECT_EQ(SharedString("abc").heap_block(), nullptr);
  EXPECT_NE(long_text.heap_block(), nullptr);
}

TEST(SharedString, CopiesAcrossThreads) {
  SharedString shared(std::string(100, 'x'));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; i++) {
        SharedString copy = shared;
        ASSERT_EQ(copy.size(), 100u);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.size(), 100u);
}

TEST(SharedString, OverflowingCountEndsTheProcess) {
  EXPECT_DEATH(
      {
        SharedString s(std::string(32, 'x'));
        SharedStringTestAccess::set_refs(s, uint64_t{1} << 63);
        SharedString copy = s;
      },
      "reference count overflow");
}

TEST(SharedVec, OverflowingCountEndsTheProcess) {
  EXPECT_DEATH(
      {
        SharedVec<int> v{1};
        SharedVecTestAccess::set_refs(v, uint64_t{1} << 63);
        SharedVec<int> copy = v;
      },
      "reference count overflow");
}

TEST(SharedVec, EmptySentinelIsSharedAndUnique) {
  SharedVec<int> a, b;
  EXPECT_TRUE(a.ptr_eq(b));
  EXPECT_TRUE(a.is_unique());
  EXPECT_EQ(a.capacity(), 0u);
  SharedVec<int> c = a;
  EXPECT_TRUE(c.is_unique());
}

TEST(SharedVec, CopyOnWrite) {
  SharedVec<SharedString> a{"one", "two"};
  SharedVec<SharedString> b = a;
  EXPECT_TRUE(a.ptr_eq(b));
  EXPECT_FALSE(a.is_unique());
  b.push("three long enough for the heap");
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(b.size(), 3u);
  EXPECT_TRUE(a.is_unique());
  EXPECT_EQ(b[2], "three long enough for the heap");

  b.insert(0, "zero");
  EXPECT_EQ(b[0], "zero");
  EXPECT_EQ(b[1], "one");
  EXPECT_EQ(b.remove(1), "one");
  EXPECT_EQ(b.size(), 3u);
  EXPECT_EQ(b.pop_back(), "three long enough for the heap");
  b.truncate(1);
  EXPECT_EQ(b, (SharedVec<SharedString>{"zero"}));
  b.clear();
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(b.ptr_eq(SharedVec<SharedString>()));
}

TEST(SharedVec, MakeMutCopiesSharedItems) {
  SharedVec<int> a{1, 2, 3};
  SharedVec<int> b = a;
  b.make_mut()[0] = 10;
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 10);
  b.at_mut(1) = 20;
  EXPECT_EQ(b[1], 20);
}

TEST(SharedVec, GrowsFromFour) {
  SharedVec<int> v;
  v.push(1);
  EXPECT_EQ(v.capacity(), 4u);
  for (int i = 0; i < 4; i++) v.push(i);
  EXPECT_EQ(v.capacity(), 8u);
}

TEST(Arc, MakeMutCopiesWhenShared) {
  auto a = Arc<std::string>::make("x");
  auto b = a;
  EXPECT_EQ(a.ref_count(), 2u);
  b.make_mut() += "y";
  EXPECT_EQ(*a, "x");
  EXPECT_EQ(*b, "xy");
  EXPECT_TRUE(a.is_unique());
}

// A link of a chain that counts how many links are still alive.
struct Link {
  explicit Link(int* alive) : alive(alive) { ++*alive; }
  Link(const Link& other) : alive(other.alive), next(other.next), nested(other.nested) { ++*alive; }
  ~Link() { --*alive; }
  int* alive;
  std::optional<Arc<Link>> next;
  SharedVec<Arc<Link>> nested;
};

TEST(Arc, ReleasingALongChainNeedsNoDeepStack) {
  // A million links freed by recursion would need far more than the thread's stack.
  constexpr int kLinks = 1'000'000;
  int alive = 0;
  {
    auto head = Arc<Link>::make(&alive);
    for (int i = 1; i < kLinks; i++) {
      auto link = Arc<Link>::make(&alive);
      link.make_mut().next = std::move(head);
      head = std::move(link);
    }
    EXPECT_EQ(alive, kLinks);
  }
  EXPECT_EQ(alive, 0);

  // The same with a vector between each link and the next.
  {
    auto head = Arc<Link>::make(&alive);
    for (int i = 1; i < kLinks; i++) {
      auto link = Arc<Link>::make(&alive);
      link.make_mut().nested.push(std::move(head));
      head = std::move(link);
    }
    EXPECT_EQ(alive, kLinks);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace shared_test
}  // namespace runel
