// Powers, roots, exponentials and logarithms.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "runel/library/foundations/calc.h"
#include "runel/library/gen/foundations/calc.gen.h"

#include "calc_detail.h"
#include "softm.h"

namespace runel::calc {

namespace {

using detail::error_at;
using detail::kTooLarge;

bool fits_i32(int64_t n) {
  return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

// A float -0.0 counts as zero too, because it compares equal to 0.0.
bool is_zero_num(const DecNum& n) {
  if (const int64_t* i = std::get_if<int64_t>(&n.v)) return *i == 0;
  if (const double* f = std::get_if<double>(&n.v)) return *f == 0.0;
  return std::get<Decimal>(n.v).is_zero();
}

// Binary exponentiation that squares only while higher bits remain, so that the last square,
// which nothing uses, cannot overflow on its own (pow(-2, 63) fits).
std::optional<int64_t> int_pow(int64_t base, int64_t exponent) {
  int64_t acc = 1;
  int64_t square = base;
  // The exponent must not be negative: converted to unsigned it would become a huge bit pattern.
  // The caller checks this first. With base 3 and exponent 5 (binary 101), acc goes 1, 3, 243
  // while square goes 3, 9, 81.
  uint64_t bits = static_cast<uint64_t>(exponent);
  while (bits != 0) {
    if ((bits & 1) != 0 && __builtin_mul_overflow(acc, square, &acc)) return std::nullopt;
    bits >>= 1;
    if (bits != 0 && __builtin_mul_overflow(square, square, &square)) return std::nullopt;
  }
  return acc;
}

// A float to an integer power by repeated squaring; a NaN base counts as 0.
double float_powi(double base, int64_t n) {
  double b = std::isnan(base) ? 0.0 : base;
  double acc = (n & 1) != 0 ? b : 1.0;
  // A negative n is never negated. Division truncates toward zero, so m ends at -1 instead of 1,
  // and the reciprocal is taken once at the end. Base 4 with n = -3: acc starts at 4, m becomes
  // -1, b becomes 16, acc becomes 64, and the result is 1/64.
  int64_t m = n;
  while (m != -1 && m != 0 && m != 1) {
    m /= 2;
    b *= b;
    if ((m & 1) != 0) acc *= b;
  }
  double result = n < 0 ? 1.0 / acc : acc;
  return std::isnan(result) ? 0.0 : result;
}

SourceResult<DecNum> float_pow(Span span, double base, const Num& exponent) {
  double result;
  // The comparisons with e and 2 are exact and come before the exponent's type is looked at, so
  // integer exponents take these routes as well: an integer base 2 with exponent -1 arrives here
  // as 2.0 and yields 0.5.
  if (base == std::numbers::e) {
    result = rm_exp(exponent.to_f64());
  } else if (base == 2.0) {
    result = rm_exp2(exponent.to_f64());
  } else if (const double* x = std::get_if<double>(&exponent.v)) {
    result = rm_pow(base, *x);
  } else {
    result = float_powi(base, std::get<int64_t>(exponent.v));
  }
  // A negative base with a fractional exponent ends here, such as -8.0 to the power 0.5. An
  // infinite result is not refused.
  if (std::isnan(result)) return Err(error_at(span, "the result is not a real number"));
  return DecNum{result};
}

// Int 0 or below, float 0 or below; NaN is let through.
bool not_strictly_positive(const Num& value) {
  if (const int64_t* i = std::get_if<int64_t>(&value.v)) return *i <= 0;
  return std::get<double>(value.v) <= 0.0;
}

}  // namespace

// Checks the exponent first, then the zero-to-zero case, then picks the arithmetic by the kind of
// the base. Only an integer base with a non-negative integer exponent stays an integer: 4 to the 3
// is the integer 64, while 4 to the -1 is the float 0.25.
SourceResult<DecNum> pow(Span span, DecNum base, Spanned<Num> exponent) {
  if (const double* f = std::get_if<double>(&exponent.v.v)) {
    // Zero is not a normal number, so it needs its own exemption here.
    if (*f != 0.0 && !detail::is_normal(*f)) {
      return Err(error_at(exponent.span, "exponent may not be infinite, subnormal, or NaN"));
    }
  } else if (int64_t n = std::get<int64_t>(exponent.v.v); n != 0 && !fits_i32(n)) {
    return Err(error_at(exponent.span, "exponent is too large"));
  }
  bool exponent_zero = std::visit([](auto x) { return x == 0; }, exponent.v.v);
  // This has to precede the branches below, since int_pow would answer 1 for zero to the zero.
  if (exponent_zero && is_zero_num(base)) return Err(error_at(span, "zero to the power of zero is undefined"));

  if (const int64_t* b = std::get_if<int64_t>(&base.v)) {
    const int64_t* n = std::get_if<int64_t>(&exponent.v.v);
    if (n && *n >= 0) {
      std::optional<int64_t> result = int_pow(*b, *n);
      // Overflow is an error and does not fall back to a float: 10 to the 19 exceeds the int64_t
      // maximum of about 9.22e18 and is refused.
      if (!result) return Err(error_at(span, kTooLarge));
      return DecNum{*result};
    }
    return float_pow(span, static_cast<double>(*b), exponent.v);
  }
  if (const double* b = std::get_if<double>(&base.v)) return float_pow(span, *b, exponent.v);

  const Decimal& b = std::get<Decimal>(base.v);
  const int64_t* n = std::get_if<int64_t>(&exponent.v.v);
  // A decimal base takes integer exponents only; a float exponent would mix the two kinds.
  if (!n) return Err(detail::mixed_kinds().into_diagnostics(span));
  std::optional<Decimal> result = b.checked_powi(*n);
  if (!result) return Err(error_at(span, kTooLarge));
  return DecNum{*result};
}

SourceResult<double> exp(Span span, Spanned<Num> exponent) {
  if (const double* f = std::get_if<double>(&exponent.v.v)) {
    if (*f != 0.0 && !detail::is_normal(*f)) {
      return Err(error_at(exponent.span, "exponent may not be infinite, subnormal, or NaN"));
    }
  } else if (!fits_i32(std::get<int64_t>(exponent.v.v))) {
    return Err(error_at(exponent.span, "exponent is too large"));
  }
  double result = rm_exp(exponent.v.to_f64());
  if (std::isnan(result)) return Err(error_at(span, "the result is not a real number"));
  return result;
}

SourceResult<double> sqrt(Spanned<Num> value) {
  double x = value.v.to_f64();
  // NaN is not below zero, so it passes the check and comes back as NaN.
  bool negative = std::holds_alternative<int64_t>(value.v.v) ? std::get<int64_t>(value.v.v) < 0 : x < 0.0;
  if (negative) return Err(error_at(value.span, "cannot take square root of negative number"));
  return std::sqrt(x);
}

SourceResult<double> root(double radicand, Spanned<int64_t> index) {
  if (index.v == 0) return Err(error_at(index.span, "cannot take the 0th root of a number"));
  double inverse = 1.0 / static_cast<double>(index.v);
  // Written as a negated comparison so that a NaN radicand also goes this way and not into the
  // branches for negative numbers.
  if (!(radicand < 0.0)) return rm_pow(radicand, inverse);
  // A negative base with a fractional exponent would give NaN, so the sign is taken out first: the
  // 3rd root of -27 is computed as -(27^(1/3)), about -3. The bit test holds for negative odd
  // indices too.
  if ((index.v & 1) != 0) return -rm_pow(-radicand, inverse);
  return Err(error_at(index.span, "negative numbers do not have a real nth root when n is even"));
}

SourceResult<double> log(Span span, Spanned<Num> value, Spanned<double> base) {
  if (not_strictly_positive(value.v)) return Err(error_at(value.span, "value must be strictly positive"));
  if (!detail::is_normal(base.v)) {
    return Err(error_at(base.span, "base may not be zero, NaN, infinite, or subnormal"));
  }
  double x = value.v.to_f64();
  double result;
  // Bases e, 2 and 10 have their own routines because a quotient of two logarithms can miss an
  // exact answer in the last digit.
  if (base.v == std::numbers::e) {
    result = rm_log(x);
  } else if (base.v == 2.0) {
    result = rm_log2(x);
  } else if (base.v == 10.0) {
    result = rm_log10(x);
  } else {
    result = rm_log(x) / rm_log(base.v);
  }
  // Catches what the checks above let through: base 1 divides by a logarithm of 0, a negative base
  // has a NaN logarithm, and a NaN value passes the sign check.
  if (!std::isfinite(result)) return Err(error_at(span, "the result is not a real number"));
  return result;
}

SourceResult<double> ln(Span span, Spanned<Num> value) {
  if (not_strictly_positive(value.v)) return Err(error_at(value.span, "value must be strictly positive"));
  double result = rm_log(value.v.to_f64());
  // Only infinities are refused here, so a NaN value is returned as NaN.
  if (std::isinf(result)) return Err(error_at(span, "result close to -inf"));
  return result;
}

}  // namespace runel::calc
