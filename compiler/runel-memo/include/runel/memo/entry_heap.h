// The memory of the caches' own records: entries and the calls they recorded. They die when their
// cache lets them go, while much of what they describe (frames, tags, shaped text) stays in the
// document; sharing pages with it, they leave pages partly used that the allocator can neither
// give back nor fill with the export's larger records. Under jemalloc they come from an arena of
// their own; under any other allocator from operator new.
#pragma once

#include <cstddef>
#include <new>

namespace runel::memo {

void* entry_allocate(size_t bytes, size_t align);
void entry_free(void* block, size_t bytes, size_t align) noexcept;

// For std::allocate_shared of an entry.
template <class T>
struct EntryAllocator {
  using value_type = T;
  EntryAllocator() = default;
  template <class U>
  EntryAllocator(const EntryAllocator<U>& /*other*/) {}  // NOLINT: rebinding converts implicitly
  T* allocate(size_t n) { return static_cast<T*>(entry_allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* block, size_t n) noexcept { entry_free(block, n * sizeof(T), alignof(T)); }
  template <class U>
  bool operator==(const EntryAllocator<U>& /*other*/) const {
    return true;
  }
};

}  // namespace runel::memo
