// The float constructor's argument cast (`ToFloat`). The float type's operations are declared
// with their records (gen/foundations/float.gen.h); all are pure and run on any thread.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"

namespace runel {

// The float constructor's argument, converted: an int (nearest float), a float, a bool (0.0 or
// 1.0), a ratio (40% is 0.4), a decimal (nearest float), or a string or symbol parsed as a decimal
// number: an optional sign, digits with an optional point and exponent, or inf, infinity and nan
// in any case; U+2212 MINUS SIGN counts as "-". A text that does not parse fails with "invalid
// float: " and the text as written.
struct ToFloat {
  double v;
};

template <>
struct Reflect<ToFloat> {
  // float, bool, int, decimal, ratio or str, in this order.
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ToFloat> {
  static HintedResult<ToFloat> from_value(Value v);
};

// A float greater than zero, from an int or a float; zero, a negative number and NaN fail with
// "number must be positive".
struct PositiveF64 {
  double v;
};

template <>
struct Reflect<PositiveF64> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int || v.kind() == ValueKind::Float; }
};
template <>
struct FromValue<PositiveF64> {
  static HintedResult<PositiveF64> from_value(Value v);
};

}  // namespace runel
