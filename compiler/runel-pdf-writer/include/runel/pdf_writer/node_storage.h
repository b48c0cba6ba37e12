// The allocator of the structure tree's nodes. C++17, as the serialiser includes it.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace runel::pdf_writer {

// What flattening hands from the tree's node storage to its plain nodes; see `NodeStorage`.
struct NodeHandover {
  // Storage the next allocation takes when it fits: it owns it from then on.
  void* give = nullptr;
  std::size_t give_bytes = 0;
  // Storage whose release leaves it allocated, as other nodes live in it now.
  void* keep = nullptr;
  // Elements made without arguments or destroyed are left as they are: they were made in place.
  bool in_place = false;
};
NodeHandover& node_handover();

// The allocator of the tree's nodes and of their plain form. The two have one size, so flattening
// turns each node into its plain one in the same place: the export's largest array is not held
// twice. Otherwise it allocates as the standard allocator does. The state is the calling thread's.
template <class T>
struct NodeStorage {
  using value_type = T;
  NodeStorage() = default;
  template <class U>
  NodeStorage(const NodeStorage<U>&) {}  // NOLINT: converting, as allocators are
  T* allocate(std::size_t n) {
    NodeHandover& h = node_handover();
    if (h.give != nullptr && n * sizeof(T) <= h.give_bytes) {
      void* p = h.give;
      h.give = nullptr;
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  // Unsized: storage taken over is larger than what its new owner asked for.
  void deallocate(T* p, std::size_t) {
    NodeHandover& h = node_handover();
    if (p != nullptr && p == h.keep) {
      h.keep = nullptr;
      return;
    }
    ::operator delete(p);
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      if (node_handover().in_place) return;
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  void destroy(U* p) {
    if (!node_handover().in_place) p->~U();
  }
  template <class U>
  bool operator==(const NodeStorage<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const NodeStorage<U>&) const {
    return false;
  }
};

}  // namespace runel::pdf_writer
