// Resource caches that keep their own lookup structure beside the memo caches (shaping plans,
// feature coverage) but are aged and freed by `memo::evict` like them: one map under one shared
// mutex, whose values carry an `EntryAge`. Hits come from any thread under the shared lock, so the
// age is atomic; eviction runs under the exclusive lock. Ages count `memo::evict` rounds, so only
// that call ages these entries; a cache's own `evict(0)` still empties it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "runel/memo/cache.h"

namespace runel::memo {

namespace detail {
// The rounds of `memo::evict` so far.
inline std::atomic<uint32_t> g_eviction_round{0};
}  // namespace detail

// The eviction round of an entry's last use; its age is the rounds since.
class EntryAge {
 public:
  EntryAge() : m_used(detail::g_eviction_round.load(std::memory_order_relaxed)) {}

  // Makes the entry young again. Most hits find it used this round already: the store is skipped
  // then, to keep the line shared between threads.
  void touch() const {
    const uint32_t round = detail::g_eviction_round.load(std::memory_order_relaxed);
    if (m_used.load(std::memory_order_relaxed) != round) m_used.store(round, std::memory_order_relaxed);
  }

  // Rounds since the last use, at `round`.
  uint32_t age(uint32_t round) const { return round - m_used.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<uint32_t> m_used;
};

// One eviction round over a map whose values have an `age`, for a caller holding its lock:
// `max_age` 0 empties it, otherwise entries older than that go. It walks the map only when some
// entry may have grown too old since the last walk: `oldest` is the round before which no entry
// was used (a lower bound: hits only raise it, and additions come no earlier than the last walk).
template <class Map>
void evict_aged(Map& entries, uint32_t& oldest, size_t max_age, Dropped* dropped) {
  if (max_age == 0) {
    if (dropped && !entries.empty()) dropped->push_back(std::make_shared<const Map>(std::move(entries)));
    Map().swap(entries);
    return;
  }
  const uint32_t round = detail::g_eviction_round.load(std::memory_order_relaxed);
  if (entries.empty() || round - oldest <= max_age) return;
  uint32_t oldest_age = 0;
  auto nodes = dropped ? std::make_shared<std::vector<typename Map::node_type>>() : nullptr;
  for (auto it = entries.begin(); it != entries.end();) {
    const uint32_t age = it->second.age.age(round);
    if (age > max_age) {
      if (nodes) {
        nodes->push_back(entries.extract(it++));
      } else {
        it = entries.erase(it);
      }
      continue;
    }
    if (age > oldest_age) oldest_age = age;
    ++it;
  }
  if (nodes && !nodes->empty()) dropped->push_back(std::move(nodes));
  oldest = round - oldest_age;
  // An emptied map gives back its buckets too.
  if (entries.empty()) Map().swap(entries);
}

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

  void evict(size_t max_age) override { evict_impl(max_age, nullptr); }
  void evict_into(size_t max_age, Dropped& dropped) override { evict_impl(max_age, &dropped); }

 protected:
  mutable std::shared_mutex m_mutex;
  Map m_entries;

 private:
  void evict_impl(size_t max_age, Dropped* dropped) {
    std::unique_lock lock(m_mutex);
    evict_aged(m_entries, m_oldest, max_age, dropped);
  }

  // No entry was used before this round (a lower bound: hits only raise it, and additions come
  // no earlier than the last walk).
  uint32_t m_oldest = 0;
};

}  // namespace runel::memo
