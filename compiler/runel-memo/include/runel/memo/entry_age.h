// Resource caches that keep their own lookup structure beside the memo caches (shaping plans,
// feature coverage) but are aged and freed by `memo::evict` like them: one map under one shared
// mutex, whose values carry an `EntryAge`. Hits come from any thread under the shared lock, so the
// age is atomic; eviction runs under the exclusive lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "runel/memo/cache.h"

namespace runel::memo {

// Eviction rounds since an entry's last hit.
class EntryAge {
 public:
  // Makes the entry young again. Most hits find it young already: the store is skipped then, to
  // keep the line shared between threads.
  void touch() const {
    if (m_rounds.load(std::memory_order_relaxed) != 0) m_rounds.store(0, std::memory_order_relaxed);
  }

  // Counts one eviction round; whether the entry is now older than `max_age`.
  bool outlived(size_t max_age) const { return m_rounds.fetch_add(1, std::memory_order_relaxed) + 1 > max_age; }

 private:
  mutable std::atomic<uint32_t> m_rounds{0};
};

// The registry's side of such a cache: its size and its eviction. `Map`'s values have an `age`;
// the lookups are the subclass's, under `m_mutex`.
template <class Map>
class AgedCache : public CacheBase {
 public:
  using CacheBase::CacheBase;

  size_t size() const override {
    std::shared_lock lock(m_mutex);
    return m_entries.size();
  }

  void evict(size_t max_age) override {
    std::unique_lock lock(m_mutex);
    std::erase_if(m_entries, [max_age](const auto& entry) { return entry.second.age.outlived(max_age); });
    // An emptied map gives back its buckets too.
    if (m_entries.empty()) Map().swap(m_entries);
  }

 protected:
  mutable std::shared_mutex m_mutex;
  Map m_entries;
};

}  // namespace runel::memo
