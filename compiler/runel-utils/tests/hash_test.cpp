#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runel/utils/hash.h"
#include "runel/utils/hash_lock.h"
#include "runel/utils/siphash.h"

namespace runel {
namespace hash_test {

// SipHash-2-4 over a whole message with the reference key 00..0f, built from the same rounds the
// hasher uses, so the published vectors check the round function and the finalisation.
// Compresses the message's whole words with `C` rounds each and gives the bytes left over.
template <int C>
uint64_t compress_words(sip::State& s, const std::vector<uint8_t>& msg) {
  size_t i = 0;
  for (; i + 8 <= msg.size(); i += 8) {
    uint64_t m;
    std::memcpy(&m, msg.data() + i, 8);
    sip::compress<C>(s, m);
  }
  uint64_t tail = 0;
  for (size_t k = 0; i + k < msg.size(); k++) tail |= uint64_t{msg[i + k]} << (8 * k);
  return tail;
}

u128 reference_sip24(const std::vector<uint8_t>& msg, bool wide) {
  uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  sip::State s = sip::init(k0, k1, wide);
  uint64_t tail = compress_words<2>(s, msg);
  if (wide) return sip::finish128<2, 4>(s, msg.size(), tail);
  sip::compress<2>(s, (uint64_t{msg.size() & 0xff} << 56) | tail);
  s.v2 ^= 0xff;
  for (int r = 0; r < 4; r++) sip::round(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; i++) out[i] = static_cast<uint8_t>(i);
  return out;
}

TEST(StableHasher, RoundsMatchPublishedSipHashVectors) {
  EXPECT_EQ(static_cast<uint64_t>(reference_sip24({}, false)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(static_cast<uint64_t>(reference_sip24(counting(15), false)), 0xa129ca6149be45e5ULL);
  u128 wide = reference_sip24({}, true);
  EXPECT_EQ(static_cast<uint64_t>(wide), 0xe6a825ba047f81a3ULL);
  EXPECT_EQ(static_cast<uint64_t>(wide >> 64), 0x930255c71472f66dULL);
}

u128 hash_in_pieces(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts) {
  StableHasher h;
  size_t at = 0;
  for (size_t cut : cuts) {
    h.write(bytes.data() + at, cut - at);
    at = cut;
  }
  h.write(bytes.data() + at, bytes.size() - at);
  return h.finish128();
}

TEST(StableHasher, SplittingTheStreamDoesNotMatter) {
  std::vector<uint8_t> bytes = counting(300);  // more than 255: only the low byte of the count is final
  u128 whole = hash_in_pieces(bytes, {});
  struct Case {
    std::vector<size_t> cuts;
  } cases[] = {{{2}}, {{1, 2, 3}}, {{7}}, {{8}}, {{9, 17, 100}}, {{0, 255, 256, 299}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cuts));
    EXPECT_EQ(hash_in_pieces(bytes, c.cuts), whole);
  }

  StableHasher three;
  three.write(bytes.data(), 3);
  StableHasher two_then_one;
  two_then_one.write(bytes.data(), 2);
  two_then_one.write(bytes.data() + 2, 1);
  EXPECT_EQ(three.finish128(), two_then_one.finish128());
}

// The hasher's parameters over a whole message, word by word, as a reference for the tails.
u128 reference_stable(const std::vector<uint8_t>& msg) {
  sip::State s = sip::init(0, 0, true);
  uint64_t tail = compress_words<1>(s, msg);
  return sip::finish128<1, 3>(s, msg.size(), tail);
}

// Every length of tail and of partial head word, written whole and in two pieces at each cut:
// bytes in the wrong place or order would pass the splitting test above but not this one.
TEST(StableHasher, MatchesTheReferenceAtEveryCut) {
  for (size_t n = 0; n <= 24; n++) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>(0xA0 + 7 * i);
    const u128 expected = reference_stable(bytes);
    for (size_t cut = 0; cut <= n; cut++) {
      SCOPED_TRACE(testing::Message() << "length " << n << ", cut " << cut);
      EXPECT_EQ(hash_in_pieces(bytes, {cut}), expected);
    }
  }
}

TEST(StableHasher, WordWritesEqualByteWrites) {
  for (size_t lead = 0; lead < 8; lead++) {
    SCOPED_TRACE(lead);
    std::vector<uint8_t> prefix = counting(lead);
    uint64_t word = 0x1122334455667788ULL;
    StableHasher a, b;
    a.write(prefix.data(), prefix.size());
    a.write_usize(word);
    b.write(prefix.data(), prefix.size());
    uint8_t le[8];
    std::memcpy(le, &word, 8);
    b.write(le, 8);
    EXPECT_EQ(a.finish128(), b.finish128());
  }
}

// The fixed-width writes merge into the tail word themselves: at every tail length they must
// give the stream of their little-endian bytes.
TEST(StableHasher, FixedWidthWritesEqualByteWrites) {
  const uint64_t word = 0x8877665544332211ULL;
  for (size_t width : {1, 2, 4}) {
    for (size_t lead = 0; lead < 8; lead++) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", lead " << lead);
      std::vector<uint8_t> prefix = counting(lead);
      StableHasher a, b;
      a.write(prefix.data(), prefix.size());
      b.write(prefix.data(), prefix.size());
      // Three writes in a row, so that one of them crosses a word boundary from any start.
      for (int repeat = 0; repeat < 3; repeat++) {
        if (width == 1) a.write_u8(static_cast<uint8_t>(word));
        if (width == 2) a.write_u16(static_cast<uint16_t>(word));
        if (width == 4) a.write_u32(static_cast<uint32_t>(word));
        uint8_t le[8];
        std::memcpy(le, &word, 8);
        b.write(le, width);
      }
      a.write_usize(word);
      b.write(&word, 8);
      EXPECT_EQ(a.finish128(), b.finish128());
    }
  }
}

