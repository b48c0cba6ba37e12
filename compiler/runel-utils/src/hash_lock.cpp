/*
 * Loads and stores 128-bit cells as single atomic units. On x86-64 a store uses an aligned vector
 * move where AVX is present, and a compare-exchange loop otherwise. Other targets guard each
 * access with a mutex picked by the cell's address.
 */
#include "runel/utils/hash_lock.h"

#include <mutex>

namespace runel::detail {

#if defined(__x86_64__)

namespace {

bool detect_vector_moves_atomic() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}

// Returns what the cell held before; the exchange took place exactly when that equals `expected`.
// The cell must be 16-byte aligned, or the instruction faults.
u128 cmpxchg16b(u128* cell, u128 expected, u128 desired) {
  uint64_t exp_lo = static_cast<uint64_t>(expected), exp_hi = static_cast<uint64_t>(expected >> 64);
  uint64_t des_lo = static_cast<uint64_t>(desired), des_hi = static_cast<uint64_t>(desired >> 64);
  asm volatile("lock cmpxchg16b %0"
               : "+m"(*cell), "+a"(exp_lo), "+d"(exp_hi)
               : "b"(des_lo), "c"(des_hi)
               : "memory", "cc");
  return (static_cast<u128>(exp_hi) << 64) | exp_lo;
}

}  // namespace

bool g_vector_moves_atomic = detect_vector_moves_atomic();

// A compare-exchange with equal expected and desired values reads without changing anything.
u128 atomic_load_u128_slow(const u128* cell) { return cmpxchg16b(const_cast<u128*>(cell), 0, 0); }

void atomic_store_u128(u128* cell, u128 value) {
  if (g_vector_moves_atomic) {
    uint64_t lo = static_cast<uint64_t>(value), hi = static_cast<uint64_t>(value >> 64);
    asm volatile(
        "vmovq %1, %%xmm0\n\t"
        "vpinsrq $1, %2, %%xmm0, %%xmm0\n\t"
        "vmovdqa %%xmm0, %0"
        : "=m"(*cell)
        : "r"(lo), "r"(hi)
        : "xmm0", "memory");
    return;
  }
  u128 seen = atomic_load_u128(cell);
  for (;;) {
    // On failure the value just found becomes the next expected one, so the loop ends once no
    // other writer intervenes.
    u128 prev = cmpxchg16b(cell, seen, value);
    if (prev == seen) return;
    seen = prev;
  }
}

#else

// Portable fallback: a small table of locks striped by address.
namespace {
// Dropping the low four bits gives adjacent 16-byte cells different locks. Cells 1024 bytes apart
// share one, which costs only contention.
std::mutex& lock_for(const void* cell) {
  static std::mutex locks[64];
  return locks[(reinterpret_cast<uintptr_t>(cell) >> 4) % 64];
}
}  // namespace

u128 atomic_load_u128_slow(const u128* cell) {
  std::lock_guard guard(lock_for(cell));
  return *cell;
}

void atomic_store_u128(u128* cell, u128 value) {
  std::lock_guard guard(lock_for(cell));
  *cell = value;
}

#endif

}  // namespace runel::detail
