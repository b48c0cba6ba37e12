// HashLock and HashCached: a value's 128-bit hash, computed once and cached beside it.
//
// A HashLock is one 16-byte cell: 0 means "not computed yet", anything else is the cached
// `hash128` of its owner. The cell is read and written with lock-free 128-bit atomic moves, so any
// number of threads may fill it at once; as the owner is immutable while shared, racing threads
// store the same value. `reset` needs exclusive access. A value whose true hash is 0 is simply
// recomputed on every request.
//
// HashCached<T> pairs a value with such a cell: reading is free, hashing it writes the 16-byte
// cached hash instead of the value's whole stream, and mutable access empties the cell first.
#pragma once

#include <utility>

#include "runel/utils/hash.h"

namespace runel {

namespace detail {
#if defined(__x86_64__)
// Whether aligned 16-byte vector moves are single atomic accesses (processors with AVX): set before
// main. Until then it is false, and loads take the compare-exchange, which is right everywhere.
extern bool g_vector_moves_atomic;
#endif
u128 atomic_load_u128_slow(const u128* cell);
void atomic_store_u128(u128* cell, u128 value);

// Inline: cached hashes are read on every key built from them, and a call costs more than the move.
inline u128 atomic_load_u128(const u128* cell) {
#if defined(__x86_64__)
  if (g_vector_moves_atomic) [[likely]] {
    uint64_t lo, hi;
    asm volatile(
        "vmovdqa %2, %%xmm0\n\t"
        "vmovq %%xmm0, %0\n\t"
        "vpextrq $1, %%xmm0, %1"
        : "=r"(lo), "=r"(hi)
        : "m"(*cell)
        : "xmm0", "memory");
    return (static_cast<u128>(hi) << 64) | lo;
  }
#endif
  return atomic_load_u128_slow(cell);
}
}  // namespace detail

class HashLock {
 public:
  HashLock() = default;
  HashLock(const HashLock& other) : m_cell(other.load()) {}
  HashLock& operator=(const HashLock& other) {
    detail::atomic_store_u128(&m_cell, other.load());
    return *this;
  }

  u128 load() const { return detail::atomic_load_u128(&m_cell); }

  template <class F>
  u128 get_or_insert_with(F&& compute) const {
    u128 cached = load();
    if (cached != 0) return cached;
    u128 fresh = compute();
    detail::atomic_store_u128(&m_cell, fresh);
    return fresh;
  }

  void reset() { m_cell = 0; }

 private:
  alignas(16) mutable u128 m_cell = 0;
};

static_assert(sizeof(HashLock) == 16 && alignof(HashLock) == 16);

template <class T>
class HashCached {
 public:
  HashCached() = default;
  explicit HashCached(T value) : m_value(std::move(value)) {}

  const T& get() const { return m_value; }
  const T& operator*() const { return m_value; }
  const T* operator->() const { return &m_value; }
  T& get_mut() {
    m_lock.reset();
    return m_value;
  }
  T into_inner() && { return std::move(m_value); }

  u128 hash128() const {
    return m_lock.get_or_insert_with([&] { return ::runel::hash128(m_value); });
  }
  void hash(StableHasher& h) const { h.write_u128(hash128()); }

  friend bool operator==(const HashCached& a, const HashCached& b) { return a.m_value == b.m_value; }

 private:
  HashLock m_lock;
  T m_value;
};

}  // namespace runel
