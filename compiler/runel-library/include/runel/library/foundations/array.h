// Array: the language's array value, a copy-on-write SharedVec of values.
//
// Copying costs one atomic increment; every change first makes the items unique, so no other holder
// sees it. Copies may be read and released on any thread; one array is changed by one thread at a
// time. Negative indices count from the end. Errors are plain texts: the caller knows the span.
// Releasing the last reference to deeply nested arrays walks them without recursion.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class Context;
class Func;
struct Engine;

class Array {
 public:
  Array() = default;
  Array(std::initializer_list<Value> items) : m_items(items) {}
  explicit Array(SharedVec<Value> items) : m_items(std::move(items)) {}
  Array(const Array&) = default;
  Array(Array&&) noexcept = default;
  Array& operator=(const Array& other);
  Array& operator=(Array&& other) noexcept;
  ~Array();

  // Clones of the values, in order.
  static Array from(std::span<const Value> values);

  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  const Value* begin() const { return m_items.begin(); }
  const Value* end() const { return m_items.end(); }
  std::span<const Value> as_slice() const { return m_items.as_slice(); }
  const SharedVec<Value>& items() const { return m_items; }
  SharedVec<Value> into_items() && { return std::move(m_items); }
  // The items to move out of: this array's own when nobody else holds them, else clones.
  std::vector<Value> into_values() &&;
  // Whether the storage has no other holder.
  bool is_unique() const { return m_items.is_unique(); }

  // The item at a possibly negative index, if there is one.
  const Value* at(int64_t index) const;
  // A clone of the item, else `default_`, else "array index out of bounds (index: -4, len: 3) and no
  // default value was specified".
  MessageResult<Value> at(int64_t index, std::optional<Value> default_) const;
  // The item for changing it; out of range: "array index out of bounds (index: 3, len: 3)".
  MessageResult<Value*> at_mut(int64_t index);
  // "array is empty" for an empty array.
  MessageResult<Value*> first_mut();
  MessageResult<Value*> last_mut();

  void push(Value item) { m_items.push(std::move(item)); }
  void reserve(size_t capacity) { m_items.reserve(capacity); }
  // The last item; "array is empty" leaves the array as it was.
  MessageResult<Value> pop();
  // Inserts before the item at `index`, which may be the length (append).
  MessageResult<void> insert(int64_t index, Value value);
  // Removes the item, or answers `default_` (or the out-of-bounds error) and changes nothing.
  MessageResult<Value> remove(int64_t index, std::optional<Value> default_);
  // The items `count` times over; "cannot repeat this array 5 times" when the length overflows.
  MessageResult<Array> repeat(uint64_t count) const;

  // The source-code text: at most 40 items, then ".. (2 items omitted)".
  SharedString repr() const;

  // Item by item with the language's equality.
  friend bool operator==(const Array& a, const Array& b);

 private:
  // The resolved position when `index` lies below `bound` (negative counts from the length).
  std::optional<size_t> locate(int64_t index, size_t bound) const;

  SharedVec<Value> m_items;
};

template <>
inline constexpr bool kTriviallyRelocatable<Array> = true;

static_assert(sizeof(Array) == 8);

namespace array {
// "array index out of bounds (index: 5, len: 3)", with " and no default value was specified" when
// the operation could have taken a default.
SharedString out_of_bounds(int64_t index, size_t len, bool defaultable);

// Calls a function that a collection method was given: the values as unnamed
// positional arguments, record and values placed at the function's own span.
SourceResult<Value> call_func(const Func& func, Engine& engine, Context& context, Value first);
SourceResult<Value> call_func(const Func& func, Engine& engine, Context& context, Value first, Value second);
}  // namespace array

// The argument of `array(value)`: an array as it is, bytes and versions as arrays of integers.
struct ToArray {
  Array array;
};

template <>
struct Reflect<ToArray> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) {
    return v.kind() == ValueKind::Array || v.kind() == ValueKind::Bytes || v.kind() == ValueKind::Version;
  }
};
template <>
struct FromValue<ToArray> {
  static HintedResult<ToArray> from_value(Value v);
};

}  // namespace runel
