/*
 * Implements a decimal number held as a sign, a 96-bit mantissa and a scale of 0 to 28, with
 * parsing, arithmetic, rounding, comparison and text forms. Addition, multiplication, division and
 * float conversion compute in 320-bit integers and end in fit(), which cuts digits until the
 * mantissa fits and rounds ties to even. The digits already lost travel along as a Tail, so a
 * result is rounded once from its full remainder. Explicit rounding by round_dp() works on the
 * mantissa directly and takes halves away from zero. Values from the language arrive as ToDecimal
 * through from_value() and go on to construct(). Operations that can overflow or divide by zero
 * return an empty optional.
 */
#include "runel/library/foundations/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/decimal.gen.h"
#include "runel/syntax/source.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

// ---- Wide unsigned integers ---------------------------------------------------------------------

// 320 bits, least significant limb first. The widest intermediate is a 96-bit mantissa times
// 10^56 (a dividend raised to scale 28 against a divisor of scale 28), below 2^283.
struct Wide {
  static constexpr size_t kLimbs = 5;
  std::array<uint64_t, kLimbs> limb{};

  Wide() = default;
  explicit Wide(u128 v) {
    limb[0] = static_cast<uint64_t>(v);
    limb[1] = static_cast<uint64_t>(v >> 64);
  }

  bool is_zero() const {
    return std::all_of(limb.begin(), limb.end(), [](uint64_t l) { return l == 0; });
  }
  bool is_odd() const { return (limb[0] & 1) != 0; }
  // True below 2^96: the three upper limbs are empty and the second one uses only its low 32 bits.
  bool fits_mantissa() const {
    return limb[4] == 0 && limb[3] == 0 && limb[2] == 0 && (limb[1] >> 32) == 0;
  }
  // Drops the three upper limbs, so call it once fits_mantissa() holds, as fit() does.
  u128 low128() const { return (u128{limb[1]} << 64) | limb[0]; }