TEST(StableHasher, FinishIsTheHighHalf) {
  StableHasher h;
  h.write_str("hello");
  EXPECT_EQ(h.finish(), static_cast<uint64_t>(h.finish128() >> 64));
  // finish does not consume the state
  EXPECT_EQ(h.finish128(), h.finish128());
}

TEST(StableHasher, CanonicalStreamsKeepValuesApart) {
  std::optional<std::string_view> empty_text = std::string_view();
  std::optional<std::string_view> absent;
  EXPECT_NE(hash128(empty_text), hash128(absent));

  enum class Two { A, B };
  EXPECT_NE(hash128(Two::A), hash128(Two::B));

  // Texts end with 0xFF, so moving a byte between neighbours changes the hash.
  EXPECT_NE(hash128(std::vector<std::string_view>{"ab", "c"}), hash128(std::vector<std::string_view>{"a", "bc"}));
  EXPECT_EQ(hash128(SharedString("same")), hash128(std::string_view("same")));
}

TEST(StableHasher, DynamicInterfaceForwards) {
  StableHasher direct, through;
  direct.write_u32(7);
  direct.write_str("x");
  DynStableHasher dyn(through);
  DynHasher& erased = dyn;
  erased.write_u32(7);
  erased.write_str("x");
  EXPECT_EQ(direct.finish(), erased.finish());
}

TEST(HashLock, FillsOnceAndResets) {
  HashLock lock;
  EXPECT_EQ(lock.load(), 0u);
  int calls = 0;
  auto compute = [&] {
    calls++;
    return u128{42};
  };
  EXPECT_EQ(lock.get_or_insert_with(compute), 42u);
  EXPECT_EQ(lock.get_or_insert_with(compute), 42u);
  EXPECT_EQ(calls, 1);

  HashLock copy = lock;
  EXPECT_EQ(copy.load(), 42u);
  lock.reset();
  EXPECT_EQ(lock.load(), 0u);

  // A true hash of 0 cannot be told from an empty cell: it is computed every time.
  HashLock zero;
  int zero_calls = 0;
  for (int i = 0; i < 3; i++) EXPECT_EQ(zero.get_or_insert_with([&] { zero_calls++; return u128{0}; }), 0u);
  EXPECT_EQ(zero_calls, 3);
}

TEST(HashLock, RacingThreadsReadTheSameValue) {
  u128 value = (u128{0xdeadbeefcafef00dULL} << 64) | 0x0123456789abcdefULL;
  for (int round = 0; round < 50; round++) {
    HashLock lock;
    std::vector<u128> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); t++) {
      threads.emplace_back([&, t] { seen[t] = lock.get_or_insert_with([&] { return value; }); });
    }
    for (auto& t : threads) t.join();
    for (u128 s : seen) ASSERT_EQ(s, value);
    ASSERT_EQ(lock.load(), value);
  }
}

TEST(HashCached, MutationEmptiesTheCell) {
  HashCached<std::vector<int32_t>> cached(std::vector<int32_t>{1, 2, 3});
  u128 before = cached.hash128();
  EXPECT_EQ(before, hash128(std::vector<int32_t>{1, 2, 3}));

  HashCached<std::vector<int32_t>> clone = cached;
  EXPECT_EQ(clone.hash128(), before);

  cached.get_mut().push_back(4);
  EXPECT_EQ(cached.hash128(), hash128(std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(clone.hash128(), before);

  // Nested in a stream, a cached value contributes its 16 bytes.
  StableHasher h;
  stable_hash(h, cached);
  StableHasher expected;
  expected.write_u128(cached.hash128());
  EXPECT_EQ(h.finish128(), expected.finish128());
}

}  // namespace hash_test
}  // namespace runel
