#include "runel/utils/hash.h"

#include <cstring>

#include "runel/utils/siphash.h"

static_assert(std::endian::native == std::endian::little, "the hasher reads words in host order");

namespace runel {

namespace {
constexpr int kFinalRounds = 3;

uint64_t load_le(const uint8_t* p, size_t n) {
  uint64_t out = 0;
  for (size_t i = 0; i < n; i++) out |= static_cast<uint64_t>(p[i]) << (8 * i);
  return out;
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
  // The state stays in locals over the words: the bytes may alias the hasher as far as the
  // compiler knows, which would store and load the state around every word.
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