  // Sizes are bounded by the callers, so a carry out of the top limb is a broken invariant.
  void mul_small(uint64_t m) {
    u128 carry = 0;
    for (uint64_t& l : limb) {
      // The sum cannot wrap 128 bits: (2^64 - 1)^2 plus a carry below 2^64 stays under 2^128.
      u128 p = u128{l} * m + carry;
      l = static_cast<uint64_t>(p);
      carry = p >> 64;
    }
    if (carry != 0) fatal("decimal intermediate exceeds 320 bits");
  }
  // Divides in place and returns the remainder.
  uint64_t div_small(uint64_t d) {
    u128 rem = 0;
    // Goes from the top limb down, as in long division by hand. The remainder is below d, so each
    // partial quotient fits in 64 bits.
    for (size_t i = kLimbs; i-- > 0;) {
      u128 cur = (rem << 64) | limb[i];
      limb[i] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint64_t>(rem);
  }
  void add_one() {
    for (uint64_t& l : limb) {
      // A limb that does not wrap to zero absorbs the carry, and the limbs above it stay as they
      // are.
      if (++l != 0) return;
    }
    fatal("decimal intermediate exceeds 320 bits");
  }
  void shl1() {
    // Runs from the top down because each limb needs the top bit of its lower neighbour before
    // that neighbour is shifted.
    for (size_t i = kLimbs; i-- > 1;) limb[i] = (limb[i] << 1) | (limb[i - 1] >> 63);
    limb[0] <<= 1;
  }
  bool bit(size_t i) const { return ((limb[i / 64] >> (i % 64)) & 1) != 0; }
  void set_bit(size_t i) { limb[i / 64] |= uint64_t{1} << (i % 64); }
  // The position of the highest set bit plus one, and 0 for zero: the value 5 gives 3.
  size_t bit_length() const {
    for (size_t i = kLimbs; i-- > 0;) {
      if (limb[i] != 0) return i * 64 + 64 - static_cast<size_t>(std::countl_zero(limb[i]));
    }
    return 0;
  }

  // Written by hand because the limbs are stored least significant first, and a defaulted
  // comparison would let the lowest limb decide.
  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
    for (size_t i = kLimbs; i-- > 0;) {
      if (a.limb[i] != b.limb[i]) return a.limb[i] <=> b.limb[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const Wide& a, const Wide& b) = default;

  friend Wide operator+(const Wide& a, const Wide& b) {
    Wide out;
    uint64_t carry = 0;
    for (size_t i = 0; i < kLimbs; i++) {
      u128 s = u128{a.limb[i]} + b.limb[i] + carry;
      out.limb[i] = static_cast<uint64_t>(s);
      carry = static_cast<uint64_t>(s >> 64);
    }
    if (carry != 0) fatal("decimal intermediate exceeds 320 bits");
    return out;
  }
  // a >= b.
  friend Wide operator-(const Wide& a, const Wide& b) {
    Wide out;
    uint64_t borrow = 0;
    for (size_t i = 0; i < kLimbs; i++) {
      uint64_t x = a.limb[i];
      uint64_t d = x - b.limb[i] - borrow;
      // The subtraction above wraps modulo 2^64. A borrow is due when x is smaller, or when both
      // are equal and the limb below already borrowed.
      borrow = (x < b.limb[i] || (x == b.limb[i] && borrow)) ? 1 : 0;
      out.limb[i] = d;
    }
    return out;
  }
  friend Wide operator*(const Wide& a, const Wide& b) {
    Wide out;
    for (size_t i = 0; i < kLimbs; i++) {
      if (a.limb[i] == 0) continue;
      uint64_t carry = 0;
      for (size_t j = 0; i + j < kLimbs; j++) {
        // Product, old digit and carry together reach at most 2^128 - 1, so the 128-bit sum does
        // not wrap.
        u128 p = u128{a.limb[i]} * b.limb[j] + out.limb[i + j] + carry;
        out.limb[i + j] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
      }
      if (carry != 0) fatal("decimal intermediate exceeds 320 bits");
    }
    return out;
  }
};

// The largest power of ten that fits in 64 bits, so pow10_wide() needs few wide multiplications.
constexpr uint64_t kPow10_19 = 10'000'000'000'000'000'000ull;

// Takes 19 digits at a time and then the rest in one step. For n = 56 that is 19 + 19 + 18, with
// 10^18 as the last factor.
Wide pow10_wide(uint32_t n) {
  Wide out(1);
  for (; n >= 19; n -= 19) out.mul_small(kPow10_19);
  uint64_t rest = 1;
  for (; n > 0; n--) rest *= 10;
  out.mul_small(rest);
  return out;
}

// 10^n for n up to 38.
u128 pow10_u128(uint32_t n) {
  u128 out = 1;
  for (; n > 0; n--) out *= 10;
  return out;
}

// Shift-and-subtract long division; the operands have at most 320 bits. d is not zero.
void divmod(const Wide& n, const Wide& d, Wide& q, Wide& r) {
  // Both outputs are cleared before the operands are read, so q and r must not be the same objects
  // as n or d.
  q = Wide();
  r = Wide();
  // Brings down one bit of n at a time, highest first. For 7 / 2 the remainder goes 1, then 3 less
  // 2, then 3 less 2, which sets quotient bits 1 and 0: q = 3, r = 1.
  for (size_t i = n.bit_length(); i-- > 0;) {
    r.shl1();
    if (n.bit(i)) r.limb[0] |= 1;
    if (r >= d) {
      r = r - d;
      q.set_bit(i);
    }
  }
}

// ---- Rounding ---------------------------------------------------------------------------------

// What was cut off below the last kept digit, measured in units of that digit.
enum class Tail : uint8_t { Zero, Below, Half, Above };

// The tail after cutting off one more digit above the tail `lower`.
Tail shift_in(uint64_t digit, Tail lower) {
  // A 5 is a tie only if nothing was cut below it. Cutting 50 gives Zero and then Half, cutting 51
  // gives Below and then Above, and cutting 05 gives Half and then Below.
  if (digit > 5) return Tail::Above;
  if (digit == 5) return lower == Tail::Zero ? Tail::Half : Tail::Above;
  if (digit > 0) return Tail::Below;
  return lower == Tail::Zero ? Tail::Zero : Tail::Below;
}

// Dereferences without a check, so the caller must already know that the scale is at most 28 and
// the mantissa is below 2^96.
Decimal make(bool negative, uint32_t scale, u128 mantissa) {
  return *Decimal::from_parts(negative, scale, mantissa);
}

// A result of arithmetic: zero carries no sign.
Decimal make_result(bool negative, uint32_t scale, u128 mantissa) {
  return make(negative && mantissa != 0, scale, mantissa);
}

// The decimal nearest to (m + tail) / 10^scale at the largest scale up to `scale` and 28 whose
// mantissa fits, ties to even; none when not even scale 0 holds it.
std::optional<Decimal> fit(bool negative, Wide m, uint32_t scale, Tail tail) {
  for (;;) {
    while (scale > Decimal::kMaxScale || !m.fits_mantissa()) {
      if (scale == 0) return std::nullopt;
      // Each cut digit is folded into the tail instead of being rounded on the spot. Rounding at
      // every step could turn 2.449 into 2.45 and then into 2.5, where one rounding gives 2.4.
      tail = shift_in(m.div_small(10), tail);
      scale--;
    }
    // On an exact half only an odd mantissa goes up: 2.5 becomes 2 and 3.5 becomes 4.
    bool up = tail == Tail::Above || (tail == Tail::Half && m.is_odd());
    if (!up) break;
    // Can push the mantissa from 2^96 - 1 to 2^96. The outer loop then cuts another digit, or
    // gives up when the scale is already 0.
    m.add_one();
    if (m.fits_mantissa()) break;
    // Rounding carried into bit 96, so m is 2^96 (last digit 6, never a tie): one more digit goes.
    tail = Tail::Zero;
  }
  return make_result(negative, scale, m.low128());
}

// The mantissa raised to `scale` (at least the decimal's own).
Wide aligned(const Decimal& d, uint32_t scale) {
  // The product stays small enough for Wide: a 96-bit mantissa times at most 10^28 is below 2^190.
  Wide out(d.mantissa());
  if (scale > d.scale()) out = out * pow10_wide(scale - d.scale());
  return out;
}

// The signs are passed separately so that subtraction can flip one without building a negated
// value. Equal signs add the magnitudes. Otherwise the smaller magnitude is taken from the larger,
// whose sign wins: 1.5 + (-2) aligns to 15 and 20 and gives -0.5.
std::optional<Decimal> add_signed(const Decimal& a, bool a_neg, const Decimal& b, bool b_neg) {
  uint32_t scale = std::max(a.scale(), b.scale());
  Wide x = aligned(a, scale);
  Wide y = aligned(b, scale);
  if (a_neg == b_neg) return fit(a_neg, x + y, scale, Tail::Zero);
  if (x >= y) return fit(a_neg, x - y, scale, Tail::Zero);
  return fit(b_neg, y - x, scale, Tail::Zero);
}

std::string mantissa_digits(u128 m) {
  // The loop below yields no digit for zero, so zero is answered here.
  if (m == 0) return "0";
  std::string out;
  while (m != 0) {
    // Digits come out lowest first and are reversed at the end.
    out.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The plain text of the magnitude.
std::string magnitude_text(const Decimal& d, std::optional<uint32_t> precision) {
  std::string digits = mantissa_digits(d.mantissa());
  uint32_t scale = d.scale();
  // Pads on the left so that at least one digit stands before the point: mantissa 5 at scale 3
  // becomes 0005 and then 0.005.
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string out = digits.substr(0, digits.size() - scale);
  std::string frac = digits.substr(digits.size() - scale);
  // Pads with zeros or cuts digits, without rounding: 1.25 becomes 1.250 at precision 3 and 1.2 at
  // precision 1. Precision 0 leaves no fraction and so no point.
  if (precision) frac.resize(*precision, '0');
  if (!frac.empty()) {
    out.push_back('.');
    out += frac;
  }
  return out;
}

// The length of the UTF-8 character starting at `i`, cut short at the end of the text.
size_t char_len(std::string_view text, size_t i) {
  return std::min(utf8_char_width(static_cast<unsigned char>(text[i])), text.size() - i);
}

}  // namespace

// ---- Construction and access --------------------------------------------------------------------

std::optional<Decimal> Decimal::from_parts(bool negative, uint32_t scale, u128 mantissa) {
  // Rejecting both here keeps the invariant that later code leans on: the scale bounds the powers
  // of ten, and the mantissa fills exactly three 32-bit words.
  if (scale > kMaxScale || mantissa > kMaxMantissa) return std::nullopt;
  Decimal d;
  // The sign sits in bit 31 and the scale starts at bit 16 of the same word.
  d.m_flags = (negative ? 1u << 31 : 0u) | (scale << 16);
  d.m_lo = static_cast<uint32_t>(mantissa);
  d.m_mid = static_cast<uint32_t>(mantissa >> 32);
  d.m_hi = static_cast<uint32_t>(mantissa >> 64);
  return d;
}

Decimal Decimal::from_i64(int64_t value) {
  // Negating in the wide unsigned type also handles the smallest int64_t, whose magnitude 2^63
  // does not fit in int64_t.
  u128 magnitude = value < 0 ? u128(0) - static_cast<u128>(static_cast<i128>(value)) : static_cast<u128>(value);
  return make(value < 0, 0, magnitude);
}

Decimal Decimal::max() { return make(false, 0, kMaxMantissa); }
Decimal Decimal::min() { return make(true, 0, kMaxMantissa); }

// Reads an optional sign, digits and at most one point, and rejects what it cannot hold exactly
// instead of rounding. Trailing zeros count towards the scale, so "1.50" becomes mantissa 150 at
// scale 2. A point may lead or trail, as in ".5" and "5.", but at least one digit is needed.
MessageResult<Decimal> Decimal::parse(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i++;
  }
  u128 mantissa = 0;
  uint32_t scale = 0;
  bool point = false;
  bool digits = false;
  for (; i < text.size(); i++) {
    char c = text[i];
    if (c == '.') {
      if (point) return Err(SharedString("more than one decimal point"));
      point = true;
      continue;
    }
    if (c < '0' || c > '9') {
      std::string message = "unexpected character `";
      // Takes the whole UTF-8 character, since a single byte of it would make the message invalid
      // text.
      message += text.substr(i, char_len(text, i));
      message += "`";
      return Err(SharedString(message));
    }
    digits = true;
    if (point) {
      if (scale == kMaxScale) return Err(SharedString("more than 28 fractional digits"));
      scale++;
    }
    // The mantissa stays below 2^96, so this cannot wrap.
    mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    if (mantissa > kMaxMantissa) {
      return Err(SharedString(point ? "too many digits to represent exactly" : "the number is too large"));
    }
  }
  if (!digits) return Err(SharedString("no digits"));
  return make(negative, scale, mantissa);
}

// Converts the exact binary value, not the shortest text of the float. So 0.1 becomes
// 0.1000000000000000055511151231, cut to 28 fractional digits.
std::optional<Decimal> Decimal::from_f64_retain(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  bool negative = std::signbit(value);
  uint64_t bits = std::bit_cast<uint64_t>(value);
  auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
  // Normal numbers have an implicit leading one bit that is not stored. Subnormals, with a biased
  // exponent of 0, lack it and use the exponent of biased value 1.
  if (biased != 0) significand |= uint64_t{1} << 52;
  // value = ±significand * 2^exponent
  int exponent = (biased == 0 ? 1 : biased) - 1075;
  if (significand == 0) return Decimal();
  // Strips factors of two to make the power in the denominator as small as possible. For 0.5 this
  // turns 2^52 * 2^-53 into 1 * 2^-1, which then takes the exact path below as 5 / 10.
  while ((significand & 1) == 0 && exponent < 0) {
    significand >>= 1;
    exponent++;
  }
  if (exponent >= 0) {
    // From 2^96 upwards no mantissa holds the value. The check also bounds the shifts below, which
    // would otherwise run past 320 bits for large floats.
    if (exponent >= 96) return std::nullopt;
    Wide m(significand);
    for (int i = 0; i < exponent; i++) m.shl1();
    return fit(negative, m, 0, Tail::Zero);
  }
  auto k = static_cast<uint32_t>(-exponent);
  if (k <= kMaxScale) {
    // significand / 2^k = significand * 5^k / 10^k, exact.
    Wide m(significand);
    for (uint32_t i = 0; i < k; i++) m.mul_small(5);
    return fit(negative, m, k, Tail::Zero);
  }
  // At scale 28: significand * 5^28 / 2^(k - 28), the bits shifted out making the tail.
  Wide n(significand);
  for (uint32_t i = 0; i < kMaxScale; i++) n.mul_small(5);
  uint32_t shift = k - kMaxScale;
  Wide q;
  Tail tail = Tail::Zero;
  // Here n is below 2^(shift - 1), less than half a unit, so the quotient is 0. Deciding this
  // early also keeps set_bit() below from indexing past the limbs, as the shift can exceed 1000.
  if (shift > n.bit_length()) {
    tail = n.is_zero() ? Tail::Zero : Tail::Below;
  } else {
    Wide half;
    // Half a unit is built first and then doubled, so the remainder can be compared with it
    // directly.
    half.set_bit(shift - 1);
    Wide unit = half + half;
    Wide r;
    divmod(n, unit, q, r);
    if (!r.is_zero()) tail = r < half ? Tail::Below : r == half ? Tail::Half : Tail::Above;
  }
  return fit(negative, q, kMaxScale, tail);
}

SourceResult<Decimal> Decimal::construct(Engine& engine, Spanned<ToDecimal> value) {
  Span span = value.span;
  if (const auto* d = std::get_if<Decimal>(&value.v.v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&value.v.v)) return from_i64(*i);
  if (const auto* text = std::get_if<Str>(&value.v.v)) {
    // U+2212 MINUS SIGN reads as "-".
    std::string ascii;
    std::string_view rest = text->view();
    // The character takes three bytes in UTF-8, hence the step of 3 past each match.
    for (size_t at; (at = rest.find("\u2212")) != std::string_view::npos; rest.remove_prefix(at + 3)) {
      ascii += rest.substr(0, at);
      ascii += '-';
    }
    ascii += rest;
    MessageResult<Decimal> parsed = parse(ascii);
    if (parsed.is_ok()) return parsed.release_value();
    std::string message = "invalid decimal: ";
    message += parsed.error().view();
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, message)});
  }
  // The other alternatives have returned by now, so a float is left.
  double f = std::get<double>(value.v.v);
  // Only a float written right here as a literal warns; one from a variable or a result does not.
  if (std::optional<FileId> file = span.id(); file && engine.world) {
    if (FileResult<Source> source = engine.world->source(*file); source.is_ok()) {
      if (std::optional<CompilerDiagnostic> warning = decimal::float_literal_warning(source.value(), span))
        engine.sink.warn(std::move(*warning));
    }
  }
  if (std::optional<Decimal> d = from_f64_retain(f)) return *d;
  std::string message = "float is not a valid decimal: ";
  message += repr::format_float(f, std::nullopt, true, "").view();
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, message)});
}

