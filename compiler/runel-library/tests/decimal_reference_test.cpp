// The decimal arithmetic against an exact reference: GMP integers scaled by powers of ten, with the
// rounding rules written out once more in the plainest form, over many random operands.
#include <gmp.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runel/library/foundations/decimal.h"

namespace runel {
namespace decimal_reference_test {

// Random cases per check. EuclideanDivision runs two checks, and FromFloats skips non-finite
// values, so it compares somewhat fewer.
constexpr int kRounds = 20000;

// A GMP integer that frees itself.
class Z {
 public:
  // Every constructor initialises m_v, because the destructor clears it unconditionally and GMP
  // functions may only be given initialised integers.
  Z() { mpz_init(m_v); }
  explicit Z(long v) { mpz_init_set_si(m_v, v); }
  // A deep copy. Copying the mpz_t struct itself would leave two objects with one digit buffer,
  // and both destructors would free it.
  Z(const Z& other) { mpz_init_set(m_v, other.m_v); }
  Z& operator=(const Z& other) {
    // The target is already initialised, so mpz_set reuses or grows its storage. Initialising it
    // again here would leak the old digits.
    mpz_set(m_v, other.m_v);
    return *this;
  }
  ~Z() { mpz_clear(m_v); }

  static Z from_u128(u128 v) {
    Z out;
    // Low half first, matching the -1 passed to mpz_import for least significant word first; the 0
    // after the word size means native byte order inside each word.
    uint64_t words[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
    mpz_import(out.m_v, 2, -1, sizeof(uint64_t), 0, 0, words);
    return out;
  }
  static Z pow10(unsigned long n) {
    Z out;
    mpz_ui_pow_ui(out.m_v, 10, n);
    return out;
  }

  mpz_t& v() { return m_v; }
  const mpz_t& v() const { return m_v; }
  int sign() const { return mpz_sgn(m_v); }
  std::string str() const {
    // mpz_sizeinbase counts digits only, so two more bytes hold a minus sign and the terminating
    // zero.
    std::vector<char> buffer(mpz_sizeinbase(m_v, 10) + 2);
    return mpz_get_str(buffer.data(), 10, m_v);
  }

 private:
  mpz_t m_v;
};

Z operator*(const Z& a, const Z& b) {
  Z out;
  mpz_mul(out.v(), a.v(), b.v());
  return out;
}
Z operator+(const Z& a, const Z& b) {
  Z out;
  mpz_add(out.v(), a.v(), b.v());
  return out;
}
Z operator-(const Z& a, const Z& b) {
  Z out;
  mpz_sub(out.v(), a.v(), b.v());
  return out;
}
int cmp(const Z& a, const Z& b) { return mpz_cmp(a.v(), b.v()); }
Z abs(const Z& a) {
  Z out;
  mpz_abs(out.v(), a.v());
  return out;
}

const Z& max_mantissa() {
  // Built once on first use and then shared by reference, since fit compares against it in every
  // pass of its loop.
  static const Z max = Z::from_u128(Decimal::kMaxMantissa);
  return max;
}

// A reference result: a signed mantissa and a scale, or none. Printed so that a mismatch reads well.
struct Ref {
  bool present = false;
  Z mantissa;  // signed
  unsigned scale = 0;
  // GMP has no negative zero, so the sign of a zero result has to be kept beside the mantissa.
  // Only ref_round sets it; every other reference operation thereby demands an unsigned zero.
  bool negative_zero = false;
};

std::string show(const Ref& r) {
  if (!r.present) return "none";
  // The scale is part of the text, so equal numbers at different scales do not match: 1 shows as
  // 1e-0 and 1.0 as 10e-1.
  return (r.negative_zero ? "-" : "") + r.mantissa.str() + "e-" + std::to_string(r.scale);
}

std::string show(const std::optional<Decimal>& d) {
  if (!d) return "none";
  Z m = Z::from_u128(d->mantissa());
  // Negating a zero mantissa leaves it zero, so the sign of -0 is taken from the flag and printed
  // by hand, in the same form as the Ref overload.
  bool negative_zero = d->is_negative() && d->is_zero();
  if (d->is_negative()) mpz_neg(m.v(), m.v());
  return (negative_zero ? "-" : "") + m.str() + "e-" + std::to_string(d->scale());
}

Z signed_mantissa(const Decimal& d) {
  Z m = Z::from_u128(d.mantissa());
  if (d.is_negative()) mpz_neg(m.v(), m.v());
  return m;
}

Ref none() { return Ref(); }
Ref some(Z mantissa, unsigned scale) {
  Ref r;
  r.present = true;
  r.mantissa = mantissa;
  r.scale = scale;
  return r;
}

// The exact value num / den (den > 0) at the largest scale up to `scale` and 28 whose
// mantissa, rounded half to even, fits.
Ref fit(const Z& num, const Z& den, unsigned scale) {
  // Each pass starts again from the exact value, never from the last rounded one, so nothing is
  // rounded twice. For the largest mantissa plus 0.4, scale 1 needs one digit too many; at scale 0
  // the remainder 4 of 10 is dropped and the result fits.
  for (int s = static_cast<int>(std::min(scale, 28u)); s >= 0; s--) {
    Z scaled = abs(num) * Z::pow10(static_cast<unsigned long>(s));
    Z q;
    Z r;
    mpz_tdiv_qr(q.v(), r.v(), scaled.v(), den.v());
    Z twice = r + r;
    // Doubling the remainder compares it with half the divisor without fractions. On a tie only an
    // odd quotient moves up: 25/10 at scale 0 gives 2, 35/10 gives 4.
    int c = cmp(twice, den);
    if (c > 0 || (c == 0 && mpz_odd_p(q.v()))) mpz_add_ui(q.v(), q.v(), 1);
    // Tested after rounding, because the carry may itself push the quotient past the limit. A
    // smaller scale is then tried, and none() is reached once scale 0 fails as well.
    if (cmp(q, max_mantissa()) > 0) continue;
    // The division ran on the magnitude, so rounding is the same for both signs and a quotient
    // rounded to zero ends up without one.
    if (num.sign() < 0) mpz_neg(q.v(), q.v());
    return some(q, static_cast<unsigned>(s));
  }
  return none();
}

// Both mantissas at the larger scale.
void align(const Decimal& a, const Decimal& b, Z& x, Z& y, unsigned& scale) {
  // For 1.5 and 0.25 the common scale is 2 and the integers are 150 and 25. The operand that
  // already has the larger scale is multiplied by 1, which ref_rem relies on.
  scale = std::max(a.scale(), b.scale());
  x = signed_mantissa(a) * Z::pow10(scale - a.scale());
  y = signed_mantissa(b) * Z::pow10(scale - b.scale());
}

Ref ref_add(const Decimal& a, const Decimal& b) {
  Z x, y;
  unsigned scale;
  align(a, b, x, y, scale);
  return fit(x + y, Z::pow10(scale), scale);
}

Ref ref_sub(const Decimal& a, const Decimal& b) {
  Z x, y;
  unsigned scale;
  align(a, b, x, y, scale);
  return fit(x - y, Z::pow10(scale), scale);
}

Ref ref_mul(const Decimal& a, const Decimal& b) {
  // Can reach 56; fit caps it at 28 and rounds the exact product once.
  unsigned scale = a.scale() + b.scale();
  return fit(signed_mantissa(a) * signed_mantissa(b), Z::pow10(scale), scale);
}

// Exact at the smallest scale from max(0, a.scale - b.scale) on where the quotient is exact, when
// there is one up to 28; else rounded from scale 28.
Ref ref_div(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return none();
  // a / b is (ma / 10^sa) / (mb / 10^sb), which is ma * 10^sb over mb * 10^sa. fit needs a
  // positive denominator, so the sign of b moves to the numerator.
  Z num = signed_mantissa(a) * Z::pow10(b.scale());
  Z den = abs(signed_mantissa(b)) * Z::pow10(a.scale());
  if (b.is_negative()) mpz_neg(num.v(), num.v());
  unsigned scale = 28;
  // For 1.00 / 2 the search starts at scale 2, where 100 * 100 / 200 is exactly 50, giving 0.50.
  // 6.0 / 2.0 starts at 0 and gives 3. 1 / 3 is exact nowhere, so scale stays 28. fit may still
  // lower the chosen scale when the mantissa is too large.
  for (unsigned s = a.scale() > b.scale() ? a.scale() - b.scale() : 0; s <= 28; s++) {
    Z scaled = num * Z::pow10(s);
    if (mpz_divisible_p(scaled.v(), den.v())) {
      scale = s;
      break;
    }
  }
  return fit(num, den, scale);
}

Ref ref_rem(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return none();
  Z x, y;
  unsigned scale;
  align(a, b, x, y, scale);
  Z r;
  // Truncating division gives the remainder the sign of the dividend: -7 by 2 leaves -1. It is no
  // larger than either aligned operand, and one of those is an unscaled mantissa, so it fits
  // without a call to fit.
  mpz_tdiv_r(r.v(), x.v(), y.v());
  return some(r, scale);
}

Ref ref_rem_euclid(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return none();
  Z x, y;
  unsigned scale;
  align(a, b, x, y, scale);
  Z r;
  // mpz_mod ignores the sign of the divisor and never returns a negative number: -7 by 2 leaves 1.
  // The exact result may need too many digits: for a = -10^-28 and b = 10 it is 29 nines, which
  // fit rounds to 10 at scale 27.
  mpz_mod(r.v(), x.v(), y.v());
  // The remainder plus |b| is a checked sum, rounded like every sum.
  return fit(r, Z::pow10(scale), scale);
}

// The truncated reference quotient, moved by one when the remainder is below zero.
Ref ref_div_euclid(const Decimal& a, const Decimal& b) {
  Ref q = ref_div(a, b);
  // Covers a zero divisor too, so ref_rem below always has a result.
  if (!q.present) return q;
  Z whole;
  mpz_tdiv_q(whole.v(), q.mantissa.v(), Z::pow10(q.scale).v());
  Ref r = ref_rem(a, b);
  // The step keeps q * b + r equal to a when |b| is added to a negative remainder. -7 by 2
  // truncates to -3 and becomes -4, as -4 * 2 + 1 = -7; -7 by -2 truncates to 3 and becomes 4, as
  // 4 * -2 + 1 = -7.
  if (r.mantissa.sign() < 0) {
    if (b.is_negative()) {
      mpz_add_ui(whole.v(), whole.v(), 1);
    } else {
      mpz_sub_ui(whole.v(), whole.v(), 1);
    }
  }
  if (cmp(abs(whole), max_mantissa()) > 0) return none();
  return some(whole, 0);
}

// Halves away from zero; negative digits as the rounding to tens and hundreds does it.
Ref ref_round(const Decimal& a, int digits) {
  Z m = signed_mantissa(a);
  // Drops the last digits of the magnitude and restores the sign after. 1.25 to one digit drops
  // one digit of 125: quotient 12, remainder 5, and since 5 + 5 reaches 10 the result is 13, that
  // is 1.3.
  auto half_away = [](const Z& value, unsigned drop) {
    Z q;
    Z r;
    Z unit = Z::pow10(drop);
    mpz_tdiv_qr(q.v(), r.v(), abs(value).v(), unit.v());
    if (cmp(r + r, unit) >= 0) mpz_add_ui(q.v(), q.v(), 1);
    if (value.sign() < 0) mpz_neg(q.v(), q.v());
    return q;
  };
  if (digits >= 0) {
    // With nothing to drop, the operand comes back with its own scale, not padded to the requested
    // digits, and -0 stays -0.
    if (a.scale() <= static_cast<unsigned>(digits)) {
      Ref same = some(m, a.scale());
      same.negative_zero = a.is_negative() && a.is_zero();
      return same;
    }
    return some(half_away(m, a.scale() - static_cast<unsigned>(digits)), static_cast<unsigned>(digits));
  }
  unsigned k = static_cast<unsigned>(-digits);
  // Past 28 dropped digits the answer is zero without any division, and it carries the operand's
  // sign: -123.456 at -30 has 3 + 30 and gives -0. A zero that comes out of half_away has no sign,
  // so -40 at -2 gives 0.
  if (a.scale() + k > 28) {
    Ref zero = some(Z(0), 0);
    zero.negative_zero = a.is_negative();
    return zero;
  }
  // 1250 at -2 becomes 13 and then 1300. Scaling back up can leave the range: the largest decimal
  // at -28 rounds to 8 * 10^28, which does not fit.
  Z rounded = half_away(m, a.scale() + k) * Z::pow10(k);
  if (cmp(abs(rounded), max_mantissa()) > 0) return none();
  return some(rounded, 0);
}

// ---- Random operands ----------------------------------------------------------------------------

class Operands {
 public:
  // The seed is fixed by each caller and the engine's output is set by the standard, so a failure
  // comes back on the next run.
  explicit Operands(uint64_t seed) : m_rng(seed) {}

