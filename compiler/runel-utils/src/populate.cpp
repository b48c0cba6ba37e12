#include "runel/utils/populate.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace runel {

void populate_pages(const void* data, size_t size, const std::atomic<bool>* stop) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  // Stretches of a megabyte: a thread that stops is told soon, and each costs one system call.
  constexpr uintptr_t kStretch = uintptr_t{1} << 20;
  uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size + kPage - 1) & ~(kPage - 1);
  while (begin < end && !(stop && stop->load(std::memory_order_relaxed))) {
    uintptr_t next = std::min(end, begin + kStretch);
    // A kernel without the advice refuses it: the writes then fault as they would have.
    if (madvise(reinterpret_cast<void*>(begin), next - begin, MADV_POPULATE_WRITE) != 0) return;
    begin = next;
  }
#else
  (void)data, (void)size, (void)stop;
#endif
}

}  // namespace runel