// ---- Conversions --------------------------------------------------------------------------------

double Decimal::to_f64() const {
  // The plain text read back by a correctly rounding parser gives the nearest float.
  std::string text = magnitude_text(*this, std::nullopt);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return is_negative() ? -out : out;
}

std::optional<int64_t> Decimal::to_i64() const {
  // Integer division drops the fraction, so 2.9 gives 2 and -2.9 gives -2.
  u128 whole = mantissa() / pow10_u128(scale());
  constexpr u128 kLimit = u128{1} << 63;
  if (is_negative()) {
    // The negative side reaches one further than the positive: a magnitude of exactly 2^63 is the
    // smallest int64_t, while the check further down refuses it as a positive value.
    if (whole > kLimit) return std::nullopt;
    return static_cast<int64_t>(static_cast<uint64_t>(u128{0} - whole));
  }
  if (whole >= kLimit) return std::nullopt;
  return static_cast<int64_t>(whole);
}

Decimal Decimal::abs() const { return make(false, scale(), mantissa()); }
Decimal Decimal::neg() const { return make(!is_negative(), scale(), mantissa()); }

// ---- Arithmetic ---------------------------------------------------------------------------------

std::optional<Decimal> Decimal::checked_add(const Decimal& rhs) const {
  return add_signed(*this, is_negative(), rhs, rhs.is_negative());
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& rhs) const {
  // Subtracts by adding with the sign of rhs flipped.
  return add_signed(*this, is_negative(), rhs, !rhs.is_negative());
}

