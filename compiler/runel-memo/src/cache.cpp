/*
 * Keeps one process-wide list of the live caches and runs evictions, drops and visits over it. A
 * cache enters the list in its base constructor and leaves it in its destructor; one mutex guards
 * both and is held through every walk. So whatever a walk calls must not create or destroy a
 * cache, nor call back into these walks, or it would lock the same mutex twice. Full evictions
 * raise the shared round before asking the caches to drop, while the named and unused drops leave
 * the round alone.
 */
#include "runel/memo/cache_base.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "runel/memo/enabled.h"
#include "runel/memo/entry_age.h"
#include "runel/memo/eviction.h"

namespace runel::memo {

namespace {

std::atomic<bool> g_memo_enabled{true};
std::atomic<bool> g_drops_stale{false};

struct CacheRegistry {
  std::mutex mutex;
  std::vector<CacheBase*> caches;
};

// Built on first use, so a static cache in any source can register whatever the order of static
// initialisation.
CacheRegistry& cache_registry() {
  // Never destroyed: caches are statics whose destructors may run after it otherwise.
  static CacheRegistry* const registry = new CacheRegistry();
  return *registry;
}

}  // namespace

// Relaxed order suffices for the flag itself, but a thread that sees a change here may not yet see
// other writes made before it.
bool enabled() { return g_memo_enabled.load(std::memory_order_relaxed); }
void set_enabled(bool on) { g_memo_enabled.store(on, std::memory_order_relaxed); }

bool drops_stale() { return g_drops_stale.load(std::memory_order_relaxed); }
void set_drops_stale(bool on) { g_drops_stale.store(on, std::memory_order_relaxed); }

CacheBase::CacheBase(std::string_view name) : m_name(name) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  registry.caches.push_back(this);
}

size_t CacheBase::counter_slot() {
  static std::atomic<size_t> next{0};
  // Threads are numbered as they first count, and each keeps its slot for all caches. Threads
  // whose numbers differ by a multiple of `kCountSlots` share a slot, so the counters still have
  // to be atomic.
  thread_local const size_t slot = next.fetch_add(1, std::memory_order_relaxed) % kCountSlots;
  return slot;
}

uint64_t CacheBase::hits() const {
  // The slots are read one by one while others may count, so the sum is exact only once counting
  // has stopped.
  uint64_t total = 0;
  for (const Counts& counts : m_counts) total += counts.hits.load(std::memory_order_relaxed);
  return total;
}

uint64_t CacheBase::misses() const {
  uint64_t total = 0;
  for (const Counts& counts : m_counts) total += counts.misses.load(std::memory_order_relaxed);
  return total;
}

CacheBase::~CacheBase() {
  CacheRegistry& registry = cache_registry();
  // Waits for a walk in progress, which may be holding a pointer to this cache.
  std::lock_guard lock(registry.mutex);
  std::erase(registry.caches, this);
}

namespace {

template <class Evict>
void evict_each(Evict&& evict_one) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  // Raised before the caches are asked, so an entry last used in the round just ended has age 1:
  // `evict(1)` keeps it and `evict(0)` does not.
  detail::g_eviction_round.fetch_add(1, std::memory_order_relaxed);
  for (CacheBase* cache : registry.caches) evict_one(*cache);
}

}  // namespace

void evict(size_t max_age) {
  evict_each([&](CacheBase& cache) { cache.evict(max_age); });
}

void evict_into(size_t max_age, Dropped& dropped) {
  evict_each([&](CacheBase& cache) { cache.evict_into(max_age, dropped); });
}

void evict_named_into(std::string_view name, size_t max_age, Dropped& dropped) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  // Goes on after a match, since several caches may bear one name. Ages are measured against the
  // current round, which stays as it is.
  for (CacheBase* cache : registry.caches) {
    if (cache->name() == name) cache->evict_into(max_age, dropped);
  }
}

void drop_asking_named_into(std::string_view name, size_t track, Dropped& dropped) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  for (CacheBase* cache : registry.caches) {
    if (cache->name() == name) cache->drop_asking_into(track, dropped);
  }
}

void drop_unused_into(Dropped& dropped) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  for (CacheBase* cache : registry.caches) cache->drop_unused_into(dropped);
}

void drop_unused_named_into(std::string_view name, Dropped& dropped) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  for (CacheBase* cache : registry.caches) {
    if (cache->name() == name) cache->drop_unused_into(dropped);
  }
}

// The first half of an eviction, with `walk_round_into` as the second. The lock is released in
// between, so the walk can come later or on another thread.
void start_round() {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  detail::g_eviction_round.fetch_add(1, std::memory_order_relaxed);
  for (CacheBase* cache : registry.caches) cache->start_round();
}

void walk_round_into(size_t max_age, Dropped& dropped) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  // The round is not raised again here; doing so would age every entry twice for one eviction.
  for (CacheBase* cache : registry.caches) cache->walk_round_into(max_age, dropped);
}

void for_each_cache(void (*visit)(const CacheBase&, void*), void* context) {
  CacheRegistry& registry = cache_registry();
  std::lock_guard lock(registry.mutex);
  for (const CacheBase* cache : registry.caches) visit(*cache, context);
}

}  // namespace runel::memo
