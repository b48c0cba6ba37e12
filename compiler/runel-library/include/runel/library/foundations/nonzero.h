// NonZero<T>: an integer setting that may not be zero: counts, columns, levels (unsigned, so at
// least 1) and signed steps (anything but 0).
//
// A plain integer wrapper; copy it freely.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "runel/library/foundations/cast.h"

namespace runel {

template <class T>
class NonZero {
  static_assert(std::is_same_v<T, uint64_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, int64_t>);

 public:
  // Null when `value` is zero.
  static std::optional<NonZero> make(T value) {
    if (value == 0) return std::nullopt;
    return NonZero(value);
  }

  constexpr T get() const { return m_value; }
  // As element fields hash and print their stored settings.
  void hash(StableHasher& h) const { stable_hash(h, m_value); }
  std::string debug() const { return std::to_string(m_value); }

  friend bool operator==(NonZero, NonZero) = default;
  friend auto operator<=>(NonZero, NonZero) = default;

 private:
  constexpr explicit NonZero(T value) : m_value(value) {}

  T m_value;
};

// An integer value: unsigned counts fail below 1 with "number must be positive" (and above the
// type's range with "number too large"), signed ones fail at 0 with "number must not be zero";
// other values with the mismatch naming only `integer`.
template <class T>
struct NonZeroCast {
  static CastInfo input() { return CastInfo::type(types::int_); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int; }
  static HintedResult<NonZero<T>> from_value(Value v);
  static Value into_value(NonZero<T> v) { return Value(static_cast<int64_t>(v.get())); }
};

template <class T>
struct Reflect<NonZero<T>> : NonZeroCast<T> {};
template <class T>
struct FromValue<NonZero<T>> : NonZeroCast<T> {};
template <class T>
struct IntoValue<NonZero<T>> : NonZeroCast<T> {};

}  // namespace runel