std::optional<Decimal> Decimal::checked_mul(const Decimal& rhs) const {
  Wide product = Wide(mantissa()) * Wide(rhs.mantissa());
  // The scales add up, to at most 56, and fit() brings the result back to 28 or less: 1.5 * 1.5 is
  // 225 at scale 2.
  return fit(is_negative() != rhs.is_negative(), product, scale() + rhs.scale(), Tail::Zero);
}

std::optional<Decimal> Decimal::checked_div(const Decimal& rhs) const {
  if (rhs.is_zero()) return std::nullopt;
  // The quotient at scale 28 with the remainder as its tail: the dividend's mantissa is raised by
  // 28 - scale + rhs.scale digits.
  Wide n = Wide(mantissa()) * pow10_wide(kMaxScale - scale() + rhs.scale());
  Wide d(rhs.mantissa());
  Wide q;
  Wide r;
  divmod(n, d, q, r);
  uint32_t at = kMaxScale;
  Tail tail = Tail::Zero;
  if (!r.is_zero()) {
    // Compares twice the remainder with the divisor, which avoids halving an odd divisor.
    Wide twice = r + r;
    tail = twice < d ? Tail::Below : twice == d ? Tail::Half : Tail::Above;
  } else {
    // Exact: drop the trailing zeros down to the preferred scale.
    uint32_t preferred = scale() > rhs.scale() ? scale() - rhs.scale() : 0;
    while (at > preferred) {
      Wide shorter = q;
      if (shorter.div_small(10) != 0) break;
      q = shorter;
      at--;
    }
  }
  return fit(is_negative() != rhs.is_negative(), q, at, tail);
}

