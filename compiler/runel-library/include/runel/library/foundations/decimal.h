// Decimal: an exact base-10 number, sign and scale in one flags word and a 96-bit mantissa.
//
// The value is (-1)^sign * mantissa / 10^scale with a scale of 0 to 28: 28 to 29 significant
// digits, a range of ±79228162514264337593543950335 and no infinity or NaN. A plain 16-byte value;
// copy it freely and share it across threads. Equality and ordering are numeric (1.0 equals 1.00,
// -0 equals 0); hashing writes the stored words, so numerically equal decimals of different scales
// hash apart.
//
// The arithmetic is exact whenever the exact result fits. A result with more than 28 fractional
// digits, or one whose mantissa would need more than 96 bits, loses fractional digits by rounding
// (ties to even); a checked operation gives no result only when not even the integer part fits, or
// for a zero divisor. Results that are zero carry no sign, except where a function says otherwise.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/str.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct Engine;
class Source;
struct ToDecimal;

class Decimal {
 public:
  static constexpr uint32_t kMaxScale = 28;
  static constexpr u128 kMaxMantissa = (u128{1} << 96) - 1;

  constexpr Decimal() = default;
  // None when the mantissa needs more than 96 bits or the scale is above 28.
  static std::optional<Decimal> from_parts(bool negative, uint32_t scale, u128 mantissa);
  static Decimal from_i64(int64_t value);
  // 79228162514264337593543950335 and its negation.
  static Decimal max();
  static Decimal min();

  // An optional "+" or "-", then digits with at most one point among or around them (".5" and
  // "5." included), nothing else. Fails rather than rounds: a text with more than 28 fractional
  // digits (zeros too) or more digits than the mantissa holds is refused. The error text reads
  // after "invalid decimal: ". "-0" keeps its sign.
  static MessageResult<Decimal> parse(std::string_view text);
  // The decimal nearest to the float's exact binary value: exact at the smallest scale when that
  // fits (1.5 gives 1.5), else rounded (ties to even) to the largest scale that holds it (0.1
  // gives 0.1000000000000000055511151231). None for NaN, the infinities and magnitudes beyond the
  // range.
  static std::optional<Decimal> from_f64_retain(double value);

  // The language's `decimal(value)`: see ToDecimal. Errors land at the argument's span.
  static SourceResult<Decimal> construct(Engine& engine, Spanned<ToDecimal> value);

  bool is_negative() const { return (m_flags >> 31) != 0; }
  uint32_t scale() const { return (m_flags >> 16) & 0xFF; }
  u128 mantissa() const { return (u128{m_hi} << 64) | (u128{m_mid} << 32) | m_lo; }
  bool is_zero() const { return m_lo == 0 && m_mid == 0 && m_hi == 0; }
  // Below zero: negative and not zero.
  bool is_below_zero() const { return is_negative() && !is_zero(); }

  // The nearest float (every decimal has one).
  double to_f64() const;
  // The integer part, truncated towards zero; none when it does not fit.
  std::optional<int64_t> to_i64() const;

  // The sign cleared; the sign flipped (zero included, so -decimal("0") is -0).
  Decimal abs() const;
  Decimal neg() const;

  // Operands of different scales are aligned; a sum or difference keeps the larger scale, a
  // product the sum of the scales, each reduced by rounding as the opening comment says.
  std::optional<Decimal> checked_add(const Decimal& rhs) const;
  std::optional<Decimal> checked_sub(const Decimal& rhs) const;
  std::optional<Decimal> checked_mul(const Decimal& rhs) const;
  // The quotient exact at the smallest scale from max(0, scale - rhs.scale) on (1.00 / 2 gives
  // 0.50, 1 / 4 gives 0.25); a quotient that is exact at no scale up to 28 is rounded to as many
  // fractional digits as fit. None for a zero divisor or a quotient beyond the range.
  std::optional<Decimal> checked_div(const Decimal& rhs) const;
  // The remainder of the truncated quotient: the dividend's sign, the larger scale, always exact.
  // None for a zero divisor.
  std::optional<Decimal> checked_rem(const Decimal& rhs) const;
  // The Euclidean quotient: the truncated quotient, when the remainder is below zero lowered by
  // one for a positive divisor and raised by one for a negative one (-7 by 2 gives -4, 7 by -2
  // gives -3).
  std::optional<Decimal> checked_div_euclid(const Decimal& rhs) const;
  // The remainder in [0, |rhs|): -7 by 2 gives 1.
  std::optional<Decimal> checked_rem_euclid(const Decimal& rhs) const;
  // Repeated checked multiplication; a negative exponent divides 1 by the power of its magnitude.
  // The exponent 0 gives 1 for every base; none when a step has no result.
  std::optional<Decimal> checked_powi(int64_t exponent) const;

  // Towards zero, down, up: integers of scale 0, which always fit.
  Decimal trunc() const;
  Decimal floor() const;
  Decimal ceil() const;
  // The value minus its integer part: the value's sign and scale (-3.25 gives -0.25).
  Decimal fract() const;
  // To `digits` fractional digits, halves away from zero (2.5 gives 3, -1.25 gives -1.3); a value
  // with no more fractional digits than that is returned as it is.
  Decimal round_dp(uint32_t digits) const;
  // As round_dp for digits of 0 and more. Negative digits round to tens, hundreds and so on
  // (1250 at -2 gives 1300) with a result of scale 0; none when that overflows. Where the scale
  // plus the digits rounded off exceeds 28, the result is zero with the value's sign.
  std::optional<Decimal> round(int32_t digits) const;

  // The plain text: the integral digits, then, for a scale above zero, a point and exactly
  // `scale` fractional digits (trailing zeros kept); an ASCII "-" when the sign is set. With
  // `precision`, that many fractional digits instead: cut off or padded with zeros.
  SharedString to_text(std::optional<uint32_t> precision = std::nullopt) const;
  // The source form: decimal("-1.50").
  SharedString repr() const;
  // The text in a document: U+2212 MINUS SIGN for a set sign, then the plain text of the
  // magnitude (−1.50).
  SharedString display(std::optional<uint32_t> precision = std::nullopt) const;
  // "Decimal(" + the plain text + ")", for developer-facing texts only.
  std::string debug() const;

  // The serialised form as a 16-byte array: the flags word, then the magnitude's low, middle and
  // high words.
  template <class H>
  void hash(H& h) const {
    h.write_length_prefix(16);
    h.write_u32(m_flags);
    h.write_u32(m_lo);
    h.write_u32(m_mid);
    h.write_u32(m_hi);
  }

  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  uint32_t m_flags = 0;
  uint32_t m_hi = 0;
  uint32_t m_lo = 0;
  uint32_t m_mid = 0;
};

static_assert(sizeof(Decimal) == 16);

// The decimal constructor's argument: a decimal; a string (from a string or a symbol); an integer
// (from an int, or a bool as 0 or 1); a float.
struct ToDecimal {
  std::variant<Decimal, Str, int64_t, double> v;
};

template <>
struct Reflect<ToDecimal> {
  // decimal, int, bool, float or str, in this order.
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ToDecimal> {
  static HintedResult<ToDecimal> from_value(Value v);
};

namespace decimal {

// The warning for a float literal written straight into the constructor: present when the node
// of `source` at `span` is a float literal, with a hint that proposes the string form.
std::optional<CompilerDiagnostic> float_literal_warning(const Source& source, Span span);

}  // namespace decimal

}  // namespace runel
