// Array: the language's array value, a copy-on-write SharedVec of values.
//
// Copying costs one atomic increment; every change first makes the items unique, so no other holder
// sees it. Negative indices count from the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "runel/library/foundations/value.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class Array {
 public:
  Array() = default;
  Array(std::initializer_list<Value> items) : m_items(items) {}
  explicit Array(SharedVec<Value> items) : m_items(std::move(items)) {}

  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  const Value* begin() const { return m_items.begin(); }
  const Value* end() const { return m_items.end(); }
  std::span<const Value> as_slice() const { return m_items.as_slice(); }
  const SharedVec<Value>& items() const { return m_items; }
  SharedVec<Value> into_items() && { return std::move(m_items); }

  // The item at a possibly negative index, if there is one.
  const Value* at(int64_t index) const;

  void push(Value item) { m_items.push(std::move(item)); }
  void reserve(size_t capacity) { m_items.reserve(capacity); }

  // Item by item with the language's equality.
  friend bool operator==(const Array& a, const Array& b);

 private:
  SharedVec<Value> m_items;
};

static_assert(sizeof(Array) == 8);

}  // namespace runel