// At a common scale the decimal remainder is an integer remainder: 5.5 and 2 become 55 and 20,
// leaving 15, or 1.5. The sign follows the dividend.
std::optional<Decimal> Decimal::checked_rem(const Decimal& rhs) const {
  if (rhs.is_zero()) return std::nullopt;
  uint32_t at = std::max(scale(), rhs.scale());
  Wide q;
  Wide r;
  divmod(aligned(*this, at), aligned(rhs, at), q, r);
  // |r| is below both |rhs| and |self| at the larger scale, so it always fits.
  return fit(is_negative(), r, at, Tail::Zero);
}

std::optional<Decimal> Decimal::checked_div_euclid(const Decimal& rhs) const {
  std::optional<Decimal> q = checked_div(rhs);
  if (!q) return std::nullopt;
  Decimal whole = q->trunc();
  std::optional<Decimal> r = checked_rem(rhs);
  if (!r) return std::nullopt;
  if (!r->is_below_zero()) return whole;
  // A negative remainder means the quotient must move one step so that the remainder becomes
  // non-negative. For -7 and 2 the quotient goes from -3 to -4. For -7 and -2 it goes from 3 to 4.
  return rhs.is_negative() ? whole.checked_add(from_i64(1)) : whole.checked_sub(from_i64(1));
}

