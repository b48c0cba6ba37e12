// Cancelled work. A body that saw its compile cancelled may answer with what no later compile
// should reuse, so a miss whose body ran while any cancellation was seen keeps its output out of
// the cache. Whoever stops work for a cancellation calls `note_cancelled` first.
#pragma once

#include <atomic>
#include <cstdint>

namespace runel::memo {

namespace detail {
inline std::atomic<uint64_t> g_cancellations{0};
}  // namespace detail

inline uint64_t cancellations() { return detail::g_cancellations.load(std::memory_order_acquire); }
inline void note_cancelled() { detail::g_cancellations.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace runel::memo
