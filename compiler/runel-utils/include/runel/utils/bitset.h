// BitSet and SmallBitSet: sets of small non-negative integers.
//
// A BitSet is one pointer to a heap block holding its length and capacity followed by the 64-bit
// words; every empty set points at one shared, immutable empty header and allocates nothing. A copy
// duplicates the words into a block of its own (nothing is shared, so no reference counts). The
// word list only grows: its last word is never zero, so equal word lists mean equal sets.
//
// A SmallBitSet keeps bits 0-63 in an inline word and spills higher bits into a BitSet (bit i at
// i - 64 there), so the common case of a few low flags never allocates.
//
// Both are plain values: one thread changes a set at a time; sharing an unchanging set is fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace runel {

class StableHasher;

class BitSet {
 public:
  BitSet() noexcept : m_header(&s_empty) {}
  BitSet(const BitSet& other);
  BitSet(BitSet&& other) noexcept;
  BitSet& operator=(const BitSet& other);
  BitSet& operator=(BitSet&& other) noexcept;
  ~BitSet();

  static BitSet new_() { return BitSet(); }

  // Grows the word list with zero words until word i / 64 exists, then sets bit i % 64 of it.
  void insert(size_t i);
  bool contains(size_t i) const;

  size_t len() const;
  size_t capacity() const;
  std::span<const uint64_t> words() const;

  // The word count, then each word.
  void hash(StableHasher& h) const;

  friend bool operator==(const BitSet& a, const BitSet& b);

 private:
  struct Header {
    size_t len;
    size_t cap;
  };
  static Header s_empty;
  uint64_t* data() const;
  void grow_to(size_t words);

  Header* m_header;
};

class SmallBitSet {
 public:
  SmallBitSet() = default;
  static SmallBitSet new_() { return SmallBitSet(); }

  void insert(size_t i);
  bool contains(size_t i) const;

  uint64_t low() const { return m_low; }
  const BitSet& high() const { return m_high; }

  // The inline word, then the spilled set.
  void hash(StableHasher& h) const;

  friend bool operator==(const SmallBitSet& a, const SmallBitSet& b) = default;

 private:
  uint64_t m_low = 0;
  BitSet m_high;
};

}  // namespace runel
