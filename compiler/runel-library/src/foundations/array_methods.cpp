// The array methods that rearrange, cut, search and count items without calling functions.
//
// Every body receives the wrapper's own copy of the receiver, so changing it never reaches the
// caller's array; consuming bodies move items out of that copy when nobody else holds it.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/array.gen.h"

namespace runel::array {

namespace {

// A slice bound: negative counts from the length, the length itself is allowed.
MessageResult<size_t> slice_bound(int64_t given, size_t len) {
  // With five items, -2 resolves to 3 and 5 stays 5, which is a valid end, while 6 and -6 are
  // errors. The error quotes the bound as given, not the resolved one.
  auto signed_len = static_cast<int64_t>(len);
  int64_t resolved = given < 0 ? signed_len + given : given;
  if (resolved < 0 || resolved > signed_len) return Err(out_of_bounds(given, len, false));
  return static_cast<size_t>(resolved);
}

SharedString type_name(const Value& v) { return SharedString(v.ty().long_name()); }

}  // namespace

size_t len(Array self_) { return self_.size(); }

MessageResult<Value> first(Array self_, std::optional<Value> default_) {
  if (!self_.empty()) return *self_.begin();
  if (default_) return std::move(*default_);
  return Err(SharedString("array is empty"));
}

MessageResult<Value> last(Array self_, std::optional<Value> default_) {
  // Stepping back from the end is valid only because the array was found not to be empty.
  if (!self_.empty()) return *(self_.end() - 1);
  if (default_) return std::move(*default_);
  return Err(SharedString("array is empty"));
}

MessageResult<Value> at(Array self_, int64_t index, std::optional<Value> default_) {
  return self_.at(index, std::move(default_));
}

NoneValue push(Array self_, Value value) {
  self_.push(std::move(value));
  return {};
}

MessageResult<Value> pop(Array self_) { return self_.pop(); }

// The edit itself yields nothing, so success is turned into the language's none value and an error
// is passed on as it is.
MessageResult<NoneValue> insert(Array self_, int64_t index, Value value) {
  MessageResult<void> done = self_.insert(index, std::move(value));
  if (done.is_err()) return Err(done.release_error());
  return NoneValue{};
}

MessageResult<Value> remove(Array self_, int64_t index, std::optional<Value> default_) {
  return self_.remove(index, std::move(default_));
}

// The end is exclusive. With five items, start 1 and count 3 give the end 4 and so the items at 1,
// 2 and 3; start -2 alone resolves to 3 and runs to the length. Both bounds go through
// `slice_bound`, so a start or end outside the array is an error rather than being clipped.
MessageResult<Array> slice(Array self_, int64_t start, std::optional<int64_t> end, std::optional<int64_t> count) {
  if (end && count) return Err(SharedString("`end` and `count` are mutually exclusive"));
  size_t len = self_.size();
  size_t from = RUNEL_TRY(slice_bound(start, len));
  int64_t end_value = static_cast<int64_t>(len);
  if (end) {
    end_value = *end;
  } else if (count) {
    // A sum beyond the integers is out of range anyway; saturate so the message stays meaningful.
    if (__builtin_add_overflow(static_cast<int64_t>(from), *count, &end_value)) {
      end_value = *count < 0 ? INT64_MIN : INT64_MAX;
    }
  }
  size_t to = RUNEL_TRY(slice_bound(end_value, len));
  // An end at or before the start gives an empty array, not an error. The test also keeps the
  // subtraction below from wrapping.
  if (to <= from) return Array();
  return Array::from(self_.as_slice().subspan(from, to - from));
}

bool contains(Array self_, Value value) {
  for (const Value& item : self_) {
    if (ops::equal(item, value)) return true;
  }
  return false;
}

namespace {

// How many items a range holds, saturated: a count past the value budget fails anyway.
uint64_t range_len(int64_t start, int64_t end, int64_t step, bool inclusive) {
  // The distance between two 64-bit integers can exceed 64 bits, and the smallest step has no
  // 64-bit negation, so all of this is done in 128 bits. A step that points away from the end
  // makes the distance negative, and the count stays 0. The step must not be zero, which `range`
  // ensures through NonZero.
  const __int128 distance = step > 0 ? __int128{end} - start : __int128{start} - end;
  const __int128 stride = step > 0 ? __int128{step} : -__int128{step};
  __int128 count = 0;
  // An inclusive range counts its start as well: 0 to 9 by 3 gives 9 / 3 + 1 = 4 items, and equal
  // ends give one.
  if (inclusive && distance >= 0) count = distance / stride + 1;
  // Rounds up, because a partial stride still holds an item: 0 to 10 by 3 gives (10 + 2) / 3 = 4,
  // namely 0, 3, 6 and 9.
  if (!inclusive && distance > 0) count = (distance + stride - 1) / stride;
  // The full inclusive span of int64_t with step 1 holds 2^64 items, one more than fits, hence the
  // saturation.
  return static_cast<uint64_t>(std::min<__int128>(count, UINT64_MAX));
}

}  // namespace

// A lone positional argument is the end and the start becomes 0, so 5 gives 0 to 4, while 2 and 5
// give 2 to 4. What the first one means is therefore settled only after trying to take a second.
SourceResult<Array> range(Args& args) {
  bool inclusive = RUNEL_TRY(args.take_named<bool>("inclusive")).value_or(false);
  std::optional<NonZero<int64_t>> step_given = RUNEL_TRY(args.take_named<NonZero<int64_t>>("step"));
  int64_t step = step_given ? step_given->get() : 1;
  std::optional<int64_t> first = RUNEL_TRY(args.take_positional<int64_t>());
  if (!first) return Err(Diagnostics{args.missing_argument("end")});
  std::optional<int64_t> second = RUNEL_TRY(args.take_positional<int64_t>());
  int64_t start = second ? *first : 0;
  int64_t end = second ? *second : *first;

  uint64_t len = range_len(start, end, step, inclusive);
  // This has to come before the reservation, as the length may be as large as UINT64_MAX.
  if (MessageResult<void> size = limits::check_value_size(len, sizeof(Value)); size.is_err()) {
    return Err(HintedString(size.release_error()).into_diagnostics(args.span()));
  }
  Array out;
  out.reserve(len);
  // Unsigned steps wrap instead of overflowing past the last item; every item is in range.
  uint64_t x = static_cast<uint64_t>(start);
  for (uint64_t i = 0; i < len; i++, x += static_cast<uint64_t>(step)) out.push(Value(static_cast<int64_t>(x)));
  return out;
}

MessageResult<Array> enumerate(Array self_, int64_t start) {
  Array out;
  out.reserve(self_.size());
  int64_t i = 0;
  for (Value& item : std::move(self_).into_values()) {
    int64_t index;
    // The sum is checked per item, so only an index that is really needed can fail: starting at
    // the largest integer works for one item and fails at the second.
    if (__builtin_add_overflow(start, i, &index)) return Err(SharedString("array index is too large"));
    out.push(Value(Array{Value(index), std::move(item)}));
    i++;
  }
  return out;
}

// Takes the raw arguments because the number of further arrays is open. The receiver comes off
// first, so the positional items counted afterwards are exactly the other arrays.
SourceResult<Array> zip(Args& args) {
  Array self_ = RUNEL_TRY(args.expect_positional<Array>("self"));
  bool exact = RUNEL_TRY(args.take_named<bool>("exact")).value_or(false);
  size_t remaining = 0;
  for (const Arg& arg : args.items()) remaining += arg.name ? 0 : 1;

  size_t len = self_.size();
  if (remaining == 0) {
    Array out;
    out.reserve(len);
    for (Value& item : std::move(self_).into_values()) out.push(Value(Array{std::move(item)}));
    return out;
  }

  std::vector<Spanned<Array>> others;
  others.reserve(remaining);
  // The dereference relies on the count just made: there is a positional argument left for each
  // round. A wrong type has already returned through the macro.
  for (size_t i = 0; i < remaining; i++) others.push_back(*RUNEL_TRY(args.take_positional<Spanned<Array>>()));

  if (exact) {
    Diagnostics errors;
    // The loop gathers every mismatch before failing, so each array of the wrong length is
    // reported at its own place.
    for (const Spanned<Array>& other : others) {
      if (other.v.size() == len) continue;
      std::string message =
          fmt::format("{}array has different length ({}) from first array ({})", others.size() == 1 ? "second " : "",
                      other.v.size(), len);
      errors.push(CompilerDiagnostic::error_at(other.span, SharedString(message)));
    }
    if (!errors.empty()) return Err(std::move(errors));
  }

  size_t rows = len;
  // Without `exact` the shortest array decides: lengths 4, 2 and 3 give two rows, and surplus
  // items are dropped.
  for (const Spanned<Array>& other : others) rows = std::min(rows, other.v.size());
  std::vector<std::vector<Value>> columns;
  columns.reserve(others.size() + 1);
  columns.push_back(std::move(self_).into_values());
  for (Spanned<Array>& other : others) columns.push_back(std::move(other.v).into_values());
  Array out;
  out.reserve(rows);
  for (size_t r = 0; r < rows; r++) {
    Array row;
    row.reserve(columns.size());
    // Each cell is read once, so it can be moved; `rows` is at most the length of the shortest
    // column, which keeps `r` in range.
    for (std::vector<Value>& column : columns) row.push(std::move(column[r]));
    out.push(Value(std::move(row)));
  }
  return out;
}

namespace {

// How many items `array` flattens to, counted no further than `cap`: nested arrays may be one
// shared array many times over, so a small value can flatten to a huge one.
uint64_t flat_len(const Array& array, uint64_t cap) {
  // Counting stops at `cap` + 1, which is enough to show that the limit is passed. The walk only
  // borrows the nested arrays, so they must stay unchanged while it runs.
  uint64_t count = 0;
  std::vector<std::pair<const Array*, size_t>> levels{{&array, 0}};
  while (!levels.empty() && count <= cap) {
    auto& [items, next] = levels.back();
    if (next == items->size()) {
      levels.pop_back();
      continue;
    }
    const Value& item = items->as_slice()[next++];
    if (item.is<Array>()) {
      levels.emplace_back(&item.as<Array>(), 0);
    } else {
      count++;
    }
  }
  return count;
}

}  // namespace

// Measures first and moves second, so a value that would grow too large is refused before anything
// is expanded. Items come out in depth-first order: `(1, (2, (3,)), 4)` becomes `(1, 2, 3, 4)`,
// and empty inner arrays vanish.
MessageResult<Array> flatten(Array self_) {
  uint64_t len = flat_len(self_, limits::MAX_VALUE_BYTES / sizeof(Value));
  RUNEL_TRY(limits::check_value_size(len, sizeof(Value)));
  Array out;
  out.reserve(len);
  // An explicit stack of partly walked levels: nesting may be far deeper than the call stack.
  std::vector<std::pair<std::vector<Value>, size_t>> levels;
  levels.emplace_back(std::move(self_).into_values(), 0);
  while (!levels.empty()) {
    auto& [items, next] = levels.back();
    if (next == items.size()) {
      levels.pop_back();
      continue;
    }
    // The item is taken and `next` advanced before a level is added, since growing `levels` can
    // move its elements and leave `items` and `next` dangling.
    Value item = std::move(items[next++]);
    if (item.is<Array>()) {
      levels.emplace_back(std::move(item).take<Array>().into_values(), 0);
    } else {
      out.push(std::move(item));
    }
  }
  return out;
}

Array rev(Array self_) {
  std::vector<Value> items = std::move(self_).into_values();
  Array out;
  out.reserve(items.size());
  for (auto it = items.rbegin(); it != items.rend(); ++it) out.push(std::move(*it));
  return out;
}

// Each match ends a piece and is dropped itself, so n matches give n + 1 pieces, some perhaps
// empty: `(1, 0, 2, 0)` split at 0 gives `(1,)`, `(2,)` and `()`.
Array split(Array self_, Value at) {
  Array out;
  Array piece;
  for (const Value& item : self_) {
    if (ops::equal(item, at)) {
      out.push(Value(std::move(piece)));
      piece = Array();
    } else {
      piece.push(item);
    }
  }
  // The last piece is added even when empty, so an empty array yields one empty piece.
  out.push(Value(std::move(piece)));
  return out;
}

Array intersperse(Array self_, Value separator) {
  Array out;
  // Must precede the reservation, where twice zero minus one would wrap to a huge size. Otherwise
  // n items need n - 1 separators.
  if (self_.empty()) return out;
  out.reserve(2 * self_.size() - 1);
  bool first = true;
  for (Value& item : std::move(self_).into_values()) {
    if (!first) out.push(separator);
    out.push(std::move(item));
    first = false;
  }
  return out;
}

// Five items in chunks of 2 give lengths 2, 2 and 1; `exact` drops the short one. Only the final
// chunk can be short, so breaking there loses no full chunk.
Array chunks(Array self_, NonZero<uint64_t> chunk_size, bool exact) {
  size_t size = chunk_size.get();
  size_t len = self_.size();
  Array out;
  // The step is capped by what remains, so even an enormous chunk size cannot overflow `start`.
  for (size_t start = 0; start < len; start += std::min(size, len - start)) {
    size_t count = std::min(size, len - start);
    if (exact && count < size) break;
    out.push(Value(Array::from(self_.as_slice().subspan(start, count))));
  }
  return out;
}

MessageResult<Array> windows(Array self_, NonZero<uint64_t> window_size) {
  size_t size = window_size.get();
  size_t len = self_.size();
  Array out;
  // Fewer items than one window is no error. The test also keeps `len - size + 1` from wrapping
  // below; five items with size 3 give 3 windows.
  if (size > len) return out;
  // Each window is an array of its own: the items made grow with the square of the length.
  RUNEL_TRY(limits::check_value_size(len - size + 1, (size + 1) * sizeof(Value)));
  out.reserve(len - size + 1);
  for (size_t start = 0; start + size <= len; start++) {
    out.push(Value(Array::from(self_.as_slice().subspan(start, size))));
  }
  return out;
}

// Each item must be an array of exactly two with a string key. The first that is not ends the
// conversion, and the entries gathered so far are dropped.
MessageResult<Dict> to_dict(Array self_) {
  Dict out;
  for (Value& item : std::move(self_).into_values()) {
    if (!item.is<Array>()) return Err(SharedString("expected (str, any) pairs, found " + type_name(item).str()));
    const Array& pair = item.as<Array>();
    if (pair.size() != 2) return Err(SharedString(fmt::format("expected pairs of length 2, found length {}", pair.size())));
    // The length check above makes both this read and the one at `begin() + 1` valid. `pair`
    // borrows from `item`, so key and value are copied out of it.
    const Value& key = *pair.begin();
    SharedString key_type = type_name(key);
    HintedResult<Str> name = FromValue<Str>::from_value(key);
    if (name.is_err()) return Err(SharedString("expected key of type str, found " + key_type.str()));
    out.insert(name.release_value(), *(pair.begin() + 1));
  }
  return out;
}

}  // namespace runel::array
