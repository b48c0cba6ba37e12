#include "runel/utils/bitset.h"

#include <gtest/gtest.h>

#include <utility>

#include "runel/utils/hash.h"

namespace runel {
namespace bitset_test {

TEST(SmallBitSet, LowBitsStayInlineHighBitsSpill) {
  SmallBitSet set;
  set.insert(0);
  set.insert(63);
  EXPECT_TRUE(set.contains(0));
  EXPECT_TRUE(set.contains(63));
  EXPECT_FALSE(set.contains(1));
  EXPECT_EQ(set.high().len(), 0u);
  EXPECT_EQ(set.high().capacity(), 0u);

  SmallBitSet high;
  high.insert(64);
  EXPECT_TRUE(high.contains(64));
  EXPECT_FALSE(high.contains(0));
  EXPECT_FALSE(high.contains(128));
  EXPECT_FALSE(high.contains(100000));  // far beyond the words
  EXPECT_EQ(high.low(), 0u);
  EXPECT_TRUE(high.high().contains(0));
}

TEST(SmallBitSet, GrowthDoublesFromFourWords) {
  SmallBitSet set;
  set.insert(200);  // heap bit 136, word 2
  EXPECT_TRUE(set.contains(200));
  EXPECT_EQ(set.high().len(), 3u);
  EXPECT_EQ(set.high().capacity(), 4u);
  EXPECT_EQ(set.high().words()[2], uint64_t{1} << 8);

  BitSet heap;
  heap.insert(4 * 64);  // a jump past four words takes exactly what it needs
  EXPECT_EQ(heap.len(), 5u);
  EXPECT_EQ(heap.capacity(), 5u);
  heap.insert(5 * 64);
  EXPECT_EQ(heap.len(), 6u);
  EXPECT_EQ(heap.capacity(), 10u);
  heap.insert(0);  // within the words: no growth
  EXPECT_EQ(heap.len(), 6u);
  EXPECT_TRUE(heap.contains(0));
  EXPECT_TRUE(heap.contains(4 * 64));
  EXPECT_TRUE(heap.contains(5 * 64));
  EXPECT_FALSE(heap.contains(64));
}

TEST(BitSet, EmptySetsShareOneHeaderAndCopiesOwnTheirWords) {
  BitSet a, b;
  EXPECT_EQ(a.words().data(), b.words().data());

  a.insert(70);
  BitSet copy = a;
  EXPECT_NE(copy.words().data(), a.words().data());
  copy.insert(5);
  EXPECT_TRUE(copy.contains(5));
  EXPECT_FALSE(a.contains(5));
  EXPECT_TRUE(copy.contains(70));

  BitSet moved = std::move(copy);
  EXPECT_TRUE(moved.contains(70));
  EXPECT_EQ(copy.len(), 0u);  // NOLINT: moved-from is the empty set
  copy = moved;
  EXPECT_EQ(copy, moved);
  copy = copy;  // NOLINT: self-assignment keeps the words
  EXPECT_TRUE(copy.contains(70));
}

TEST(SmallBitSet, EqualityAndHash) {
  SmallBitSet a, b;
  EXPECT_EQ(a, b);
  EXPECT_EQ(hash128(a), hash128(b));
  a.insert(3);
  a.insert(130);
  b.insert(130);
  EXPECT_NE(a, b);
  b.insert(3);
  EXPECT_EQ(a, b);
  EXPECT_EQ(hash128(a), hash128(b));

  // The inline word, the spilled word count, then the spilled words.
  StableHasher expected;
  expected.write_u64(uint64_t{1} << 3);
  expected.write_usize(2);
  expected.write_u64(0);
  expected.write_u64(uint64_t{1} << 2);
  EXPECT_EQ(hash128(a), expected.finish128());

  // Bit 64 and bit 0 differ even though each set holds one bit at position 0 of some word.
  SmallBitSet low, spilled;
  low.insert(0);
  spilled.insert(64);
  EXPECT_NE(hash128(low), hash128(spilled));
}

}  // namespace bitset_test
}  // namespace runel
