// Arc<T>: a shared, reference-counted record.
//
// One pointer to a heap block with an atomic count and the payload. Copying costs one atomic
// increment; the payload is destroyed by the release that drops the last reference. A shared payload
// is never changed: `make_mut` copies it first unless this handle is the only one. An overflowing
// count ends the process with "reference count overflow". Handles may be copied and released from
// any thread.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"

namespace runel {

template <class T>
class Arc {
  struct Block {
    template <class... Args>
    explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    RefCount refs;
    T value;
  };

 public:
  template <class... Args>
  static Arc make(Args&&... args) {
    return Arc(new Block(std::forward<Args>(args)...));
  }

  Arc(const Arc& other) : m_block(other.m_block) { retain(); }
  Arc(Arc&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
  Arc& operator=(const Arc& other) {
    if (m_block != other.m_block) {
      other.retain();
      release();
      m_block = other.m_block;
    }
    return *this;
  }
  Arc& operator=(Arc&& other) noexcept {
    if (this != &other) {
      release();
      m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
  }
  ~Arc() { release(); }

  const T& operator*() const { return m_block->value; }
  const T* operator->() const { return &m_block->value; }
  const T& get() const { return m_block->value; }

  bool is_unique() const { return m_block->refs.is_unique(); }
  bool ptr_eq(const Arc& other) const { return m_block == other.m_block; }
  uint64_t ref_count() const { return m_block->refs.get(); }

  // Write access, copying the payload first when it is shared.
  T& make_mut() {
    if (!is_unique()) *this = Arc(new Block(m_block->value));
    return m_block->value;
  }

 private:
  explicit Arc(Block* block) : m_block(block) {}
  void retain() const {
    if (!m_block) return;
    m_block->refs.retain();
  }
  void release() {
    if (!m_block || !m_block->refs.release()) return;
    // Only a payload with a destructor can hold further counted blocks.
    if constexpr (std::is_trivially_destructible_v<T>)
      delete m_block;
    else
      destroy_block(m_block, &destroy);
  }
  static void destroy(void* block, const void*) { delete static_cast<Block*>(block); }

  Block* m_block;
};

template <class T>
inline constexpr bool kTriviallyRelocatable<Arc<T>> = true;

}  // namespace runel
