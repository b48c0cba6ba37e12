/*
 * Hands out memory by advancing an offset in the last chunk, and opens a new chunk when a request
 * does not fit. Earlier chunks are not returned to, so their leftover space stays unused.
 */
#include "runel/utils/bump_arena.h"

#include <algorithm>
#include <cstdint>

namespace runel {

void* BumpArena::alloc(size_t size, size_t align) {
  if (!m_chunks.empty()) {
    Chunk& chunk = m_chunks.back();
    // Rounds up to a multiple of `align`, which must be a power of two: 13 with alignment 8 gives
    // 16.
    size_t start = (chunk.top + align - 1) & ~(align - 1);
    if (start + size <= chunk.capacity) {
      chunk.top = start + size;
      return chunk.bytes.get() + start;
    }
  }
  // A new chunk, at least twice the last one, and large enough for the request.
  size_t capacity = m_chunks.empty() ? kFirstChunk : m_chunks.back().capacity * 2;
  capacity = std::max(capacity, size + align);
  Chunk chunk;
  chunk.bytes.reset(new std::byte[capacity]);
  chunk.capacity = capacity;
  chunk.top = size;
  m_chunks.push_back(std::move(chunk));
  return m_chunks.back().bytes.get();
}

// Takes back only the newest allocation of the last chunk; for other blocks this does nothing.
// Alignment padding before the block stays counted.
void BumpArena::release(const void* ptr, size_t size) {
  if (m_chunks.empty()) return;
  Chunk& chunk = m_chunks.back();
  const std::byte* p = static_cast<const std::byte*>(ptr);
  if (p + size == chunk.bytes.get() + chunk.top && p >= chunk.bytes.get()) {
    chunk.top = static_cast<size_t>(p - chunk.bytes.get());
  }
}

size_t BumpArena::used() const {
  size_t total = 0;
  for (const Chunk& chunk : m_chunks) total += chunk.top;
  return total;
}

}  // namespace runel