  uint64_t next() { return m_rng(); }

  // Mostly random bit lengths and scales, now and then one of the values at the edges.
  Decimal decimal() {
    bool negative = next() & 1;
    // 0 to 28, the scales from_parts is given everywhere in this class; its result is dereferenced
    // unchecked, so each draw must be a valid one.
    auto scale = static_cast<uint32_t>(next() % 29);
    switch (next() % 16) {
      case 0: return *Decimal::from_parts(negative, scale, 0);
      case 1: return *Decimal::from_parts(negative, scale, Decimal::kMaxMantissa);
      case 2: return *Decimal::from_parts(negative, scale, pow10(next() % 29));
      case 3: return *Decimal::from_parts(negative, scale, 5 * pow10(next() % 28));
      case 4: return *Decimal::from_parts(negative, 0, next() % 100);
      default: break;
    }
    // 0 to 96 bits, so that short mantissas are as common as long ones. 96 bits shift by 32, while
    // 0 bits would shift a 128-bit value by 128, which is undefined, hence the separate case.
    unsigned bits = static_cast<unsigned>(next() % 97);
    u128 m = (u128{next()} << 64) | next();
    m = bits == 0 ? 0 : m >> (128 - bits);
    return *Decimal::from_parts(negative, scale, m);
  }

 private:
  static u128 pow10(uint64_t n) {
    u128 out = 1;
    for (uint64_t i = 0; i < n; i++) out *= 10;
    return out;
  }

