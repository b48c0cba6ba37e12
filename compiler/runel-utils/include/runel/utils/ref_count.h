// RefCount: the atomic count of a shared heap block (strings, vectors, content, bytes, dynamic
// values, `Arc`).
//
// A block starts with one reference. `retain` adds one from any thread; `release` drops one and
// says whether it was the last, after which the caller destroys the block. The acquire-release
// order of the last release makes every earlier holder's writes visible to the destroyer. A count
// that would pass 2^63 ends the process through `fatal` with "reference count overflow" rather
// than wrap and free a block still in use. Built on the compiler's atomic builtins, so including
// it costs no standard header.
//
// `destroy_block` is how a holder frees a block after its last release when the block may hold
// further counted blocks: a long chain of blocks that own one another is then freed one link after
// the other, with the stack of a single link, instead of by recursion as deep as the chain.
#pragma once

#include <cstdint>

namespace runel {

// Gives back the reference just taken and ends the process.
[[noreturn]] void ref_count_overflow(uint64_t* count);

// Runs `destroy(block, context)` at once, or, when this thread is already inside such a call, queues
// it to run after that one, before the outermost call returns.
void destroy_block(void* block, void (*destroy)(void* block, const void* context), const void* context = nullptr);

class RefCount {
 public:
  constexpr RefCount() = default;
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;

  void retain() {
    uint64_t old = __atomic_fetch_add(&m_count, 1, __ATOMIC_RELAXED);
    if (static_cast<int64_t>(old) < 0) [[unlikely]]
      ref_count_overflow(&m_count);
  }
  // Whether this was the last reference.
  [[nodiscard]] bool release() { return __atomic_fetch_sub(&m_count, 1, __ATOMIC_ACQ_REL) == 1; }
  // Whether this is the only reference; a count of one cannot rise behind the one holder's back.
  bool is_unique() const { return get() == 1; }
  uint64_t get() const { return __atomic_load_n(&m_count, __ATOMIC_ACQUIRE); }

 private:
  friend struct RefCountTestAccess;
  uint64_t m_count = 1;
};

}  // namespace runel
