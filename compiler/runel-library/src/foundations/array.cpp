/*
 * Implements the array value's own operations: bounds-checked reading and editing, repetition,
 * printing, comparison and conversion from bytes and versions. Signed indices are resolved by
 * `locate`, whose `bound` lets insertion accept one position more than reading does, and failures
 * share the message of `out_of_bounds`. Item lists can be shared between arrays, so the code asks
 * `is_unique` before it moves items out instead of copying them. Destruction and both assignments
 * pass the old list to `release_deep`, which keeps the release of deeply nested arrays off the
 * call stack.
 */
#include "runel/library/foundations/array.h"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/version.h"
#include "runel/library/gen/foundations/array.gen.h"

namespace runel {

namespace {

// Releases items whose arrays may nest far deeper than the stack allows: every unshared inner
// array is emptied into a work list before its holder goes, so no release recurses.
bool holds_unique_array(const SharedVec<Value>& items) {
  // Looking one level down is enough: a shared array merely loses a reference when its item goes,
  // and an empty one has nothing below it. Only an unshared array with items would start a nested
  // release.
  for (const Value& item : items) {
    if (item.is<Array>() && !item.as<Array>().empty() && item.as<Array>().is_unique()) return true;
  }
  return false;
}

// For `(((1,),),)` the outer list is queued first; while it is emptied, the items of the middle
// array join the queue, and then those of the innermost. Depth thus costs rounds of the loop
// instead of stack frames. A shared list returns at once, since dropping one reference releases no
// items.
void release_deep(SharedVec<Value> items) {
  // Flat arrays, the common case, are released by the vector itself without a work list.
  if (items.empty() || !items.is_unique() || !holds_unique_array(items)) return;
  std::vector<SharedVec<Value>> pending;
  pending.push_back(std::move(items));
  while (!pending.empty()) {
    SharedVec<Value> vec = std::move(pending.back());
    pending.pop_back();
    for (Value& item : vec.make_mut()) {
      if (!item.is<Array>()) continue;
      Array& inner = item.as_mut<Array>();
      // A shared inner array must keep its items for its other holders, so it is left alone.
      if (inner.empty() || !inner.is_unique()) continue;
      pending.push_back(std::move(inner).into_items());
    }
  }
}

// Representations shown before the rest is summarised.
constexpr size_t kReprItems = 40;

}  // namespace

Array::~Array() { release_deep(std::move(m_items)); }

Array& Array::operator=(const Array& other) {
  if (this != &other) {
    // The new list is stored before the old one is released, because `other` may itself sit inside
    // the old items, as when an array is replaced by one of its own elements.
    SharedVec<Value> old = std::exchange(m_items, other.m_items);
    release_deep(std::move(old));
  }
  return *this;
}

Array& Array::operator=(Array&& other) noexcept {
  if (this != &other) {
    // As in the copy assignment, `other` may live in the old items, so its list is taken before
    // they go.
    SharedVec<Value> old = std::exchange(m_items, std::move(other.m_items));
    release_deep(std::move(old));
  }
  return *this;
}

Array Array::from(std::span<const Value> values) {
  if (values.empty()) return Array();
  SharedVec<Value> items;
  items.extend(values);
  return Array(std::move(items));
}

// Items are moved only when no other array shares the list; otherwise they are copied, so that the
// other holders keep theirs. This array ends up empty in both cases, so callers must read its size
// beforehand.
std::vector<Value> Array::into_values() && {
  std::vector<Value> out;
  out.reserve(size());
  if (m_items.is_unique()) {
    for (Value& item : m_items.make_mut()) out.push_back(std::move(item));
  } else {
    for (const Value& item : m_items) out.push_back(item);
  }
  m_items.clear();
  return out;
}

// `bound` is the number of positions allowed: the size for existing items, one more for insertion.
// With three items, index -1 resolves to 2 and -4 to -1, which is rejected; index 3 passes only
// with a bound of 4. Adding a negative index to a length that is never negative cannot overflow.
std::optional<size_t> Array::locate(int64_t index, size_t bound) const {
  // The length fits an int64_t: no buffer holds 2^63 values.
  auto len = static_cast<int64_t>(size());
  int64_t resolved = index < 0 ? len + index : index;
  if (resolved < 0 || static_cast<uint64_t>(resolved) >= bound) return std::nullopt;
  return static_cast<size_t>(resolved);
}

// The pointer leads into the array's own storage, so it must not outlive a change to the array. An
// index out of range gives null.
const Value* Array::at(int64_t index) const {
  std::optional<size_t> at = locate(index, size());
  return at ? &m_items[*at] : nullptr;
}

MessageResult<Value> Array::at(int64_t index, std::optional<Value> default_) const {
  if (const Value* item = at(index)) return *item;
  if (default_) return std::move(*default_);
  return Err(array::out_of_bounds(index, size(), true));
}

MessageResult<Value*> Array::at_mut(int64_t index) {
  std::optional<size_t> at = locate(index, size());
  if (!at) return Err(array::out_of_bounds(index, size(), false));
  return &m_items.at_mut(*at);
}

MessageResult<Value*> Array::first_mut() {
  std::span<Value> items = m_items.make_mut();
  if (items.empty()) return Err(SharedString("array is empty"));
  return &items.front();
}

MessageResult<Value*> Array::last_mut() {
  std::span<Value> items = m_items.make_mut();
  if (items.empty()) return Err(SharedString("array is empty"));
  return &items.back();
}

MessageResult<Value> Array::pop() {
  if (empty()) return Err(SharedString("array is empty"));
  return m_items.pop_back();
}

MessageResult<void> Array::insert(int64_t index, Value value) {
  // The larger bound lets an index equal to the length append, while the error still reports the
  // real length.
  std::optional<size_t> at = locate(index, size() + 1);
  if (!at) return Err(array::out_of_bounds(index, size(), false));
  m_items.insert(*at, std::move(value));
  return {};
}

// The default is returned only for an index out of range, and the array is then left as it was.
MessageResult<Value> Array::remove(int64_t index, std::optional<Value> default_) {
  std::optional<size_t> at = locate(index, size());
  if (at) return m_items.remove(*at);
  if (default_) return std::move(*default_);
  return Err(array::out_of_bounds(index, size(), true));
}

MessageResult<Array> Array::repeat(uint64_t count) const {
  uint64_t total, bytes;
  // The byte size is checked too: a length that fits but cannot be allocated must not abort.
  if (__builtin_mul_overflow(static_cast<uint64_t>(size()), count, &total) ||
      __builtin_mul_overflow(total, static_cast<uint64_t>(sizeof(Value)), &bytes)) {
    return Err(SharedString(fmt::format("cannot repeat this array {} times", count)));
  }
  // A single repetition returns before the size limit is consulted, so it succeeds for an array of
  // any length.
  if (count == 1) return *this;
  // This has to follow the overflow test, as a wrapped total could look small enough to pass.
  RUNEL_TRY(limits::check_value_size(total, sizeof(Value)));
  SharedVec<Value> out;
  out.reserve(total);
  for (uint64_t i = 0; i < count; i++) out.extend(as_slice());
  return Array(std::move(out));
}

// An array of 45 items prints the first 40 followed by `.. (5 items omitted)`, so the output names
// the rest without formatting it.
SharedString Array::repr() const {
  size_t shown = std::min(size(), kReprItems);
  std::vector<SharedString> parts;
  parts.reserve(shown + 1);
  for (size_t i = 0; i < shown; i++) parts.push_back(m_items[i].repr());
  if (size() > kReprItems) parts.push_back(SharedString(fmt::format(".. ({} items omitted)", size() - kReprItems)));
  return repr::repr_paren_list(parts, size() == 1);
}

// Comparing the lengths first makes indexing `b` by the positions of `a` valid.
bool operator==(const Array& a, const Array& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!a.m_items[i].eq(b.m_items[i])) return false;
  }
  return true;
}