std::optional<Decimal> Decimal::checked_rem_euclid(const Decimal& rhs) const {
  std::optional<Decimal> r = checked_rem(rhs);
  if (!r) return std::nullopt;
  if (!r->is_below_zero()) return r;
  // Adding |rhs| moves a negative remainder into range: -7 and 2 leave -1, which becomes 1.
  return r->checked_add(rhs.abs());
}

std::optional<Decimal> Decimal::checked_powi(int64_t exponent) const {
  // Negated as unsigned, because the smallest int64_t has no positive counterpart.
  uint64_t n = exponent < 0 ? uint64_t{0} - static_cast<uint64_t>(exponent) : static_cast<uint64_t>(exponent);
  Decimal result = from_i64(1);
  Decimal base = *this;
  // Square and multiply. A square that overflows is needed by a higher bit of n, whose product
  // would overflow as well.
  while (n != 0) {
    if (n & 1) {
      std::optional<Decimal> next = result.checked_mul(base);
      if (!next) return std::nullopt;
      result = *next;
    }
    n >>= 1;
    // Leaves before a square that no further bit would use, since its overflow would fail a power
    // that fits.
    if (n == 0) break;
    std::optional<Decimal> square = base.checked_mul(base);
    if (!square) return std::nullopt;
    base = *square;
  }
  // The power is computed first and then inverted, so zero to a negative exponent ends as a
  // division by zero and gives none.
  if (exponent < 0) return from_i64(1).checked_div(result);
  return result;
}

