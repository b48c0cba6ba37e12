// CacheBase: what every process-wide cache shares, whatever it keeps: its name, the hit and miss
// counters, and its place in the registry that `memo::evict` walks. Caches are meant to be statics
// that live for the whole process; the registry's walks and a cache's own methods may run on any
// thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runel/memo/eviction.h"

namespace runel::memo {

class CacheBase;
// Calls `visit` with every live cache, in registration order, under the registry's lock: for
// reading counters and sizes (the visitor must not create or destroy caches).
void for_each_cache(void (*visit)(const CacheBase&, void*), void* context);

class CacheBase {
 public:
  explicit CacheBase(std::string_view name);
  virtual ~CacheBase();
  CacheBase(const CacheBase&) = delete;
  CacheBase& operator=(const CacheBase&) = delete;

  std::string_view name() const { return m_name; }
  uint64_t hits() const;
  uint64_t misses() const;
  // The entries held, over all keys.
  virtual size_t size() const = 0;
  virtual void evict(size_t max_age) = 0;
  // Caches holding little may destroy at once, as `evict` does.
  virtual void evict_into(size_t max_age, Dropped& /*dropped*/) { evict(max_age); }
  // The entries unused this round, as `memo::drop_unused_into` describes; caches holding little
  // keep theirs until the round ends.
  virtual void drop_unused_into(Dropped& /*dropped*/) {}
  // Every entry whose run asked its `track`-th tracked input anything, as
  // `memo::drop_asking_named_into` describes; caches without that track keep theirs.
  virtual void drop_asking_into(size_t /*track*/, Dropped& /*dropped*/) {}
  // `memo::start_round` and `memo::walk_round_into`. Caches aged by the process-wide round, which
  // `start_round` counts, have nothing of their own to start and walk as `evict_into` does.
  virtual void start_round() {}
  virtual void walk_round_into(size_t max_age, Dropped& dropped) { evict_into(max_age, dropped); }

 protected:
  void count_hit() { m_counts[counter_slot()].hits.fetch_add(1, std::memory_order_relaxed); }
  void count_miss() { m_counts[counter_slot()].misses.fetch_add(1, std::memory_order_relaxed); }

 private:
  // Counted apart by thread, each on a line of its own, and summed when read: a count shared by
  // the pool's threads would be one line passing between cores at every hit.
  struct alignas(64) Counts {
    std::atomic<uint64_t> hits{0};
    std::atomic<uint64_t> misses{0};
  };
  static constexpr size_t kCountSlots = 16;
  // The calling thread's slot, fixed for its life.
  static size_t counter_slot();

  std::string_view m_name;
  std::array<Counts, kCountSlots> m_counts;
};

// Counts without entries, listed with the caches' for the counters the benchmarks print: how
// often a step took a shortcut (hits) and how often it did the work (misses). Meant to be a static
// that lives for the whole process, like a cache.
class Tally final : public CacheBase {
 public:
  explicit Tally(std::string_view name) : CacheBase(name) {}
  size_t size() const override { return 0; }
  void evict(size_t /*max_age*/) override {}
  void hit() { count_hit(); }
  void miss() { count_miss(); }
};

}  // namespace runel::memo
