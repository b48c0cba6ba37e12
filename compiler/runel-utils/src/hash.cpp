#include "runel/utils/hash.h"

#include <cstring>

#include "runel/utils/siphash.h"

static_assert(std::endian::native == std::endian::little, "the hasher reads words in host order");

namespace runel {

namespace {
constexpr int kFinalRounds = 3;

// The first `n` bytes (fewer than 8) as a little-endian word, in at most three loads: nearly every
// write ends in such a tail, and a loop per byte cost more than the word it fills. The loads may
// overlap; the bytes they share sit at the same place in both.
uint64_t load_le(const uint8_t* p, size_t n) {
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return lo | static_cast<uint64_t>(hi) << (8 * (n - 4));
  }
  if (n == 0) return 0;
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[n / 2]) << (8 * (n / 2)) |
         static_cast<uint64_t>(p[n - 1]) << (8 * (n - 1));
}
}  // namespace

void StableHasher::write(const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_length += n;
  size_t i = 0;
  if (m_ntail != 0) {
    size_t fill = std::min<size_t>(8 - m_ntail, n);
    m_tail |= load_le(bytes, fill) << (8 * m_ntail);
    if (n < 8 - m_ntail) {
      m_ntail += n;
      return;
    }
    compress(m_tail);
    i = fill;
  }
  size_t rest = n - i;
  size_t words_end = i + (rest & ~size_t{7});
  // In locals: the bytes may alias the hasher, so member state would be stored after every word.
  sip::State s{m_v0, m_v1, m_v2, m_v3};
  for (; i < words_end; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);  // little-endian host
    sip::compress<COMPRESSION_ROUNDS>(s, word);
  }
  m_v0 = s.v0;
  m_v1 = s.v1;
  m_v2 = s.v2;
  m_v3 = s.v3;
  m_ntail = n - i;
  m_tail = load_le(bytes + i, m_ntail);
}

u128 StableHasher::finish128() const {
  return sip::finish128<COMPRESSION_ROUNDS, kFinalRounds>({m_v0, m_v1, m_v2, m_v3}, m_length, m_tail);
}

u128 sip128_finish(const StableHasher& hasher) { return hasher.finish128(); }

}  // namespace runel
