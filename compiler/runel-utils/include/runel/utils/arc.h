// Arc<T>: a shared, reference-counted record.
//
// One pointer to a heap block with an atomic count and the payload. Copying costs one atomic
// increment; the payload is destroyed by the release that drops the last reference. A shared payload
// is never changed: `make_mut` copies it first unless this handle is the only one. An overflowing
// count aborts at once, without a message. Handles may be copied and released from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace runel {

template <class T>
class Arc {
  struct Block {
    template <class... Args>
    explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<uint64_t> refs{1};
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

  bool is_unique() const { return m_block->refs.load(std::memory_order_acquire) == 1; }
  bool ptr_eq(const Arc& other) const { return m_block == other.m_block; }
  uint64_t ref_count() const { return m_block->refs.load(std::memory_order_relaxed); }

  // Write access, copying the payload first when it is shared.
  T& make_mut() {
    if (!is_unique()) *this = Arc(new Block(m_block->value));
    return m_block->value;
  }

 private:
  explicit Arc(Block* block) : m_block(block) {}
  void retain() const {
    if (!m_block) return;
    uint64_t old = m_block->refs.fetch_add(1, std::memory_order_relaxed);
    if (static_cast<int64_t>(old) < 0) std::abort();
  }
  void release() {
    if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_block;
  }

  Block* m_block;
};

}  // namespace runel
