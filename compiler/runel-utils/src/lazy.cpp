#include "runel/utils/lazy.h"

#include <condition_variable>
#include <mutex>

namespace runel::detail {

namespace {

constexpr uint8_t kIdle = 0;
constexpr uint8_t kBuilding = 1;

// One lock for every guard: first reads are rare, and a build that reads another Lazy takes the
// lock again only after this one has released it.
std::mutex& guard_lock() {
  static std::mutex lock;
  return lock;
}
std::condition_variable& guard_done() {
  static std::condition_variable done;
  return done;
}

}  // namespace

void lazy_build_once(uint8_t& state, void (*build)(const void* self), const void* self) {
  std::unique_lock lock(guard_lock());
  for (;;) {
    uint8_t now = __atomic_load_n(&state, __ATOMIC_ACQUIRE);
    if (now == kLazyBuilt) return;
    if (now == kIdle) break;
    guard_done().wait(lock);
  }
  __atomic_store_n(&state, kBuilding, __ATOMIC_RELAXED);
  lock.unlock();
  build(self);
  lock.lock();
  __atomic_store_n(&state, kLazyBuilt, __ATOMIC_RELEASE);
  guard_done().notify_all();
}

}  // namespace runel::detail