// The index is reported as the caller gave it, before negative values are resolved. `defaultable`
// is true for the lookups that accept a default.
SharedString array::out_of_bounds(int64_t index, size_t len, bool defaultable) {
  return SharedString(fmt::format("array index out of bounds (index: {}, len: {}){}", index, len,
                                  defaultable ? " and no default value was specified" : ""));
}

CastInfo Reflect<ToArray>::input() {
  return CastInfo::type(types::array) + CastInfo::type(types::bytes) + CastInfo::type(types::version);
}

// An array is taken over as it is. Bytes and version components become integers one by one, so the
// version 1.2.0 gives `(1, 2, 0)`; both unsigned element types fit an int64_t without loss.
HintedResult<ToArray> FromValue<ToArray>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Array: return ToArray{std::move(v).take<Array>()};
    case ValueKind::Bytes: {
      Array out;
      const Bytes& bytes = v.as<Bytes>();
      out.reserve(bytes.size());
      for (uint8_t byte : bytes.as_slice()) out.push(Value(int64_t{byte}));
      return ToArray{std::move(out)};
    }
    case ValueKind::Version: {
      Array out;
      const SharedVec<uint32_t>& components = v.as<Version>().components();
      out.reserve(components.size());
      for (uint32_t component : components) out.push(Value(int64_t{component}));
      return ToArray{std::move(out)};
    }
    default: return Err(Reflect<ToArray>::input().error(v));
  }
}

Array array::construct(ToArray value) { return std::move(value.array); }

}  // namespace runel
