// The SipHash rounds, parametrised over round counts and key so that tests can check them against
// the published SipHash-2-4 vectors; StableHasher uses 1 and 3 rounds with the zero key. The
// message step is forced inline: the hasher's word writes are inlined into large key builders,
// where the compiler would otherwise call the round.
#pragma once

#include <bit>
#include <cstdint>

namespace runel::sip {

struct State {
  uint64_t v0, v1, v2, v3;
};

constexpr State init(uint64_t k0, uint64_t k1, bool wide) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  return s;
}

[[gnu::always_inline]] inline void round(State& s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

template <int C>
[[gnu::always_inline]] inline void compress(State& s, uint64_t m) {
  s.v3 ^= m;
  for (int i = 0; i < C; i++) round(s);
  s.v0 ^= m;
}

// The 128-bit output: first word in the low half.
template <int C, int D>
inline unsigned __int128 finish128(State s, uint64_t length, uint64_t tail) {
  compress<C>(s, ((length & 0xff) << 56) | tail);
  s.v2 ^= 0xee;
  for (int i = 0; i < D; i++) round(s);
  uint64_t lo = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  for (int i = 0; i < D; i++) round(s);
  uint64_t hi = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return (static_cast<unsigned __int128>(hi) << 64) | lo;
}

}  // namespace runel::sip
