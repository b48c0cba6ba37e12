#include "runel/utils/hash_lock.h"

#include <mutex>

namespace runel::detail {

#if defined(__x86_64__)

namespace {

// On processors with AVX, aligned 16-byte vector moves are single atomic accesses; elsewhere a
// 16-byte compare-exchange does the job. Decided once, on first use.
bool vector_moves_are_atomic() {
  static const bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return avx;
}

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

u128 atomic_load_u128(const u128* cell) {
  if (vector_moves_are_atomic()) {
    uint64_t lo, hi;
    asm volatile(
        "vmovdqa %2, %%xmm0\n\t"
        "vmovq %%xmm0, %0\n\t"
        "vpextrq $1, %%xmm0, %1"
        : "=r"(lo), "=r"(hi)
        : "m"(*cell)
        : "xmm0", "memory");
    return (static_cast<u128>(hi) << 64) | lo;
  }
  // A compare-exchange with equal expected and desired values reads without changing anything.
  return cmpxchg16b(const_cast<u128*>(cell), 0, 0);
}

void atomic_store_u128(u128* cell, u128 value) {
  if (vector_moves_are_atomic()) {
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
    u128 prev = cmpxchg16b(cell, seen, value);
    if (prev == seen) return;
    seen = prev;
  }
}

#else

// Portable fallback: a small table of locks striped by address.
namespace {
std::mutex& lock_for(const void* cell) {
  static std::mutex locks[64];
  return locks[(reinterpret_cast<uintptr_t>(cell) >> 4) % 64];
}
}  // namespace

u128 atomic_load_u128(const u128* cell) {
  std::lock_guard guard(lock_for(cell));
  return *cell;
}

void atomic_store_u128(u128* cell, u128 value) {
  std::lock_guard guard(lock_for(cell));
  *cell = value;
}

#endif

}  // namespace runel::detail
