// The bodies of `Store`: included by the sources that make a store, never by a header others
// include widely.
#pragma once

#include <memory>
#include <type_traits>

#include "runel/memo/store.h"

namespace runel::memo {

template <class Map, size_t kShards>
Store<Map, kShards>::Store(std::string_view name) : CacheBase(name) {}

template <class Map, size_t kShards>
Store<Map, kShards>::Store(std::string_view name, Options options) : CacheBase(name), m_options(options) {}

template <class Map, size_t kShards>
template <class K>
auto Store<Map, kShards>::Reader::find(const K& key) const -> const Entry* {
  auto found = m_shard->entries.find(key);
  return found == m_shard->entries.end() ? nullptr : &found->second;
}

template <class Map, size_t kShards>
template <class K>
void Store<Map, kShards>::Reader::prefetch(const K& key) const {
  // Compiles to nothing for a map without a `prefetch` member, such as `std::unordered_map`, so a
  // caller may ask whatever the map type is.
  if constexpr (requires { m_shard->entries.prefetch(key); }) m_shard->entries.prefetch(key);
}

template <class Map, size_t kShards>
template <class Visit>
void Store<Map, kShards>::Reader::each(Visit&& visit) const {
  for (const auto& [key, entry] : m_shard->entries) visit(key, entry);
}

template <class Map, size_t kShards>
void Store<Map, kShards>::Reader::mark(const Entry& entry) const {
  const uint32_t generation = m_store->m_generation.load(std::memory_order_relaxed);
  // Many threads may mark one entry under the shared lock, so the stamp is atomic and is written
  // only when it changes: repeated marks in one generation stay plain reads and do not pull the
  // cache line from core to core.
  if (entry.met() != generation) entry.m_met.store(generation, std::memory_order_relaxed);
}

template <class Map, size_t kShards>
bool Store<Map, kShards>::Reader::current(const Entry& entry) const {
  return entry.met() == m_store->m_generation.load(std::memory_order_relaxed);
}

template <class Map, size_t kShards>
void Store<Map, kShards>::Writer::mark(const Entry& entry) const {
  // The exclusive lock keeps other markers out, so this stores without looking first.
  entry.m_met.store(m_store->m_generation.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

template <class Map, size_t kShards>
template <class K>
auto Store<Map, kShards>::Writer::find(const K& key) -> Entry* {
  auto found = m_shard->entries.find(key);
  return found == m_shard->entries.end() ? nullptr : &found->second;
}

template <class Map, size_t kShards>
template <class K, class... Args>
auto Store<Map, kShards>::Writer::emplace(K&& key, Args&&... args) -> std::pair<Entry*, bool> {
  auto [at, added] = m_shard->entries.try_emplace(std::forward<K>(key), std::in_place, std::forward<Args>(args)...);
  Entry* entry = &at->second;
  // An entry already there comes back as it was: its value, its stamps and its place in the
  // budget's order are untouched, and `args` go unused.
  if (!added) return {entry, false};
  mark(*entry);
  entry->m_order = m_shard->additions++;
  m_shard->bytes += m_store->bytes_of(entry->value);
  // The new entry has the highest `m_order` of the shard and the loop stops at one entry, so it is
  // never the one pushed out and `entry` can still be returned.
  enforce_budget();
  return {entry, true};
}

template <class Map, size_t kShards>
template <class K, class... Args>
auto Store<Map, kShards>::Writer::assign(K&& key, Args&&... args) -> Entry* {
  // `args` are forwarded here and again below. That works because `try_emplace` does not move from
  // them when the key exists, and the second use is reached only in that case.
  auto [at, added] = m_shard->entries.try_emplace(std::forward<K>(key), std::in_place, std::forward<Args>(args)...);
  Entry* entry = &at->second;
  if (!added) {
    // Taken off while the old value is still in place; after the exchange its size could no longer
    // be asked, and `bytes` would drift.
    m_shard->bytes -= m_store->bytes_of(entry->value);
    m_gone_values.push_back(std::exchange(entry->value, Value(std::forward<Args>(args)...)));
    use(*entry);
  }
  mark(*entry);
  // A replaced entry gets a new order as well, so the budget treats it as the newest addition, not
  // by the age of its key.
  entry->m_order = m_shard->additions++;
  m_shard->bytes += m_store->bytes_of(entry->value);
  enforce_budget();
  return entry;
}

template <class Map, size_t kShards>
void Store<Map, kShards>::Writer::enforce_budget() {
  const Options& options = m_store->m_options;
  if (options.max_entries == 0 && options.max_bytes == 0) return;
  Map& entries = m_shard->entries;
  auto over = [&] {
    return (options.max_entries != 0 && entries.size() > options.max_entries) ||
           (options.max_bytes != 0 && m_shard->bytes > options.max_bytes);
  };
  // Budgeted stores are small: a scan for the oldest addition costs less than keeping an order.
  while (entries.size() > 1 && over()) {
    auto oldest = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->second.m_order < oldest->second.m_order) oldest = it;
    }
    m_shard->bytes -= m_store->bytes_of(oldest->second.value);
    m_gone_nodes.push_back(entries.extract(oldest));
  }
}

template <class Map, size_t kShards>
Store<Map, kShards>::Writer::~Writer() {
  // A moved-from writer owns no lock, and unlocking it would throw. Unlocking here comes before
  // any member is destroyed, so the replaced values and extracted nodes are freed with the shard
  // open to others.
  if (m_lock.owns_lock()) m_lock.unlock();
}

// The caller holds the shard's exclusive lock. `drop` is asked exactly once for each entry, which
// lets `evict_into` gather the oldest age inside it. Without `dropped` the values are destroyed
// right here, under that lock.
template <class Map, size_t kShards>
template <class Drop>
void Store<Map, kShards>::drop_if(Shard& shard, Dropped* dropped, Drop&& drop) {
  if (dropped == nullptr) {
    for (auto it = shard.entries.begin(); it != shard.entries.end();) {
      if (!drop(it->second)) {
        ++it;
        continue;
      }
      shard.bytes -= bytes_of(it->second.value);
      // The iterator steps on before its entry goes, since erasing invalidates it; the same holds
      // for `extract` below.
      shard.entries.erase(it++);
    }
  } else {
    auto nodes = std::make_shared<std::vector<typename Map::node_type>>();
    for (auto it = shard.entries.begin(); it != shard.entries.end();) {
      if (!drop(it->second)) {
        ++it;
        continue;
      }
      shard.bytes -= bytes_of(it->second.value);
      nodes->push_back(shard.entries.extract(it++));
    }
    if (!nodes->empty()) dropped->push_back(std::move(nodes));
  }
  // An emptied shard gives back its buckets too.
  if (shard.entries.empty()) Map().swap(shard.entries);
}

template <class Map, size_t kShards>
void Store<Map, kShards>::turn(uint32_t kept, Dropped* dropped) {
  // `fetch_add` answers the old number, hence the plus one. Going from 7 to 8 with `kept` 2, an
  // entry met in 6 stays (8 - 6 = 2) and one met in 5 goes (3 > 2).
  const uint32_t generation = m_generation.fetch_add(1, std::memory_order_relaxed) + 1;
  for (Shard& shard : m_shards) {
    std::unique_lock lock(shard.mutex);
    if (shard.entries.empty()) continue;
    drop_if(shard, dropped, [&](const Entry& entry) { return generation - entry.met() > kept; });
  }
}

template <class Map, size_t kShards>
size_t Store<Map, kShards>::size() const {
  // Shards are locked one after another, so with writers about the total may match no single
  // moment.
  size_t total = 0;
  for (const Shard& shard : m_shards) {
    std::shared_lock lock(shard.mutex);
    total += shard.entries.size();
  }
  return total;
}

template <class Map, size_t kShards>
void Store<Map, kShards>::evict(size_t max_age) {
  // Destroyed here, once every lock is released.
  Dropped dropped;
  evict_into(max_age, dropped);
}

template <class Map, size_t kShards>
void Store<Map, kShards>::evict_into(size_t max_age, Dropped& dropped) {
  const uint32_t round = detail::g_eviction_round.load(std::memory_order_relaxed);
  for (Shard& shard : m_shards) {
    std::unique_lock lock(shard.mutex);
    if (shard.entries.empty()) continue;
    if (max_age == 0) {
      // The whole map is handed over in one move, without visiting entries, and under either
      // `Aging`. The swap that follows makes the shard surely empty, which a moved-from map need
      // not be.
      dropped.push_back(std::make_shared<const Map>(std::move(shard.entries)));
      Map().swap(shard.entries);
      shard.bytes = 0;
      shard.oldest = round;
      continue;
    }
    // With `oldest` 10 and `max_age` 2, round 12 skips the shard (12 - 10 = 2) and round 13 walks
    // it.
    if (m_options.aging == Aging::Emptied || round - shard.oldest <= max_age) continue;
    uint32_t oldest_age = 0;
    drop_if(shard, &dropped, [&](const Entry& entry) {
      const uint32_t age = entry.m_age.age(round);
      if (age > max_age) return true;
      if (age > oldest_age) oldest_age = age;
      return false;
    });
    // The oldest survivor sets the next walk: if its age is 1 at round 13, `oldest` becomes 12.
    // When nothing survives, `oldest_age` is still 0 and the bound is this round.
    shard.oldest = round - oldest_age;
  }
}

}  // namespace runel::memo
