/*
 * Keeps bits in 64-bit words that sit straight after a heap header holding the length and capacity
 * in words. Sets without storage share one static header, so the destructor and growth compare
 * against it before freeing. Inserting grows the word array on demand, while lookups past its end
 * simply answer false. The small variant keeps bits 0 to 63 inline and passes the rest, shifted
 * down by 64, to a full set.
 */
#include "runel/utils/bitset.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "runel/utils/hash.h"

namespace runel {

// Never written: growing from it always allocates, and it is never freed.
constinit BitSet::Header BitSet::s_empty = {0, 0};

uint64_t* BitSet::data() const { return reinterpret_cast<uint64_t*>(m_header + 1); }

BitSet::BitSet(const BitSet& other) : m_header(&s_empty) {
  size_t len = other.m_header->len;
  if (len == 0) return;
  void* raw = ::operator new(sizeof(Header) + len * sizeof(uint64_t));
  m_header = new (raw) Header{len, len};
  std::memcpy(data(), other.data(), len * sizeof(uint64_t));
}

BitSet::BitSet(BitSet&& other) noexcept : m_header(std::exchange(other.m_header, &s_empty)) {}

// Copies into a temporary and then swaps, so a failed allocation leaves this set as it was.
BitSet& BitSet::operator=(const BitSet& other) {
  if (this != &other) *this = BitSet(other);
  return *this;
}

BitSet& BitSet::operator=(BitSet&& other) noexcept {
  if (this != &other) std::swap(m_header, other.m_header);
  return *this;
}

BitSet::~BitSet() {
  if (m_header != &s_empty) ::operator delete(m_header);
}

// Needs `words` to be at least the current length, or the subtractions below wrap. New words are
// zeroed even within capacity. Growing an empty set to 1 word allocates 4; to 5 words, it
// allocates 5.
void BitSet::grow_to(size_t words) {
  Header* old = m_header;
  if (words <= old->cap) {
    std::memset(data() + old->len, 0, (words - old->len) * sizeof(uint64_t));
    old->len = words;
    return;
  }
  size_t cap = std::max({words, old->cap * 2, size_t{4}});
  void* raw = ::operator new(sizeof(Header) + cap * sizeof(uint64_t));
  auto* fresh = new (raw) Header{words, cap};
  auto* fresh_words = reinterpret_cast<uint64_t*>(fresh + 1);
  std::memcpy(fresh_words, data(), old->len * sizeof(uint64_t));
  std::memset(fresh_words + old->len, 0, (words - old->len) * sizeof(uint64_t));
  if (old != &s_empty) ::operator delete(old);
  m_header = fresh;
}

void BitSet::insert(size_t i) {
  size_t word = i / 64;
  if (word >= m_header->len) grow_to(word + 1);
  data()[word] |= uint64_t{1} << (i % 64);
}

bool BitSet::contains(size_t i) const {
  size_t word = i / 64;
  return word < m_header->len && (data()[word] >> (i % 64)) & 1;
}

size_t BitSet::len() const { return m_header->len; }
size_t BitSet::capacity() const { return m_header->cap; }
std::span<const uint64_t> BitSet::words() const { return {data(), m_header->len}; }

void BitSet::hash(StableHasher& h) const {
  h.write_length_prefix(m_header->len);
  for (uint64_t w : words()) h.write_u64(w);
}

// Lengths count too: a trailing zero word makes two sets unequal, matching the length prefix in
// the hash.
bool operator==(const BitSet& a, const BitSet& b) {
  auto wa = a.words(), wb = b.words();
  return std::equal(wa.begin(), wa.end(), wb.begin(), wb.end());
}

void SmallBitSet::insert(size_t i) {
  if (i < 64) {
    m_low |= uint64_t{1} << i;
    return;
  }
  // Bit 130 becomes bit 66 of the high set: word 1, bit 2.
  m_high.insert(i - 64);
}

bool SmallBitSet::contains(size_t i) const {
  if (i < 64) return (m_low >> i) & 1;
  return m_high.contains(i - 64);
}

void SmallBitSet::hash(StableHasher& h) const {
  h.write_u64(m_low);
  m_high.hash(h);
}

}  // namespace runel