// ---- Rounding -----------------------------------------------------------------------------------

Decimal Decimal::trunc() const { return make_result(is_negative(), 0, mantissa() / pow10_u128(scale())); }

Decimal Decimal::floor() const {
  u128 unit = pow10_u128(scale());
  u128 whole = mantissa() / unit;
  // With a fraction the scale is at least 1, so whole + 1 stays far below the limit.
  if (is_negative() && mantissa() % unit != 0) whole++;
  return make_result(is_negative(), 0, whole);
}

Decimal Decimal::ceil() const {
  u128 unit = pow10_u128(scale());
  u128 whole = mantissa() / unit;
  // Here only positive values step up. For -0.5 the magnitude stays 0, and make_result() removes
  // the sign.
  if (!is_negative() && mantissa() % unit != 0) whole++;
  return make_result(is_negative(), 0, whole);
}

Decimal Decimal::fract() const { return make_result(is_negative(), scale(), mantissa() % pow10_u128(scale())); }

// Rounds halves away from zero, unlike fit(): 2.345 at 2 digits gives 2.35, and -0.5 at 0 digits
// gives -1. A value with no more digits than asked for comes back unchanged, without added zeros.
Decimal Decimal::round_dp(uint32_t digits) const {
  if (scale() <= digits) return *this;
  u128 unit = pow10_u128(scale() - digits);
  u128 kept = mantissa() / unit;
  // The unit is at least 10 here and so even, which makes unit / 2 exact.
  if (mantissa() % unit >= unit / 2) kept++;
  return make_result(is_negative(), digits, kept);
}

std::optional<Decimal> Decimal::round(int32_t digits) const {
  if (digits >= 0) return round_dp(static_cast<uint32_t>(digits));
  // Widened before negating, because the smallest int32_t has no positive counterpart.
  int64_t k = -static_cast<int64_t>(digits);
  if (scale() + k > kMaxScale) return make(is_negative(), 0, 0);
  // Divide by 10^k by raising the scale, round to an integer, and multiply back.
  Decimal shifted = make(is_negative(), scale() + static_cast<uint32_t>(k), mantissa());
  // For 1234.5 at -2 digits the shifted value is 12.345, which rounds to 12 and gives 1200. The
  // product can overflow: the largest decimal at -28 digits rounds to 8 * 10^28, which does not
  // fit, so the result is none.
  return shifted.round_dp(0).checked_mul(make(false, 0, pow10_u128(static_cast<uint32_t>(k))));
}

