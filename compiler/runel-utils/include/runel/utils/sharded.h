// Sharded: a table that the pool's threads read and write at once, cut into shards that each
// carry their own lock, so that two threads rarely meet on one. A shard is any struct with its
// lock and its part of the table; each sits on cache lines of its own, so that two shards' locks
// are not one line passing between cores. The caller picks a shard by a well-mixed 64-bit word of
// the key; its top bits choose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace runel {

template <class Shard, size_t kCount = 16>
class Sharded {
  static_assert(kCount >= 2 && (kCount & (kCount - 1)) == 0, "a power of two, picked by top bits");

 public:
  Shard& of(uint64_t mixed) { return m_slots[mixed >> kShift].shard; }
  const Shard& of(uint64_t mixed) const { return m_slots[mixed >> kShift].shard; }

  // Calls `visit` with every shard, in order.
  template <class Visit>
  void each(Visit&& visit) {
    for (Slot& slot : m_slots) visit(slot.shard);
  }
  template <class Visit>
  void each(Visit&& visit) const {
    for (const Slot& slot : m_slots) visit(slot.shard);
  }

 private:
  static constexpr int kShift = 64 - __builtin_ctzll(kCount);
  struct alignas(64) Slot {
    Shard shard;
  };
  std::array<Slot, kCount> m_slots;
};

}  // namespace runel
