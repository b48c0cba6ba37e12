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

namespace runel {

template <class Record>
class KeptRecords final : public memo::CacheBase {
 public:
  explicit KeptRecords(std::string_view name) : memo::CacheBase(name) {}

  size_t size() const override {
    std::lock_guard lock(m_mutex);
    return m_records.size();
  }
  void evict(size_t max_age) override {
    memo::Dropped dropped;
    evict_into(max_age, dropped);
  }
  void evict_into(size_t max_age, memo::Dropped& dropped) override {
    std::lock_guard lock(m_mutex);
    absl::erase_if(m_records, [&](const auto& item) {
      if (item.second->age.fetch_add(1, std::memory_order_relaxed) + 1 <= max_age) return false;
      dropped.push_back(item.second);
      return true;
    });
  }

  // The record kept at `key` that `same` accepts, counted as a hit; else null and a miss.
  template <class Same>
  std::shared_ptr<const Record> find(uint64_t key, Same&& same) {
    if (memo::enabled()) {
      std::lock_guard lock(m_mutex);
      auto it = m_records.find(key);
      if (it != m_records.end() && same(*it->second)) {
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
    std::lock_guard lock(m_mutex);
    m_records.insert_or_assign(key, std::move(record));
  }

 private:
  mutable std::mutex m_mutex;
  absl::flat_hash_map<uint64_t, std::shared_ptr<const Record>> m_records;
};

}  // namespace runel
