// SharedVec<T>: the compiler's reference-counted copy-on-write vector.
//
// One pointer to a heap block holding the count, length, capacity and the items. Copying a SharedVec
// costs one atomic increment; any change first copies the items when another holder shares the
// block. An empty vector points at one process-wide sentinel, so creating or copying it allocates
// nothing and touches no count, and it counts as unshared. Copies may be read and released from any
// thread; one value is changed by one thread at a time.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"

namespace runel {

namespace detail {

struct SharedVecHeader {
  RefCount refs;
  size_t len;
  size_t cap;
};

// The shared empty block: never counted, never freed. Padded so that the (never read) item
// pointer of an empty vector still points into this object.
struct alignas(alignof(std::max_align_t)) SharedVecSentinel {
  SharedVecHeader header;
  unsigned char pad[2 * alignof(std::max_align_t)];
};
extern SharedVecSentinel g_shared_vec_sentinel;

}  // namespace detail

template <class T>
class SharedVec {
  static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned items are not supported");
  using Header = detail::SharedVecHeader;
  static constexpr size_t kItemsOffset = (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);

 public:
  using value_type = T;
  using iterator = const T*;
  using const_iterator = const T*;

  SharedVec() : m_header(sentinel()) {}
  SharedVec(std::initializer_list<T> items) : SharedVec() {
    reserve(items.size());
    for (const T& item : items) push(item);
  }
  SharedVec(const SharedVec& other) : m_header(other.m_header) { retain(); }
  SharedVec(SharedVec&& other) noexcept : m_header(std::exchange(other.m_header, sentinel())) {}
  SharedVec& operator=(const SharedVec& other) {
    if (m_header != other.m_header) {
      other.retain();
      release();
      m_header = other.m_header;
    }
    return *this;
  }
  SharedVec& operator=(SharedVec&& other) noexcept {
    if (this != &other) {
      release();
      m_header = std::exchange(other.m_header, sentinel());
    }
    return *this;
  }
  ~SharedVec() { release(); }

  size_t size() const { return m_header->len; }
  bool empty() const { return m_header->len == 0; }
  size_t capacity() const { return m_header->cap; }
  const T* data() const { return items(m_header); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T& operator[](size_t i) const {
    assert(i < size());
    return data()[i];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }
  std::span<const T> as_slice() const { return {data(), size()}; }

  // Whether no other holder shares the items (the empty sentinel counts as unshared).
  bool is_unique() const { return is_sentinel() || m_header->refs.is_unique(); }
  bool ptr_eq(const SharedVec& other) const { return m_header == other.m_header; }

  // Mutable access, copying the items first when they are shared.
  std::span<T> make_mut() {
    if (!is_sentinel()) make_unique(m_header->cap);
    return {items(m_header), size()};
  }
  T& at_mut(size_t i) {
    assert(i < size());
    return make_mut()[i];
  }

  void reserve(size_t cap) {
    if (cap > m_header->cap || !is_unique()) make_unique(std::max(cap, m_header->cap));
  }
  void push(T item) {
    grow_for(size() + 1);
    new (items(m_header) + m_header->len) T(std::move(item));
    m_header->len++;
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    grow_for(size() + 1);
    T* slot = new (items(m_header) + m_header->len) T(std::forward<Args>(args)...);
    m_header->len++;
    return *slot;
  }
  void extend(std::span<const T> more) {
    grow_for(size() + more.size());
    for (const T& item : more) {
      new (items(m_header) + m_header->len) T(item);
      m_header->len++;
    }
  }
  void insert(size_t index, T item) {
    assert(index <= size());
    push(std::move(item));
    // One move per item shifted, where a rotation swaps them (three moves each): calls insert and
    // remove their arguments one by one.
    T* base = items(m_header);
    const size_t len = size();
    if (index + 1 == len) return;
    T moved = std::move(base[len - 1]);
    std::move_backward(base + index, base + len - 1, base + len);
    base[index] = std::move(moved);
  }
  T remove(size_t index) {
    assert(index < size());
    std::span<T> span = make_mut();
    T out = std::move(span[index]);
    std::move(span.begin() + index + 1, span.end(), span.begin() + index);
    span.back().~T();
    m_header->len--;
    return out;
  }
  T pop_back() {
    assert(!empty());
    make_mut();
    T* last = items(m_header) + m_header->len - 1;
    T out = std::move(*last);
    last->~T();
    m_header->len--;
    return out;
  }
  void truncate(size_t len) {
    if (len >= size()) return;
    make_mut();
    for (size_t i = len; i < m_header->len; i++) items(m_header)[i].~T();
    m_header->len = len;
  }
  void clear() {
    release();
    m_header = sentinel();
  }

  friend bool operator==(const SharedVec& a, const SharedVec& b) {
    return a.m_header == b.m_header || std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend struct SharedVecTestAccess;
  static Header* sentinel() { return &detail::g_shared_vec_sentinel.header; }
  bool is_sentinel() const { return m_header == sentinel(); }
  static T* items(Header* header) {
    return std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(header) + kItemsOffset));
  }

  void retain() const {
    if (is_sentinel()) return;
    m_header->refs.retain();
  }
  void release() {
    if (is_sentinel()) return;
    if (!m_header->refs.release()) return;
    // Only items with a destructor can hold further counted blocks.
    if constexpr (std::is_trivially_destructible_v<T>)
      ::operator delete(m_header);
    else
      destroy_block(m_header, &destroy);
  }
  static void destroy(void* block, const void*) {
    auto* header = static_cast<Header*>(block);
    T* p = items(header);
    for (size_t i = 0; i < header->len; i++) p[i].~T();
    ::operator delete(header);
  }

  void grow_for(size_t needed) {
    size_t cap = m_header->cap;
    if (needed <= cap && is_unique() && !is_sentinel()) return;
    size_t new_cap = std::max<size_t>({needed, cap * 2, 4});
    if (needed <= cap && !is_sentinel()) new_cap = cap;
    make_unique(new_cap);
  }

  // Leaves this vector with a private block of capacity at least `cap`.
  void make_unique(size_t cap) {
    bool unique = !is_sentinel() && m_header->refs.is_unique();
    if (unique && cap <= m_header->cap) return;
    void* raw = ::operator new(kItemsOffset + sizeof(T) * cap);
    auto* fresh = static_cast<Header*>(raw);
    new (&fresh->refs) RefCount();
    fresh->len = 0;
    fresh->cap = cap;
    T* dst = items(fresh);
    T* src = items(m_header);
    for (size_t i = 0; i < m_header->len; i++) {
      if (unique)
        new (dst + i) T(std::move(src[i]));
      else
        new (dst + i) T(src[i]);
      fresh->len++;
    }
    if (unique) {
      for (size_t i = 0; i < m_header->len; i++) src[i].~T();
      m_header->len = 0;
    }
    release();
    m_header = fresh;
  }

  Header* m_header;
};

template <class T>
inline constexpr bool kTriviallyRelocatable<SharedVec<T>> = true;

}  // namespace runel