// ---- Comparison ---------------------------------------------------------------------------------

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  bool a_neg = a.is_below_zero();
  bool b_neg = b.is_below_zero();
  // Zeros are equal whatever their sign bit or scale.
  if (a.is_zero() && b.is_zero()) return std::strong_ordering::equal;
  if (a_neg != b_neg) return a_neg ? std::strong_ordering::less : std::strong_ordering::greater;
  uint32_t scale = std::max(a.scale(), b.scale());
  std::strong_ordering magnitude = aligned(a, scale) <=> aligned(b, scale);
  // For two negative values the larger magnitude is the smaller number, so the order is reversed.
  return a_neg ? 0 <=> magnitude : magnitude;
}

// Goes through the ordering so that 1.0 equals 1.00, although their stored fields differ.
bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

// ---- Text forms ---------------------------------------------------------------------------------

SharedString Decimal::to_text(std::optional<uint32_t> precision) const {
  std::string out = is_negative() ? "-" : "";
  out += magnitude_text(*this, precision);
  return SharedString(out);
}

SharedString Decimal::repr() const {
  SharedString out("decimal(");
  out += repr::repr_str(to_text().view()).view();
  out += ")";
  return out;
}

SharedString Decimal::display(std::optional<uint32_t> precision) const {
  std::string out = is_negative() ? "\u2212" : "";
  out += magnitude_text(*this, precision);
  return SharedString(out);
}

std::string Decimal::debug() const { return "Decimal(" + to_text().str() + ")"; }

// ---- The constructor's cast ---------------------------------------------------------------------

CastInfo Reflect<ToDecimal>::input() {
  return CastInfo::type(types::decimal) + CastInfo::type(types::int_) + CastInfo::type(types::bool_) +
         CastInfo::type(types::float_) + CastInfo::type(types::str);
}

// Accepts the same kinds as the switch in from_value() below; keep the two in step.
bool Reflect<ToDecimal>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Decimal:
    case ValueKind::Int:
    case ValueKind::Bool:
    case ValueKind::Float:
    case ValueKind::Str:
    case ValueKind::Symbol: return true;
    default: return false;
  }
}

HintedResult<ToDecimal> FromValue<ToDecimal>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Decimal: return ToDecimal{v.as<Decimal>()};
    case ValueKind::Int: return ToDecimal{v.as<int64_t>()};
    // A boolean becomes the integer 1 or 0 and from there on is treated like any integer.
    case ValueKind::Bool: return ToDecimal{int64_t{v.as<bool>() ? 1 : 0}};
    case ValueKind::Float: return ToDecimal{v.as<double>()};
    case ValueKind::Str:
    case ValueKind::Symbol: {
      HintedResult<Str> text = runel::from_value<Str>(std::move(v));
      if (text.is_err()) return Err(text.release_error());
      return ToDecimal{text.release_value()};
    }
    default: return Err(Reflect<ToDecimal>::input().error(v));
  }
}

// ---- The native function ------------------------------------------------------------------------

namespace decimal {

SourceResult<Decimal> construct(Engine& engine, Spanned<ToDecimal> value) {
  return Decimal::construct(engine, std::move(value));
}

// Gives a warning only if the span points at a float literal in the source, so other expressions
// return none.
std::optional<CompilerDiagnostic> float_literal_warning(const Source& source, Span span) {
  std::optional<LinkedNode> node = source.find(span);
  if (!node || node->kind() != SyntaxKind::Float) return std::nullopt;
  SharedString hint("use a string in the decimal constructor to avoid loss of precision: `decimal(");
  // Quotes the literal as it was typed, not the converted value, so the suggestion keeps the
  // digits: for 0.1 it reads decimal("0.1").
  hint += repr::repr_str((*node)->leaf_text().view()).view();
  hint += ")`";
  return CompilerDiagnostic::warning_at(span, "creating a decimal using imprecise float literal")
      .and_hint(std::move(hint));
}

}  // namespace decimal

}  // namespace runel
