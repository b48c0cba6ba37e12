// CountedPtr: a pointer that shares a heap record counting its holders itself, or none.
//
// One word where a shared pointer takes two: for handles that the most numerous records hold,
// such as a text run's font and stroke. The record has a `RefCount refs` member and starts with
// one reference, which the pointer made from it takes over; `Destroy` frees it after its last
// release, so the record's type may stay incomplete where the pointer is only copied.
#pragma once

#include "runel/utils/ref_count.h"

namespace runel {

template <class T, void (*Destroy)(T*)>
class CountedPtr {
 public:
  CountedPtr() = default;
  // Takes over the record's first reference.
  explicit CountedPtr(T* record) : m_record(record) {}
  CountedPtr(const CountedPtr& other) : m_record(other.m_record) {
    if (m_record != nullptr) m_record->refs.retain();
  }
  CountedPtr(CountedPtr&& other) noexcept : m_record(other.m_record) { other.m_record = nullptr; }
  CountedPtr& operator=(CountedPtr other) noexcept {
    T* held = m_record;
    m_record = other.m_record;
    other.m_record = held;
    return *this;
  }
  ~CountedPtr() {
    if (m_record != nullptr && m_record->refs.release()) Destroy(m_record);
  }

  T* get() const { return m_record; }
  explicit operator bool() const { return m_record != nullptr; }
  friend bool operator==(const CountedPtr& a, const CountedPtr& b) { return a.m_record == b.m_record; }

 private:
  T* m_record = nullptr;
};

}  // namespace runel
