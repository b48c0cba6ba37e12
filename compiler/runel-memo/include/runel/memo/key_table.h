// KeyTable: one shard of a memo cache's keys, each with its entries (a slot), under the shard's
// lock, with an open-addressing index over them. The cache takes the lock; the table only keeps
// the keys and drops entries by age.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "runel/memo/eviction.h"
#include "runel/utils/hash.h"

namespace runel::memo::detail {

// A key and its entries; the key in two words, so that the pair is not padded to 16 bytes.
template <class Slot>
struct Keyed {
  uint64_t key_low;
  uint64_t key_high;
  Slot slot;

  u128 key() const { return (static_cast<u128>(key_high) << 64) | key_low; }
};

// One shard of the keys: its lock, its keys with their entries, and their index. A lookup locks
// only its key's shard, so the pool's threads asking one cache for different keys at once
// rarely meet on a lock.
//
// The index is open addressing with linear probing, at most half full. A place holds 0 when
// free, else the key's position in `keyed` plus one in its low half and the key's top bits in
// its high half, so that a probe rarely reads a key it does not want. The home place mixes the
// key's halves, so that keys that are not hashes (small numbers in tests) still spread.
template <class Slot>
struct KeyTable {
  using Entry = typename Slot::Entry;
  using Keyed = detail::Keyed<Slot>;

  static constexpr size_t MIN_INDEX = 16;
  static constexpr uint64_t POSITION_BITS = 0xFFFFFFFFULL;

  mutable std::shared_mutex mutex;
  // In insertion order until an eviction moves the last keys into the places of dropped ones.
  std::vector<Keyed> keyed;
  std::vector<uint64_t> index;
  int shift = 64;
  // No entry was used before this round (a lower bound: hits only raise it, and additions come
  // no earlier than the last walk, which stored the round before it took this shard's lock).
  uint32_t oldest = 0;

  static uint64_t tag(u128 key) { return static_cast<uint64_t>(key >> 64) & ~POSITION_BITS; }
  size_t home(u128 key) const {
    const uint64_t folded = static_cast<uint64_t>(key) ^ static_cast<uint64_t>(key >> 64);
    return static_cast<size_t>((folded * 0x9E3779B97F4A7C15ULL) >> shift);
  }

  // The key's position in `keyed` plus one, or 0 when it has no entries.
  size_t position(u128 key) const {
    if (index.empty()) return 0;
    const size_t mask = index.size() - 1;
    const uint64_t key_tag = tag(key);
    for (size_t i = home(key);; i = (i + 1) & mask) {
      const uint64_t place = index[i];
      if (place == 0) return 0;
      if ((place & ~POSITION_BITS) != key_tag) continue;
      const size_t at = place & POSITION_BITS;
      if (keyed[at - 1].key() == key) return at;
    }
  }

  Slot& find_or_add(u128 key) {
    if (size_t at = position(key)) return keyed[at - 1].slot;
    if (2 * (keyed.size() + 1) > index.size()) reindex(index.empty() ? MIN_INDEX : 2 * index.size());
    keyed.push_back(Keyed{static_cast<uint64_t>(key), static_cast<uint64_t>(key >> 64), Slot()});
    place(key, keyed.size());
    return keyed.back().slot;
  }

  // Drops the entries older than `max_age` at `round`, as the cache's `evict` describes.
  void evict(uint32_t round, size_t max_age, Dropped* dropped) {
    if (keyed.empty() || round - oldest <= max_age) return;
    uint32_t least = round;
    for (size_t k = 0; k < keyed.size();) {
      keyed[k].slot.keep_if(dropped, [&](const Entry& entry) {
        const uint32_t used = entry.used.load(std::memory_order_relaxed);
        if (round - used > max_age) return false;
        if (round - used > round - least) least = used;
        return true;
      });
      if (keyed[k].slot.size() > 0) {
        k++;
        continue;
      }
      erase_at(k);
    }
    oldest = least;
    if (keyed.empty()) {
      // An emptied shard gives its memory back.
      std::vector<Keyed>().swap(keyed);
      std::vector<uint64_t>().swap(index);
      return;
    }
    // A shrunken shard gives back most of its index.
    if (index.size() > MIN_INDEX && 8 * keyed.size() < index.size()) {
      size_t capacity = MIN_INDEX;
      while (capacity < 2 * keyed.size()) capacity *= 2;
      reindex(capacity);
    }
  }

  // Removes the key at position `k`, which has no entries left: the last key takes its place.
  void erase_at(size_t k) {
    Keyed& at = keyed[k];
    unplace(at.key(), k + 1);
    const size_t last = keyed.size() - 1;
    if (k != last) {
      at = std::move(keyed[last]);
      replace(at.key(), last + 1, k + 1);
    }
    keyed.pop_back();
  }

  // Puts a position (plus one) at the first free place of the key's probe sequence.
  void place(u128 key, size_t at) {
    const size_t mask = index.size() - 1;
    size_t i = home(key);
    while (index[i] != 0) i = (i + 1) & mask;
    index[i] = tag(key) | at;
  }

  // The place holding position `at` in the key's probe sequence.
  size_t place_of(u128 key, size_t at) const {
    const size_t mask = index.size() - 1;
    size_t i = home(key);
    while ((index[i] & POSITION_BITS) != at) i = (i + 1) & mask;
    return i;
  }

  void replace(u128 key, size_t from, size_t to) { index[place_of(key, from)] = tag(key) | to; }

  // Frees the key's place, moving back the later places of its cluster that may sit there, so
  // that every probe sequence stays unbroken.
  void unplace(u128 key, size_t at) {
    const size_t mask = index.size() - 1;
    size_t hole = place_of(key, at);
    for (size_t i = (hole + 1) & mask; index[i] != 0; i = (i + 1) & mask) {
      const size_t wanted = home(keyed[(index[i] & POSITION_BITS) - 1].key());
      if (((i - wanted) & mask) < ((i - hole) & mask)) continue;
      index[hole] = index[i];
      hole = i;
    }
    index[hole] = 0;
  }

  // `capacity` is a power of two.
  void reindex(size_t capacity) {
    index.assign(capacity, 0);
    shift = 64 - std::countr_zero(capacity);
    for (size_t i = 0; i < keyed.size(); i++) place(keyed[i].key(), i + 1);
  }
};

}  // namespace runel::memo::detail
