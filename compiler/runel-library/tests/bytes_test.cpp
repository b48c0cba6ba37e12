// Bytes values: equality by content, concatenation that reuses or copies buffers, and their texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/value.h"

namespace runel {
namespace bytes_test {

// Checks that a bytes value behaves as plain content while buffers are shared behind it. The tests
// copy, append to and unpack values, then look at both the text and the buffer's identity (ptr_eq,
// payload address, data pointer) to tell reuse from copying. text() copies the bytes out, so a
// later append cannot change a string already taken.
std::string text(const Bytes& b) { return std::string(b.as_chars()); }

TEST(Bytes, EqualByContentWhateverTheHistory) {
  Bytes read = Bytes::from_string("hello");
  Bytes joined = Bytes::from_string("he") + Bytes::from_string("llo");
  // Guards the comparisons below: if both values shared one buffer, equality could pass on
  // identity alone.
  EXPECT_FALSE(read.ptr_eq(joined));
  EXPECT_EQ(read, joined);
  EXPECT_EQ(read.hash128(), joined.hash128());
  EXPECT_NE(read, Bytes::from_string("hellO"));
  EXPECT_NE(Bytes(), Bytes(std::vector<uint8_t>{0}));
  EXPECT_EQ(Value(read), Value(joined));
}

TEST(Bytes, AppendingEmptyKeepsTheBuffers) {
  Bytes lhs = Bytes::from_string("abc");
  const Bytes before = lhs;
  lhs += Bytes();
  EXPECT_TRUE(lhs.ptr_eq(before));

  Bytes empty;
  const Bytes rhs = Bytes::from_string("xyz");
  // With nothing on the left, the result takes over the right side's buffer instead of copying it.
  empty += rhs;
  EXPECT_TRUE(empty.ptr_eq(rhs));
}

TEST(Bytes, AppendingToASharedValueLeavesTheOtherHolderAlone) {
  Bytes lhs = Bytes::from_string("abc");
  const Bytes other = lhs;
  lhs += Bytes::from_string("def");
  EXPECT_EQ(text(lhs), "abcdef");
  EXPECT_EQ(text(other), "abc");
  EXPECT_FALSE(lhs.ptr_eq(other));

  Bytes self = Bytes::from_string("ab");
  // The source is also the value being extended, so growing it must not lose the bytes still to be
  // read.
  self += self;
  EXPECT_EQ(text(self), "abab");
}

TEST(Bytes, SoleOwnerAppendsInPlaceAndForgetsItsHash) {
  Bytes lhs = Bytes::from_string("abc");
  // Hash and lines are both requested before the append, so anything remembered from "abc" would
  // show up as stale in the checks after it.
  const u128 old_hash = lhs.hash128();
  ASSERT_TRUE(lhs.lines().is_ok());
  const BytesPayload* block = &lhs.payload();
  lhs += Bytes::from_string("d\nef");
  EXPECT_EQ(&lhs.payload(), block);
  EXPECT_EQ(text(lhs), "abcd\nef");
  EXPECT_NE(lhs.hash128(), old_hash);
  EXPECT_EQ(lhs, Bytes::from_string("abcd\nef"));
  EXPECT_EQ(lhs.lines().value().text(), "abcd\nef");
}

TEST(Bytes, Texts) {
  const Bytes three = Bytes::from_string("abc");
  EXPECT_EQ(three.debug(), "Bytes(3)");
  EXPECT_EQ(three.repr(), "bytes(3)");
  EXPECT_EQ(Bytes().repr(), "bytes(0)");
  EXPECT_EQ(three.payload().type_id(), Bytes::vec_type_id());
  EXPECT_FALSE(three.payload().as_text().has_value());
}

TEST(Bytes, DecodesTextOrNamesTheFirstBadByte) {
  EXPECT_EQ(Bytes::from_string("h\xC3\xA9").to_str().value(), "h\xC3\xA9");
  EXPECT_EQ(Bytes::from_string("ab").as_str().value(), "ab");
  auto bad = Bytes::from_vec({'o', 'k', 0xFF, 'x', 0xC3}).to_str();
  ASSERT_TRUE(bad.is_err());
  // The error gives index 2, where 0xFF follows 'o' and 'k', and a bad sequence of one byte; the
  // later 0xC3 is not reported. A sequence cut off by the end, as below, has no length.
  EXPECT_EQ(bad.error(), (Utf8Error{2, uint8_t{1}}));
  auto cut = Bytes::from_string("ab\xE2\x82").as_str();
  ASSERT_TRUE(cut.is_err());
  EXPECT_EQ(cut.error(), (Utf8Error{2, std::nullopt}));
}

TEST(Bytes, IntoVecMovesOnlyWhatNobodyShares) {
  Bytes alone = Bytes::from_vec({1, 2, 3});
  const uint8_t* data = alone.as_slice().data();
  std::vector<uint8_t> taken = std::move(alone).into_vec();
  EXPECT_EQ(taken, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(taken.data(), data);

  Bytes shared = Bytes::from_vec({4, 5});
  Bytes other = shared;
  // The other holder still needs the buffer, so even a moved handle has to copy here.
  std::vector<uint8_t> copied = std::move(shared).into_vec();
  EXPECT_EQ(copied, (std::vector<uint8_t>{4, 5}));
  EXPECT_NE(copied.data(), other.as_slice().data());
  EXPECT_EQ(other.size(), 2u);
}

}  // namespace bytes_test
}  // namespace runel
