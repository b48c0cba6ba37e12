// The argument casts of the datetime functions: a month number, the offset of `today` and a
// display pattern, parsed once when the argument is cast.
//
// Plain values; copy them freely and share them across threads.
#pragma once

#include <cstdint>
#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/datetime_format.h"

namespace runel {

// A month argument: an integer from 1 to 12.
struct Month {
  uint8_t number = 1;
};

// A pattern's text and its items.
struct DisplayPattern {
  Str text;
  FormatItems items;
};

// Integers outside 0 to 255 fail as unsigned 8-bit numbers do, the rest outside 1 to 12 with
// "month is invalid".
template <>
struct Reflect<Month> {
  static CastInfo input() { return CastInfo::type(types::int_); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int; }
};
template <>
struct FromValue<Month> {
  static HintedResult<Month> from_value(Value v);
};
template <>
struct IntoValue<Month> {
  static Value into_value(Month v) { return Value(int64_t{v.number}); }
};

// An integer is a number of hours, a duration is taken as it is.
template <>
struct Reflect<TodayOffset> {
  static CastInfo input() { return CastInfo::type(types::duration) + CastInfo::type(types::int_); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Duration || v.kind() == ValueKind::Int; }
};
template <>
struct FromValue<TodayOffset> {
  static HintedResult<TodayOffset> from_value(Value v);
};
template <>
struct IntoValue<TodayOffset> {
  static Value into_value(TodayOffset v) { return Value(v.duration); }
};

// A string or a symbol's text that parses as a format description.
template <>
struct Reflect<DisplayPattern> {
  static CastInfo input() { return Reflect<Str>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<DisplayPattern> {
  static HintedResult<DisplayPattern> from_value(Value v);
};
template <>
struct IntoValue<DisplayPattern> {
  static Value into_value(DisplayPattern v) { return Value(std::move(v.text)); }
};

}  // namespace runel
