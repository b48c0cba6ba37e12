/*
 * Translates script values into the argument types of the calculation functions and builds the
 * module that exposes those functions. For each argument type, input() lists the accepted types
 * for error messages, castable tests the kind and from_value unpacks the value, so the three must
 * be changed together. Numbers keep their original kind, which lets the functions choose integer,
 * float or decimal arithmetic later. ToAbs differs: its from_value already computes the absolute
 * value, and abs just hands it out. The detail helpers are shared with the other calculation
 * sources.
 */
#include "runel/library/foundations/calc.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "runel/library/foundations/angle_like.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/calc.gen.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"

#include "calc_detail.h"

namespace runel {

// ---- Argument kinds -----------------------------------------------------------------------------

double Num::to_f64() const {
  // Beyond 2^53 in magnitude not every integer has a double, so large ones are rounded: 2^53 + 1
  // becomes 2^53.
  if (const int64_t* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}

std::optional<double> DecNum::to_f64() const {
  if (const int64_t* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const double* f = std::get_if<double>(&v)) return *f;
  // A decimal has no float reading here, so a caller that dereferences the result must have ruled
  // decimals out first.
  return std::nullopt;
}

double AngleLike::to_rad() const {
  // Plain numbers, integers and floats alike, count as radians.
  if (const int64_t* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const double* f = std::get_if<double>(&v)) return *f;
  return std::get<Angle>(v).to_rad();
}

CastInfo Reflect<Num>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::float_); }

bool Reflect<Num>::castable(const Value& v) { return v.kind() == ValueKind::Int || v.kind() == ValueKind::Float; }

HintedResult<Num> FromValue<Num>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) return Num{v.as<int64_t>()};
  if (v.kind() == ValueKind::Float) return Num{v.as<double>()};
  return Err(Reflect<Num>::input().error(v));
}

CastInfo Reflect<DecNum>::input() {
  return CastInfo::type(types::int_) + CastInfo::type(types::float_) + CastInfo::type(types::decimal);
}

bool Reflect<DecNum>::castable(const Value& v) {
  return v.kind() == ValueKind::Int || v.kind() == ValueKind::Float || v.kind() == ValueKind::Decimal;
}

HintedResult<DecNum> FromValue<DecNum>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) return DecNum{v.as<int64_t>()};
  if (v.kind() == ValueKind::Float) return DecNum{v.as<double>()};
  if (v.kind() == ValueKind::Decimal) return DecNum{v.as<Decimal>()};
  return Err(Reflect<DecNum>::input().error(v));
}

Value IntoValue<DecNum>::into_value(DecNum v) {
  // The visit passes on the alternative that is held, so an integer result stays an integer and a
  // decimal stays a decimal.
  return std::visit([](auto x) { return Value(x); }, v.v);
}

CastInfo Reflect<AngleLike>::input() {
  return CastInfo::type(types::int_) + CastInfo::type(types::float_) + CastInfo::type(types::angle);
}

bool Reflect<AngleLike>::castable(const Value& v) {
  return v.kind() == ValueKind::Angle || v.kind() == ValueKind::Float || v.kind() == ValueKind::Int;
}

HintedResult<AngleLike> FromValue<AngleLike>::from_value(Value v) {
  if (v.kind() == ValueKind::Angle) return AngleLike{v.as<Angle>()};
  if (v.kind() == ValueKind::Float) return AngleLike{v.as<double>()};
  if (v.kind() == ValueKind::Int) return AngleLike{v.as<int64_t>()};
  return Err(Reflect<AngleLike>::input().error(v));
}

CastInfo Reflect<ToAbs>::input() {
  return CastInfo::type(types::int_) + CastInfo::type(types::float_) + CastInfo::type(types::length) +
         CastInfo::type(types::angle) + CastInfo::type(types::ratio) + CastInfo::type(types::fraction) +
         CastInfo::type(types::decimal);
}

bool Reflect<ToAbs>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Int:
    case ValueKind::Float:
    case ValueKind::Length:
    case ValueKind::Angle:
    case ValueKind::Ratio:
    case ValueKind::Fraction:
    case ValueKind::Decimal:
      return true;
    default:
      return false;
  }
}

