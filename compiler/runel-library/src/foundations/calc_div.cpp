// Division, remainders and rounding on integers, floats and decimals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runel/library/foundations/calc.h"
#include "runel/library/gen/foundations/calc.gen.h"
#include "runel/utils/round.h"

#include "calc_detail.h"

namespace runel::calc {

namespace {

using detail::error_at;
using detail::kTooLarge;

// Dividing this value by -1 would give 2^63, which does not fit and is undefined behaviour, so the
// integer branches test for that pair before they divide.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr std::string_view kTooSmall = "dividend too small compared to divisor";

bool is_zero(const DecNum& n) {
  if (const int64_t* i = std::get_if<int64_t>(&n.v)) return *i == 0;
  // Negative zero compares equal and counts as zero; NaN does not, and goes on to the float
  // arithmetic.
  if (const double* f = std::get_if<double>(&n.v)) return *f == 0.0;
  return std::get<Decimal>(n.v).is_zero();
}

Decimal to_decimal(const DecNum& n) {
  if (const int64_t* i = std::get_if<int64_t>(&n.v)) return Decimal::from_i64(*i);
  // A float must have been ruled out before, as std::get throws on it. In divide(), arith_of does
  // that.
  return std::get<Decimal>(n.v);
}

// How a pair of operands is computed.
enum class Arith { Int, Float, Decimal };

// Int with Int, floats where a float takes part, decimals where a decimal does; a decimal with a
// float is the mixed-kinds error.
HintedResult<Arith> arith_of(const DecNum& a, const DecNum& b) {
  bool has_float = std::holds_alternative<double>(a.v) || std::holds_alternative<double>(b.v);
  bool has_decimal = std::holds_alternative<Decimal>(a.v) || std::holds_alternative<Decimal>(b.v);
  // This test comes before the two below, which may then assume that just one of the kinds takes
  // part.
  if (has_float && has_decimal) return Err(detail::mixed_kinds());
  if (has_decimal) return Arith::Decimal;
  if (has_float) return Arith::Float;
  return Arith::Int;
}

// The zero check, then the kind of arithmetic, each failure at its own place; then the operation
// of that kind on the operands read as it reads them.
template <class R, class OnInt, class OnFloat, class OnDecimal>
SourceResult<R> divide(Span span, const DecNum& dividend, const Spanned<DecNum>& divisor, OnInt on_int,
                       OnFloat on_float, OnDecimal on_decimal) {
  // Zero is tested before the kinds, so a float divided by a decimal zero reports the zero divisor
  // and not the mix. This error points at the divisor, the mixed-kinds error at the whole call.
  if (is_zero(divisor.v)) return Err(error_at(divisor.span, "divisor must not be zero"));
  HintedResult<Arith> arith = arith_of(dividend, divisor.v);
  if (arith.is_err()) return Err(arith.error().into_diagnostics(span));
  switch (*arith) {
    case Arith::Int: return on_int(std::get<int64_t>(dividend.v), std::get<int64_t>(divisor.v.v));
    // Both dereferences hold a value, because this branch is reached just when neither operand is
    // a decimal. An integer operand is converted to a float.
    case Arith::Float: return on_float(*dividend.to_f64(), *divisor.v.to_f64());
    case Arith::Decimal: break;
  }
  return on_decimal(to_decimal(dividend), to_decimal(divisor.v));
}

// A checked decimal result, or `message` at the call.
SourceResult<DecNum> checked(Span span, std::optional<Decimal> result, std::string_view message) {
  // An empty result means that the decimal operation failed. The caller supplies the message
  // because a failed division and a failed remainder are explained differently.
  if (!result) return Err(error_at(span, message));
  return DecNum{*result};
}

}  // namespace

SourceResult<int64_t> quo(Span span, DecNum dividend, Spanned<DecNum> divisor) {
  return divide<int64_t>(
      span, dividend, divisor,
      [&](int64_t a, int64_t b) -> SourceResult<int64_t> {
        if (a == kMin && b == -1) return Err(error_at(span, kTooLarge));
        int64_t q = a / b;
        // C++ division cuts toward zero, while the floor lies one lower when the signs differ and
        // something remains: -7 by 2 gives -3 with remainder -1 and becomes -4, but -6 by 2 stays
        // -3.
        if ((a < 0) != (b < 0) && a % b != 0) q--;
        return q;
      },
      [&](double a, double b) -> SourceResult<int64_t> {
        // The floor has to come before the conversion, which cuts toward zero: -3.5 must become
        // -4, not -3. An infinite quotient ends as the too-large error, a NaN one as 0.
        MessageResult<int64_t> result = detail::float_to_int(std::floor(a / b));
        if (result.is_err()) return Err(error_at(span, result.error()));
        return result.release_value();
      },
      [&](const Decimal& a, const Decimal& b) -> SourceResult<int64_t> {
        std::optional<Decimal> q = a.checked_div(b);
        // Two failures end in the same error: the decimal division itself, and a floor that does
        // not fit an integer.
        std::optional<int64_t> result = q ? q->floor().to_i64() : std::nullopt;
        if (!result) return Err(error_at(span, kTooLarge));
        return *result;
      });
}

SourceResult<DecNum> rem(Span span, DecNum dividend, Spanned<DecNum> divisor) {
  return divide<DecNum>(
      span, dividend, divisor,
      [](int64_t a, int64_t b) -> SourceResult<DecNum> {
        // C++ ties % to the quotient, so the most negative value % -1 is undefined even though the
        // remainder would be 0.
        if (b == -1) return DecNum{int64_t{0}};  // also for the most negative dividend
        // The remainder takes the sign of the dividend: -7 by 3 gives -1, where rem_euclid gives
        // 2.
        return DecNum{a % b};
      },
      [](double a, double b) -> SourceResult<DecNum> { return DecNum{std::fmod(a, b)}; },
      [&](const Decimal& a, const Decimal& b) { return checked(span, a.checked_rem(b), kTooSmall); });
}

SourceResult<DecNum> div_euclid(Span span, DecNum dividend, Spanned<DecNum> divisor) {
  return divide<DecNum>(
      span, dividend, divisor,
      [&](int64_t a, int64_t b) -> SourceResult<DecNum> {
        if (a == kMin && b == -1) return Err(error_at(span, kTooLarge));
        int64_t q = a / b;
        // The quotient moves one step so that the matching remainder is not negative. -7 by 2 goes
        // from -3 to -4, and -7 by -2 from 3 to 4; both leave 1. For the second pair quo gives 3
        // instead.
        if (a % b < 0) q = b > 0 ? q - 1 : q + 1;
        return DecNum{q};
      },
      [](double a, double b) -> SourceResult<DecNum> {
        double q = std::trunc(a / b);
        // The test uses fmod, which is exact, and not the quotient, which may have been rounded.
        // The result stays a float, so no range check is needed.
        if (std::fmod(a, b) < 0.0) q = b > 0.0 ? q - 1.0 : q + 1.0;
        return DecNum{q};
      },
      [&](const Decimal& a, const Decimal& b) { return checked(span, a.checked_div_euclid(b), kTooLarge); });
}

SourceResult<DecNum> rem_euclid(Span span, DecNum dividend, Spanned<DecNum> divisor) {
  return divide<DecNum>(
      span, dividend, divisor,
      [](int64_t a, int64_t b) -> SourceResult<DecNum> {
        if (b == -1) return DecNum{int64_t{0}};  // also for the most negative dividend
        // For -7 by -2 the remainder is -1, and -1 - (-2) gives 1. For -1 by the most negative
        // divisor the same step gives 2^63 - 1, which still fits.
        int64_t r = a % b;
        // r + |b| without forming |b|, which does not exist for the most negative divisor.
        if (r < 0) r = b < 0 ? r - b : r + b;
        return DecNum{r};
      },
      [](double a, double b) -> SourceResult<DecNum> {
        double r = std::fmod(a, b);
        // The remainder is smaller in magnitude than the divisor, so a single addition is enough:
        // -7.5 by 2.0 leaves -1.5, which becomes 0.5.
        if (r < 0.0) r += std::fabs(b);
        return DecNum{r};
      },
      [&](const Decimal& a, const Decimal& b) { return checked(span, a.checked_rem_euclid(b), kTooSmall); });
}

namespace {

// floor, ceil and trunc: an integer stays, a float is rounded then converted, a decimal rounded by
// the decimal arithmetic.
template <class FloatOp, class DecimalOp>
MessageResult<int64_t> to_integer(const DecNum& value, FloatOp float_op, DecimalOp decimal_op) {
  // Integers are returned without a detour through a double, which would round large ones.
  if (const int64_t* i = std::get_if<int64_t>(&value.v)) return *i;
  if (const double* f = std::get_if<double>(&value.v)) return detail::float_to_int(float_op(*f));
  // Rounding comes first, so just the whole part has to fit an integer.
  std::optional<int64_t> result = decimal_op(std::get<Decimal>(value.v)).to_i64();
  if (!result) return Err(SharedString(kTooLarge));
  return *result;
}

}  // namespace

// Rounds toward negative infinity: -2.5 gives -3, where ceil and trunc both give -2.
MessageResult<int64_t> floor(DecNum value) {
  return to_integer(value, [](double f) { return std::floor(f); }, [](const Decimal& d) { return d.floor(); });
}

MessageResult<int64_t> ceil(DecNum value) {
  return to_integer(value, [](double f) { return std::ceil(f); }, [](const Decimal& d) { return d.ceil(); });
}

MessageResult<int64_t> trunc(DecNum value) {
  return to_integer(value, [](double f) { return std::trunc(f); }, [](const Decimal& d) { return d.trunc(); });
}

DecNum fract(DecNum value) {
  if (std::holds_alternative<int64_t>(value.v)) return DecNum{int64_t{0}};
  // The fraction keeps the sign of the value: -2.5 gives -0.5. An infinity gives NaN, since it is
  // subtracted from itself.
  if (const double* f = std::get_if<double>(&value.v)) return DecNum{*f - std::trunc(*f)};
  return DecNum{std::get<Decimal>(value.v).fract()};
}

MessageResult<DecNum> round(DecNum value, int64_t digits) {
  auto clamp_to = [digits](auto limits) {
    using T = decltype(limits);
    // The rounding helpers take fewer bits than the script's integer, so digits is limited to
    // their range. A plain cast would wrap: 100000 becomes 32767 here, not -31072. The argument
    // passed in serves just to name the target type.
    return static_cast<T>(std::clamp<int64_t>(digits, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  };
  if (const int64_t* n = std::get_if<int64_t>(&value.v)) {
    std::optional<int64_t> result = runel::round::round_int_with_precision(*n, clamp_to(int16_t{}));
    // An empty result is reported as too large, here and for decimals below; the float branch has
    // no such failure.
    if (!result) return Err(SharedString(kTooLarge));
    return DecNum{*result};
  }
  if (const double* f = std::get_if<double>(&value.v)) {
    return DecNum{runel::round::round_with_precision(*f, clamp_to(int16_t{}))};
  }
  std::optional<Decimal> result = std::get<Decimal>(value.v).round(clamp_to(int32_t{}));
  if (!result) return Err(SharedString(kTooLarge));
  return DecNum{*result};
}

}  // namespace runel::calc
