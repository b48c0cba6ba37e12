// TypedArena<T>: values that stay at a fixed address until the arena is dropped.
//
// Storing moves a value into the arena and returns a reference that stays valid for the arena's
// life; nothing is freed before that, and the values are destroyed in reverse order of storing
// when the arena goes. Chunks double in size, so storing n values costs O(log n) allocations.
// The arena belongs to one thread. Storing is not re-entrant: a value whose move constructor
// stores into the same arena is a programming error and ends the process.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "runel/utils/fatal.h"

namespace runel {

template <class T>
class TypedArena {
 public:
  TypedArena() = default;
  TypedArena(const TypedArena&) = delete;
  TypedArena& operator=(const TypedArena&) = delete;
  ~TypedArena() {
    for (size_t c = m_chunks.size(); c-- > 0;) {
      Chunk& chunk = m_chunks[c];
      for (size_t i = chunk.used; i-- > 0;) chunk.at(i)->~T();
    }
  }

  T& store(T value) {
    if (m_storing) fatal("internal error: a typed arena was stored into while storing");
    m_storing = true;
    if (m_chunks.empty() || m_chunks.back().used == m_chunks.back().capacity) grow();
    Chunk& chunk = m_chunks.back();
    T* slot = new (chunk.at(chunk.used)) T(std::move(value));
    chunk.used++;
    m_len++;
    m_storing = false;
    return *slot;
  }

  // The number of values stored.
  size_t size() const { return m_len; }

  // Takes over every value of `other`, which stays empty; the values keep their addresses, as
  // their chunks move whole. For arenas filled apart, one per thread, and kept as one.
  void absorb(TypedArena&& other) {
    if (m_storing || other.m_storing) fatal("internal error: a typed arena was absorbed while storing");
    for (Chunk& chunk : other.m_chunks) m_chunks.push_back(std::move(chunk));
    m_len += other.m_len;
    other.m_chunks.clear();
    other.m_len = 0;
  }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t capacity = 0;
    size_t used = 0;
    T* at(size_t i) { return std::launder(reinterpret_cast<T*>(bytes.get() + i * sizeof(T))); }
  };

  void grow() {
    size_t capacity = m_chunks.empty() ? kFirstChunk : m_chunks.back().capacity * 2;
    Chunk chunk;
    // operator new[] of bytes is aligned for every fundamental type, which T must be.
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    chunk.bytes.reset(new std::byte[capacity * sizeof(T)]);
    chunk.capacity = capacity;
    m_chunks.push_back(std::move(chunk));
  }

  static constexpr size_t kFirstChunk = 16;

  std::vector<Chunk> m_chunks;
  size_t m_len = 0;
  bool m_storing = false;
};

}  // namespace runel
