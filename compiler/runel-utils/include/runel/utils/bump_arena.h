// BumpArena: raw allocations carved one after another from large chunks.
//
// An allocation stays valid until the arena is dropped. Releasing the latest allocation gives its
// space back, so a buffer that is allocated, used and released before anything else is allocated
// costs nothing lasting; releasing any other allocation does nothing. Nothing stored here is
// destroyed: only trivially destructible values belong in it. One thread owns an arena.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace runel {

class BumpArena {
 public:
  BumpArena() = default;
  BumpArena(const BumpArena&) = delete;
  BumpArena& operator=(const BumpArena&) = delete;

  // `size` bytes aligned to `align` (a power of two, at most 16).
  void* alloc(size_t size, size_t align);
  // Gives the space back when `ptr` is the latest allocation of `size` bytes.
  void release(const void* ptr, size_t size);

  // A copy of the value, which lives as long as the arena.
  template <class T>
  T* copy(const T& value) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (alloc(sizeof(T), alignof(T))) T(value);
  }
  // A copy of the values, released again with `release_span` when done.
  template <class T>
  std::span<T> copy_span(std::span<const T> values) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (values.empty()) return {};
    T* data = static_cast<T*>(alloc(values.size_bytes(), alignof(T)));
    std::uninitialized_copy(values.begin(), values.end(), data);
    return {data, values.size()};
  }
  template <class T>
  void release_span(std::span<T> values) {
    if (!values.empty()) release(values.data(), values.size_bytes());
  }

  // The bytes in use, for tests.
  size_t used() const;

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t capacity = 0;
    size_t top = 0;
  };

  static constexpr size_t kFirstChunk = size_t{16} << 10;

  std::vector<Chunk> m_chunks;
};

}  // namespace runel
