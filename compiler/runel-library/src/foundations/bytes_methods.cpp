/*
 * Converts script values into byte buffers and implements the functions that scripts call on them.
 * For both argument types, castable judges by kind alone, while from_value does the conversion and
 * can still fail, as for an array holding 300. Indexing and slicing resolve signed positions
 * through one helper, which accepts the position just past the last byte; each caller then adds
 * the check it needs.
 */
#include "runel/library/foundations/to_bytes.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/gen/foundations/bytes.gen.h"

namespace runel {

CastInfo Reflect<ToBytes>::input() {
  return CastInfo::type(types::str) + CastInfo::type(types::array) + CastInfo::type(types::bytes);
}

bool Reflect<ToBytes>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Str:
    // Symbols are let in as text, although the types listed by input() do not name them.
    case ValueKind::Symbol:
    case ValueKind::Bytes:
    case ValueKind::Array: return true;
    default: return false;
  }
}

CastInfo Reflect<AssetData>::input() { return CastInfo::type(types::str) + CastInfo::type(types::bytes); }

// Unlike ToBytes, this type takes no arrays.
bool Reflect<AssetData>::castable(const Value& v) {
  return v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol || v.kind() == ValueKind::Bytes;
}

HintedResult<AssetData> FromValue<AssetData>::from_value(Value v) {
  // Bytes are handed on as they are; text becomes its characters' bytes through the Str conversion
  // below.
  if (v.kind() == ValueKind::Bytes) return AssetData{v.as<Bytes>()};
  if (!Reflect<AssetData>::castable(v)) return Err(Reflect<AssetData>::input().error(v));
  Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
  return AssetData{Bytes::from_string(text)};
}

HintedResult<ToBytes> FromValue<ToBytes>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol: {
      Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
      return ToBytes{Bytes::from_string(text)};
    }
    case ValueKind::Bytes: return ToBytes{v.as<Bytes>()};
    case ValueKind::Array: {
      const Array& array = v.as<Array>();
      std::vector<uint8_t> data;
      data.reserve(array.size());
      for (const Value* item = array.begin(); item != array.begin() + array.size(); item++) {
        // Items must be integers by kind, so a float such as 1.0 is refused. The first bad item
        // ends the conversion and the bytes gathered so far are dropped.
        if (item->kind() != ValueKind::Int) return Err(CastInfo::type(types::int_).error(*item));
        int64_t n = item->as<int64_t>();
        if (n < 0 || n > 255) return Err(HintedString::new_("number must be between 0 and 255"));
        data.push_back(static_cast<uint8_t>(n));
      }
      return ToBytes{Bytes::from_vec(std::move(data))};
    }
    default: return Err(Reflect<ToBytes>::input().error(v));
  }
}

namespace {

// A negative index counts from the end; none when it lands outside 0..=len.
std::optional<size_t> locate_byte(int64_t index, size_t len) {
  if (index >= 0) {
    // An index equal to len passes, because a slice may start or end there.
    if (static_cast<uint64_t>(index) > len) return std::nullopt;
    return static_cast<size_t>(index);
  }
  // -index cannot overflow here: the most negative index is compared through its magnitude.
  uint64_t back = static_cast<uint64_t>(-(index + 1)) + 1;
  // With len 5, -1 gives 4, -5 gives 0 and -6 gives none. The most negative index has the
  // magnitude 2^63, which fits the unsigned type.
  if (back > len) return std::nullopt;
  return len - static_cast<size_t>(back);
}

SharedString byte_out_of_bounds(int64_t index, size_t len) {
  return SharedString("byte index out of bounds (index: " + std::to_string(index) + ", len: " + std::to_string(len) +
                      ")");
}

}  // namespace

namespace bytes_value {

// The conversion has already happened in from_value when the argument was cast.
Bytes construct(ToBytes value) { return std::move(value.v); }

int64_t len(Bytes self_) { return static_cast<int64_t>(self_.size()); }

MessageResult<Value> at(Bytes self_, int64_t index, std::optional<Value> default_) {
  std::optional<size_t> at = locate_byte(index, self_.size());
  // The helper also accepts len, where no byte exists, so the second test is needed. With three
  // bytes, both 3 and -4 fall through to the default, or to the error if there is none.
  if (at && *at < self_.size()) return Value(int64_t{self_.as_slice()[*at]});
  if (default_) return std::move(*default_);
  SharedString message = byte_out_of_bounds(index, self_.size());
  message.push_str(" and no default value was specified");
  return Err(std::move(message));
}

MessageResult<Bytes> slice(Bytes self_, int64_t start, std::optional<int64_t> end, std::optional<int64_t> count) {
  size_t len = self_.size();
  std::optional<size_t> from = locate_byte(start, len);
  if (!from) return Err(byte_out_of_bounds(start, len));
  // `end` wins over `count` when both are given.
  int64_t last = static_cast<int64_t>(len);
  // The count is added to the resolved start, not to the raw one: with len 10, a start of -4 and a
  // count of 2, the slice runs from 6 to 8. Without end or count it runs to len.
  if (end) {
    last = *end;
  } else if (count) {
    // A sum beyond the integers is out of bounds either way; saturate so the message stays signed.
    if (__builtin_add_overflow(static_cast<int64_t>(*from), *count, &last))
      last = *count > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  std::optional<size_t> to = locate_byte(last, len);
  if (!to) return Err(byte_out_of_bounds(last, len));
  // An end before the start gives an empty slice, not an error, and keeps the subtraction below
  // from wrapping around.
  if (*to < *from) to = from;
  std::span<const uint8_t> bytes = self_.as_slice().subspan(*from, *to - *from);
  return Bytes::from_vec(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace bytes_value

}  // namespace runel
