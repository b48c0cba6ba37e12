// The calculation module `calc` and the argument kinds its functions share (the trigonometric
// functions' angle argument is in angle_like.h, which brings the angle type along).
//
// The 41 functions are native records generated from defs/foundations/calc.toml (their bodies are
// declared in the generated calc.gen.h); `calc::module` binds them, then the constants inf, pi, tau
// and e. Transcendental results come from the library's own copy of musl's libm, never the
// host's, so they are the same everywhere. Every body is pure and callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/module.h"
#include "runel/syntax/spanned.h"

namespace runel {

// An integer or a float.
struct Num {
  std::variant<int64_t, double> v;

  // The float reading: an integer's nearest double, a float itself.
  double to_f64() const;
};

// An integer, a float or a decimal.
struct DecNum {
  std::variant<int64_t, double, Decimal> v;

  // The float reading of an integer or a float; none for a decimal, which has none.
  std::optional<double> to_f64() const;
};

// The argument of `calc.abs`: already its absolute value when the cast is done, of the kind given.
struct ToAbs {
  Value v;
};

template <>
struct Reflect<Num> {
  static CastInfo input();  // int, float
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Num> {
  static HintedResult<Num> from_value(Value v);
};

template <>
struct Reflect<DecNum> {
  static CastInfo input();  // int, float, decimal
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<DecNum> {
  static HintedResult<DecNum> from_value(Value v);
};
template <>
struct IntoValue<DecNum> {
  static Value into_value(DecNum v);
};

// The absolute value is taken in the cast, so its failures stand at the argument: "the result is
// too large" for the most negative integer, "cannot take absolute value of this length" for a
// length with both an absolute and an em part.
template <>
struct Reflect<ToAbs> {
  static CastInfo input();  // int, float, length, angle, ratio, fraction, decimal
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ToAbs> {
  static HintedResult<ToAbs> from_value(Value v);
};

// What the generated records of `min`, `max` and `log` need of spanned parameters: the description
// of the inner type, and a default producer's value without its (detached) span.
template <>
struct Reflect<Spanned<Value>> {
  static CastInfo input() { return Reflect<Value>::input(); }
  static CastInfo output() { return Reflect<Value>::output(); }
  static bool castable(const Value&) { return true; }
};
template <>
struct IntoValue<Spanned<double>> {
  static Value into_value(Spanned<double> v) { return Value(v.v); }
};

namespace calc {

// The module value "calc": the 41 functions in their fixed order, then inf, pi, tau and e.
Module module();

}  // namespace calc

}  // namespace runel
