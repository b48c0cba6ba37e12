#include "runel/utils/ref_count.h"

#include <cstdlib>
#include <cstring>

#include "runel/utils/fatal.h"

namespace runel {

namespace {

struct PendingBlock {
  void* block;
  void (*destroy)(void*, const void*);
  const void* context;
};

// Blocks whose last reference went while another block of this thread was being destroyed. Kept
// trivially destructible, so that blocks released by static destructors, after the thread's own
// objects are gone, still find it intact; the heap slots of a long queue are given back once it is
// drained.
struct PendingBlocks {
  static constexpr size_t kInline = 32;
  bool active;
  size_t len;
  size_t cap;  // of `heap`
  PendingBlock* heap;
  PendingBlock slots[kInline];

  PendingBlock* items() { return heap ? heap : slots; }
  void push(PendingBlock item) {
    size_t capacity = heap ? cap : kInline;
    if (len == capacity) {
      auto* grown = static_cast<PendingBlock*>(std::malloc(2 * capacity * sizeof(PendingBlock)));
      if (!grown) fatal("out of memory");
      std::memcpy(grown, items(), len * sizeof(PendingBlock));
      std::free(heap);
      heap = grown;
      cap = 2 * capacity;
    }
    items()[len++] = item;
  }
};
constinit thread_local PendingBlocks t_pending_blocks{};

}  // namespace

void destroy_block(void* block, void (*destroy)(void*, const void*), const void* context) {
  PendingBlocks& pending = t_pending_blocks;
  if (pending.active) {
    pending.push({block, destroy, context});
    return;
  }
  pending.active = true;
  destroy(block, context);
  while (pending.len > 0) {
    PendingBlock next = pending.items()[--pending.len];
    next.destroy(next.block, next.context);
  }
  std::free(pending.heap);
  pending.heap = nullptr;
  pending.cap = 0;
  pending.active = false;
}

void ref_count_overflow(uint64_t* count) {
  // The count stays truthful for a post-mortem.
  __atomic_fetch_sub(count, 1, __ATOMIC_RELAXED);
  fatal("reference count overflow");
}

}  // namespace runel
