// KeptRecords: a memo-registered cache of shared records by a 64-bit key, for what layout keeps of
// earlier compiles by the identity of frames (pages made of the same parts, walks of the same page
// frames). Each record counts its own eviction rounds in a mutable atomic `age`; a hit makes it
// young again, and `memo::evict` drops those older than it keeps. A key may collide: `find` asks
// the caller whether the record it holds is the one looked for.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "runel/memo/cache.h"
#include "runel/utils/sharded.h"

namespace runel {

template <class Record>
class KeptRecords final : public memo::CacheBase {
 public:
  explicit KeptRecords(std::string_view name) : memo::CacheBase(name) {}

  size_t size() const override {
    size_t total = 0;
    m_shards.each([&](const Shard& shard) {
      std::lock_guard lock(shard.mutex);
      total += shard.records.size();
    });
    return total;
  }
  void evict(size_t max_age) override {
    memo::Dropped dropped;
    evict_into(max_age, dropped);
  }
  void evict_into(size_t max_age, memo::Dropped& dropped) override {
    m_shards.each([&](Shard& shard) {
      std::lock_guard lock(shard.mutex);
      absl::erase_if(shard.records, [&](const auto& item) {
        if (item.second->age.fetch_add(1, std::memory_order_relaxed) + 1 <= max_age) return false;
        dropped.push_back(item.second);
        return true;
      });
    });
  }

  // The record kept at `key` that `same` accepts, counted as a hit; else null and a miss.
  template <class Same>
  std::shared_ptr<const Record> find(uint64_t key, Same&& same) {
    if (memo::enabled()) {
      Shard& shard = shard_of(key);
      std::lock_guard lock(shard.mutex);
      auto it = shard.records.find(key);
      if (it != shard.records.end() && same(*it->second)) {
        it->second->age.store(0, std::memory_order_relaxed);
        count_hit();
        return it->second;
      }
    }
    count_miss();
    return nullptr;
  }

  void keep(uint64_t key, std::shared_ptr<const Record> record) {
    if (!memo::enabled()) return;
    Shard& shard = shard_of(key);
    std::lock_guard lock(shard.mutex);
    shard.records.insert_or_assign(key, std::move(record));
  }

 private:
  // The pages that one iteration's threads finish at once, and the iterations laid out beside
  // each other, rarely wait for one lock. Keys may be addresses, whose top bits barely differ:
  // the shard is picked from a multiple.
  struct Shard {
    mutable std::mutex mutex;
    absl::flat_hash_map<uint64_t, std::shared_ptr<const Record>> records;
  };
  Shard& shard_of(uint64_t key) { return m_shards.of(key * 0x9E3779B97F4A7C15ull); }
  Sharded<Shard, 16> m_shards;
};

}  // namespace runel
