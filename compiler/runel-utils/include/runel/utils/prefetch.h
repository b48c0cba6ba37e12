// prefetch_for_write: asks for a cache line that the caller is about to write; prefetch_lines for a
// block it is about to read.
//
// Walks that copy thousands of handles kept since the last compile (a document's top-level
// children, an evaluation's kept contents) count a reference in each one's cold block, and a
// locked count waits for one line after the other. Asking for the lines first lets their misses
// overlap. A read's prefetch would fetch a line that other cores share, only for the write to take
// it from them again; so the line is asked for in the state a write needs.
#pragma once

#include <cstddef>

namespace runel {

inline void prefetch_for_write(const void* at) {
#if defined(__x86_64__)
  // Processors without the instruction run it as a no-op.
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(at)));
#else
  __builtin_prefetch(at, 1);
#endif
}

// Asks for every cache line of `bytes` bytes from `data`, to be read: a kept list read again long
// after it was made, whose lines are not in cache and whose reads would otherwise wait in turn.
inline void prefetch_lines(const void* data, size_t bytes) {
  const char* at = static_cast<const char*>(data);
  for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b);
}

}  // namespace runel
