// The age of an entry in a resource cache that keeps its own lookup structure beside the memo
// caches (shaping plans, feature coverage): eviction rounds since the entry's last hit. Hits may
// come from any thread under a shared lock, so the age is atomic; eviction runs under the
// cache's exclusive lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace runel::memo {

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

// Drops the entries of a map whose values have an `age` that outlived `max_age` (the map's own
// header declares its `std::erase_if`).
template <class Map>
void evict_aged(Map& entries, size_t max_age) {
  std::erase_if(entries, [max_age](const auto& entry) { return entry.second.age.outlived(max_age); });
}

}  // namespace runel::memo