HintedResult<ToAbs> FromValue<ToAbs>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Int: {
      int64_t n = v.as<int64_t>();
      // The most negative integer has no positive counterpart: its magnitude 2^63 is one above the
      // maximum, and negating it would be undefined behaviour.
      if (n == std::numeric_limits<int64_t>::min()) return Err(HintedString(SharedString(calc::detail::kTooLarge)));
      return ToAbs{Value(n < 0 ? -n : n)};
    }
    case ValueKind::Float:
      return ToAbs{Value(std::fabs(v.as<double>()))};
    case ValueKind::Length: {
      Length length = v.as<Length>();
      // With both parts set, the sign depends on the font size, which is not known here: 10pt -
      // 1em is positive at 8pt and negative at 12pt. With one part zero, the absolute value of
      // each part is the right answer, so -2em becomes 2em.
      if (!length.abs.is_zero() && !length.em.is_zero()) {
        return Err(HintedString(SharedString("cannot take absolute value of this length")));
      }
      return ToAbs{Value(Length(length.abs.abs(), Em(std::fabs(length.em.get()))))};
    }
    case ValueKind::Angle:
      // Angles, ratios and fractions are unwrapped to their float, made positive and wrapped
      // again, so the result keeps the type of the argument.
      return ToAbs{Value(Angle::rad(std::fabs(v.as<Angle>().to_rad())))};
    case ValueKind::Ratio:
      return ToAbs{Value(Ratio(std::fabs(v.as<Ratio>().get())))};
    case ValueKind::Fraction:
      return ToAbs{Value(Fr(std::fabs(v.as<Fr>().get())))};
    case ValueKind::Decimal:
      return ToAbs{Value(v.as<Decimal>().abs())};
    default:
      return Err(Reflect<ToAbs>::input().error(v));
  }
}

namespace calc {

// ---- Shared helpers -----------------------------------------------------------------------------

namespace detail {

Diagnostics error_at(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

HintedString mixed_kinds() {
  // The hint is part of the error, so every operation that refuses this mix suggests the same
  // explicit cast.
  return HintedString(SharedString("cannot apply this operation to a decimal and a float"))
      .and_hint_str("if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`");
}

MessageResult<int64_t> float_to_int(double value) {
  // NaN has to be caught first: it compares false with everything, so it would pass the range test
  // below and reach a cast that is undefined for it.
  if (std::isnan(value)) return int64_t{0};
  // The bound is exactly 2^63, which a double can hold, while 2^63 - 1 would round up to it.
  // Infinities are refused here too, and so is -2^63, although it would fit.
  if (std::fabs(value) >= 9223372036854775808.0) return Err(SharedString(kTooLarge));
  // The cast cuts toward zero, so callers that want another rounding must apply it before the
  // call.
  return static_cast<int64_t>(value);
}

bool is_normal(double value) { return std::fpclassify(value) == FP_NORMAL; }

}  // namespace detail

// ---- The module ---------------------------------------------------------------------------------

Value abs(ToAbs value) { return std::move(value.v); }

Module module() {
  Scope scope = Scope::new_();
  // Scripts reach just the functions listed here, so a new one needs an entry as well as its
  // definition.
  for (const NativeFuncData* func : {
           &kCalcAbs,   &kCalcPow,   &kCalcExp,   &kCalcSqrt,  &kCalcRoot,      &kCalcSin,       &kCalcCos,
           &kCalcTan,   &kCalcAsin,  &kCalcAcos,  &kCalcAtan,  &kCalcAtan2,     &kCalcSinh,      &kCalcCosh,
           &kCalcTanh,  &kCalcAsinh, &kCalcAcosh, &kCalcAtanh, &kCalcLog,       &kCalcLn,        &kCalcErf,
           &kCalcFact,  &kCalcPerm,  &kCalcBinom, &kCalcGcd,   &kCalcLcm,       &kCalcFloor,     &kCalcCeil,
           &kCalcTrunc, &kCalcFract, &kCalcRound, &kCalcClamp, &kCalcMin,       &kCalcMax,       &kCalcEven,
           &kCalcOdd,   &kCalcRem,   &kCalcDivEuclid, &kCalcRemEuclid, &kCalcQuo, &kCalcNorm,
       }) {
    scope.define_func_with_data(*func);
  }
  scope.define_value("inf", Value(std::numeric_limits<double>::infinity()));
  scope.define_value("pi", Value(std::numbers::pi));
  // Doubling a float is exact, so tau is exactly twice the pi defined above.
  scope.define_value("tau", Value(2.0 * std::numbers::pi));
  scope.define_value("e", Value(std::numbers::e));
  return Module::new_(SharedString("calc"), std::move(scope));
}

}  // namespace calc

}  // namespace runel
