// EntryAge: the eviction round of an entry's last use, for what keeps entries of its own beside
// the memo caches (a `Store`) and is aged by `memo::evict` like them. Ages count `memo::evict`
// rounds, so only that call ages these entries. The round is atomic: hits come from any thread
// under a shared lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace runel::memo {

namespace detail {
// The rounds of `memo::evict` so far.
inline std::atomic<uint32_t> g_eviction_round{0};
}  // namespace detail

class EntryAge {
 public:
  EntryAge() : m_used(detail::g_eviction_round.load(std::memory_order_relaxed)) {}
  // Copied only by an owner holding the entry alone (a map moving its entries).
  EntryAge(const EntryAge& other) : m_used(other.m_used.load(std::memory_order_relaxed)) {}
  EntryAge& operator=(const EntryAge& other) {
    m_used.store(other.m_used.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }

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

}  // namespace runel::memo