  std::mt19937_64 m_rng;
};

// A dividend that is the divisor times a small factor, so that exact quotients come up often.
Decimal multiple_of(Operands& rng, const Decimal& divisor) {
  Decimal factor = *Decimal::from_parts(rng.next() & 1, static_cast<uint32_t>(rng.next() % 5), rng.next() % 1000);
  std::optional<Decimal> product = divisor.checked_mul(factor);
  // The product may be out of range, in which case the bare factor serves as dividend.
  return product ? *product : factor;
}

using Op = std::function<std::optional<Decimal>(const Decimal&, const Decimal&)>;
using RefOp = std::function<Ref(const Decimal&, const Decimal&)>;

void check_binary(const char* name, const Op& op, const RefOp& ref, bool multiples) {
  // The seed depends only on the length of the name. add, sub and mul therefore run over the same
  // operand pairs, div and rem share another sequence, and the two Euclidean checks share a third.
  Operands rng(0x5eed'0000 + std::strlen(name));
  for (int i = 0; i < kRounds; i++) {
    Decimal b = rng.decimal();
    // b is drawn first because a may be built from it.
    Decimal a = multiples && (rng.next() & 1) ? multiple_of(rng, b) : rng.decimal();
    std::string expected = show(ref(a, b));
    std::string actual = show(op(a, b));
    if (expected != actual) {
      ADD_FAILURE() << name << "(" << a.to_text().view() << ", " << b.to_text().view() << "): expected " << expected
                    << ", got " << actual;
      // ADD_FAILURE does not stop the test, so the return keeps one defect from being reported
      // thousands of times.
      return;
    }
  }
}

TEST(DecimalReference, Addition) {
  check_binary("add", [](const Decimal& a, const Decimal& b) { return a.checked_add(b); }, ref_add, false);
}

TEST(DecimalReference, Subtraction) {
  check_binary("sub", [](const Decimal& a, const Decimal& b) { return a.checked_sub(b); }, ref_sub, false);
}

TEST(DecimalReference, Multiplication) {
  check_binary("mul", [](const Decimal& a, const Decimal& b) { return a.checked_mul(b); }, ref_mul, false);
}

TEST(DecimalReference, Division) {
  check_binary("div", [](const Decimal& a, const Decimal& b) { return a.checked_div(b); }, ref_div, true);
}

TEST(DecimalReference, Remainder) {
  check_binary("rem", [](const Decimal& a, const Decimal& b) { return a.checked_rem(b); }, ref_rem, true);
}

TEST(DecimalReference, EuclideanDivision) {
  check_binary("div_euclid", [](const Decimal& a, const Decimal& b) { return a.checked_div_euclid(b); },
               ref_div_euclid, true);
  check_binary("rem_euclid", [](const Decimal& a, const Decimal& b) { return a.checked_rem_euclid(b); },
               ref_rem_euclid, true);
}

TEST(DecimalReference, Comparison) {
  Operands rng(0xc0de);
  for (int i = 0; i < kRounds; i++) {
    Decimal a = rng.decimal();
    // Every fourth pair is the same number at another scale, where only the scale differs.
    auto s = static_cast<uint32_t>(rng.next() % 3);
    // The number one written as 1, 1.0 or 1.00. Multiplying by it adds up to two trailing zeros to
    // a, and those that do not fit are dropped again without changing the value.
    Decimal one = *Decimal::from_parts(false, s, s == 0 ? 1 : s == 1 ? 10 : 100);
    Decimal b = rng.next() % 4 == 0 ? a.checked_mul(one).value_or(a) : rng.decimal();
    Z x, y;
    unsigned scale;
    align(a, b, x, y, scale);
    int expected = cmp(x, y);
    std::strong_ordering actual = a <=> b;
    ASSERT_EQ(expected < 0, actual < 0) << a.to_text().view() << " vs " << b.to_text().view();
    ASSERT_EQ(expected == 0, actual == 0) << a.to_text().view() << " vs " << b.to_text().view();
    ASSERT_EQ(expected == 0, a == b);
  }
}

TEST(DecimalReference, Rounding) {
  Operands rng(0x40d);
  for (int i = 0; i < kRounds; i++) {
    Decimal a = rng.decimal();
    // -30 to 30, which goes past the 28-digit limit on both sides.
    int digits = static_cast<int>(rng.next() % 61) - 30;
    ASSERT_EQ(show(a.round(digits)), show(ref_round(a, digits))) << a.to_text().view() << " at " << digits;
  }
}

TEST(DecimalReference, IntegerParts) {
  Operands rng(0x1a7);
  for (int i = 0; i < kRounds; i++) {
    Decimal a = rng.decimal();
    Z m = signed_mantissa(a);
    Z unit = Z::pow10(a.scale());
    Z t, f, c, r;
    // The three quotients round towards zero, down and up. For -2.7 that is -27 over 10: trunc -2,
    // floor -3, ceil -2, and remainder -7 for a fract of -0.7.
    mpz_tdiv_q(t.v(), m.v(), unit.v());
    mpz_fdiv_q(f.v(), m.v(), unit.v());
    mpz_cdiv_q(c.v(), m.v(), unit.v());
    mpz_tdiv_r(r.v(), m.v(), unit.v());
    SCOPED_TRACE(a.to_text().str());
    ASSERT_EQ(show(a.trunc()), show(some(t, 0)));
    ASSERT_EQ(show(a.floor()), show(some(f, 0)));
    ASSERT_EQ(show(a.ceil()), show(some(c, 0)));
    ASSERT_EQ(show(a.fract()), show(some(r, a.scale())));
    std::optional<int64_t> integer = a.to_i64();
    // Compares against the range of C long, which equals that of int64_t only where long has 64
    // bits. It is the truncated value that must fit.
    ASSERT_EQ(integer.has_value(), mpz_fits_slong_p(t.v()) != 0);
    if (integer) {
      ASSERT_EQ(*integer, mpz_get_si(t.v()));
    }
  }
}

TEST(DecimalReference, TextRoundTrips) {
  Operands rng(0x7e47);
  for (int i = 0; i < kRounds; i++) {
    Decimal a = rng.decimal();
    SharedString text = a.to_text();
    // The digits with the point removed are the mantissa.
    std::string digits;
    for (char ch : text.view()) {
      if (ch != '.' && ch != '-') digits.push_back(ch);
    }
    Z m;
    mpz_set_str(m.v(), digits.c_str(), 10);
    ASSERT_EQ(cmp(m, Z::from_u128(a.mantissa())), 0) << text.view();
    MessageResult<Decimal> back = Decimal::parse(text.view());
    ASSERT_TRUE(back.is_ok()) << text.view();
    // Going through show makes the scale and the sign of zero survive the round trip too, which ==
    // on decimals would not notice.
    ASSERT_EQ(show(std::optional<Decimal>(*back)), show(std::optional<Decimal>(a)));
  }
}

TEST(DecimalReference, FromFloats) {
  Operands rng(0xf10a7);
  for (int i = 0; i < kRounds; i++) {
    // Random bit patterns, most of them with exponents near the decimal range.
    uint64_t bits = rng.next();
    // Keeps the sign and the 52 fraction bits and puts a biased exponent of 900 to 1119 in
    // between, that is 2^-123 to 2^96. This reaches both below the last decimal digit and above
    // the largest decimal.
    if (rng.next() % 4 != 0) bits = (bits & 0x800F'FFFF'FFFF'FFFFull) | ((900 + rng.next() % 220) << 52);
    double value = std::bit_cast<double>(bits);
    // NaN and infinity have no rational value, so mpq_set_d cannot take them.
    if (!std::isfinite(value)) continue;
    mpq_t exact;
    mpq_init(exact);
    mpq_set_d(exact, value);
    Z num;
    Z den;
    mpz_set(num.v(), mpq_numref(exact));
    mpz_set(den.v(), mpq_denref(exact));
    mpq_clear(exact);
    // The denominator is 2^k: exact at scale k.
    auto k = static_cast<unsigned>(mpz_sizeinbase(den.v(), 2) - 1);
    // 1.5 is 3/2, so k is 1 and 30/2 gives 15 at scale 1. For 0.1 k is 55, and fit caps the scale
    // at 28 and rounds there.
    ASSERT_EQ(show(Decimal::from_f64_retain(value)), show(fit(num, den, k))) << value;
  }
}

}  // namespace decimal_reference_test
}  // namespace runel
