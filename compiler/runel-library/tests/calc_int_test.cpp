// The integer functions, and division, remainders and rounding across integers, floats and
// decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc_cases.h"

namespace runel {
namespace calc_int_test {

using namespace calc_test;
using test_support::named;
using test_support::pos;

// Runs tables of calls to the integer, division and rounding functions and compares each outcome
// with an expected value or error. A row holds a label, the function, its arguments and the
// outcome; run() works through them. Most of the rows sit on the edges of the signed 64-bit range,
// on zero divisors, or on a change of number kind between arguments and result. The rows share no
// state, so they can be added or reordered freely.
constexpr int64_t kFact20 = 2432902008176640000;
// One message serves two limits: results outside a signed 64-bit integer, and decimals beyond
// their largest value, 79228162514264337593543950335.
constexpr const char* kTooLarge = "the result is too large";

// The upper limit is the signed 64-bit maximum, about 9.22e18. 20! is about 2.43e18 and fits,
// while 21! is about 5.1e19 and must fail instead of wrapping. Choosing more items than there are
// gives 0, not an error, and choosing none gives 1.
TEST(CalcIntegers, FactorialsPermutationsAndBinomials) {
  // 4294967296 * 4294967295 is 2^64 - 2^32: it fits an unsigned 64-bit integer but not a signed
  // one, so a check on unsigned overflow alone would let it through. binom(63, 31) is about
  // 9.16e17 and would itself fit; the row fixes that an intermediate product too large for the
  // arithmetic is reported as an error. perm and binom of the largest int with 1 show that a large
  // argument alone is no reason to fail.
  run({
      {"fact(0)", kCalcFact, {pos(Value(0))}, ok(Value(1))},
      {"fact(5)", kCalcFact, {pos(Value(5))}, ok(Value(120))},
      {"fact(20) is the largest that fits", kCalcFact, {pos(Value(20))}, ok(Value(kFact20))},
      {"fact(21)", kCalcFact, {pos(Value(21))}, fails(kTooLarge)},
      {"fact of the largest int", kCalcFact, {pos(Value(kMaxInt))}, fails(kTooLarge)},
      {"perm(5, 2)", kCalcPerm, {pos(Value(5)), pos(Value(2))}, ok(Value(20))},
      {"perm(2, 5)", kCalcPerm, {pos(Value(2)), pos(Value(5))}, ok(Value(0))},
      {"perm(5, 0)", kCalcPerm, {pos(Value(5)), pos(Value(0))}, ok(Value(1))},
      {"perm(20, 20)", kCalcPerm, {pos(Value(20)), pos(Value(20))}, ok(Value(kFact20))},
      {"perm(21, 20)", kCalcPerm, {pos(Value(21)), pos(Value(20))}, fails(kTooLarge)},
      {"perm(largest, 1)", kCalcPerm, {pos(Value(kMaxInt)), pos(Value(1))}, ok(Value(kMaxInt))},
      {"product above the signed range", kCalcPerm, {pos(Value(int64_t{4294967296})), pos(Value(2))},
       fails(kTooLarge)},
      {"binom(5, 2)", kCalcBinom, {pos(Value(5)), pos(Value(2))}, ok(Value(10))},
      {"binom(2, 5)", kCalcBinom, {pos(Value(2)), pos(Value(5))}, ok(Value(0))},
      {"binom(5, 0)", kCalcBinom, {pos(Value(5)), pos(Value(0))}, ok(Value(1))},
      {"binom(5, 5)", kCalcBinom, {pos(Value(5)), pos(Value(5))}, ok(Value(1))},
      {"binom(62, 31)", kCalcBinom, {pos(Value(62)), pos(Value(31))}, ok(Value(int64_t{465428353255261088}))},
      {"binom(63, 31) overflows on the way", kCalcBinom, {pos(Value(63)), pos(Value(31))}, fails(kTooLarge)},
      {"binom(largest, 1)", kCalcBinom, {pos(Value(kMaxInt)), pos(Value(1))}, ok(Value(kMaxInt))},
  });
}

// Divisors and multiples come out non-negative whatever the signs of the arguments. The magnitude
// of the smallest int is 2^63, one more than the largest int, so a result equal to that magnitude
// has to fail: gcd(min, 0) does, yet gcd(min, 1) is simply 1.
TEST(CalcIntegers, DivisorsAndParity) {
  // lcm(0, 0) has a gcd of 0 behind it, so the zero case must be settled before any division by
  // the gcd. lcm(2^62, 3) would be 3 * 2^62, above 2^63 - 1. The parity rows include negative
  // numbers because -3 % 2 is -1 in C++, so a test for a remainder of exactly 1 would call -3
  // even.
  run({
      {"gcd(-4, 6)", kCalcGcd, {pos(Value(-4)), pos(Value(6))}, ok(Value(2))},
      {"gcd(0, 0)", kCalcGcd, {pos(Value(0)), pos(Value(0))}, ok(Value(0))},
      {"gcd(0, -5)", kCalcGcd, {pos(Value(0)), pos(Value(-5))}, ok(Value(5))},
      {"gcd(min, 0)", kCalcGcd, {pos(Value(kMinInt)), pos(Value(0))}, fails(kTooLarge)},
      {"gcd(min, -1)", kCalcGcd, {pos(Value(kMinInt)), pos(Value(-1))}, fails(kTooLarge)},
      {"gcd(min, 1)", kCalcGcd, {pos(Value(kMinInt)), pos(Value(1))}, ok(Value(1))},
      {"gcd(min, min)", kCalcGcd, {pos(Value(kMinInt)), pos(Value(kMinInt))}, fails(kTooLarge)},
      {"lcm(4, 6)", kCalcLcm, {pos(Value(4)), pos(Value(6))}, ok(Value(12))},
      {"lcm(-4, 6)", kCalcLcm, {pos(Value(-4)), pos(Value(6))}, ok(Value(12))},
      {"lcm(0, 5)", kCalcLcm, {pos(Value(0)), pos(Value(5))}, ok(Value(0))},
      {"lcm(0, 0)", kCalcLcm, {pos(Value(0)), pos(Value(0))}, ok(Value(0))},
      {"lcm(7, 7)", kCalcLcm, {pos(Value(7)), pos(Value(7))}, ok(Value(7))},
      {"lcm(-7, -7)", kCalcLcm, {pos(Value(-7)), pos(Value(-7))}, ok(Value(7))},
      {"lcm(min, min)", kCalcLcm, {pos(Value(kMinInt)), pos(Value(kMinInt))}, fails(kTooLarge)},
      {"lcm(min, -1)", kCalcLcm, {pos(Value(kMinInt)), pos(Value(-1))}, fails(kTooLarge)},
      {"lcm(2^62, 3)", kCalcLcm, {pos(Value(int64_t{4611686018427387904})), pos(Value(3))}, fails(kTooLarge)},
      {"even(0)", kCalcEven, {pos(Value(0))}, ok(Value(true))},
      {"even(-4)", kCalcEven, {pos(Value(-4))}, ok(Value(true))},
      {"even(7)", kCalcEven, {pos(Value(7))}, ok(Value(false))},
      {"odd(-3)", kCalcOdd, {pos(Value(-3))}, ok(Value(true))},
      {"odd(min)", kCalcOdd, {pos(Value(kMinInt))}, ok(Value(false))},
  });
}

// Three roundings meet here. quo rounds down: -7 by 2 gives -4. rem keeps the sign of the
// dividend, as C++ does: -7 by 2 leaves -1. quo and rem therefore do not recombine to the dividend
// for mixed signs. The Euclidean pair does, with a remainder that is not negative: -7 = -4 * 2 + 1
// and -7 = 4 * -2 + 1. quo returns an int for floats and decimals too, whereas the other three
// keep the float or decimal kind.
TEST(CalcDivision, QuotientsAndRemainders) {
  // Dividing the smallest int by -1 gives 2^63, which overflows and is undefined in plain C++, as
  // is the matching % expression; the quotients must fail, and the remainders must still be 0. A
  // zero divisor is reported at the second argument in any kind, including -0.0 and decimal -0.00,
  // while mixing a decimal with a float is reported on the call as a whole, with a hint.
  // rem-euclid(-1e-20, 1.0) computes -1e-20 + 1.0, which rounds to 1.0, so the result can equal
  // the divisor.
  run({
      {"quo(7, 2)", kCalcQuo, {pos(Value(7)), pos(Value(2))}, ok(Value(3))},
      {"quo(-7, 2)", kCalcQuo, {pos(Value(-7)), pos(Value(2))}, ok(Value(-4))},
      {"quo(-8, 2)", kCalcQuo, {pos(Value(-8)), pos(Value(2))}, ok(Value(-4))},
      {"quo(7.5, 2) is an int", kCalcQuo, {pos(Value(7.5)), pos(Value(2))}, ok(Value(3))},
      {"quo(-7.5, 2)", kCalcQuo, {pos(Value(-7.5)), pos(Value(2))}, ok(Value(-4))},
      {"quo(min, -1)", kCalcQuo, {pos(Value(kMinInt)), pos(Value(-1))}, fails(kTooLarge)},
      {"quo(1e300, 1.0)", kCalcQuo, {pos(Value(1e300)), pos(Value(1.0))}, fails(kTooLarge)},
      {"quo of decimals", kCalcQuo, {pos(dec("7.5")), pos(dec("-2"))}, ok(Value(-4))},
      {"quo of a decimal by an int", kCalcQuo, {pos(dec("7.5")), pos(Value(2))}, ok(Value(3))},
      {"quo(1, 0)", kCalcQuo, {pos(Value(1)), pos(Value(0))}, fails("divisor must not be zero", item_span(1))},
      {"quo(1, 0.0)", kCalcQuo, {pos(Value(1)), pos(Value(0.0))}, fails("divisor must not be zero", item_span(1))},
      {"quo(1, -0.0)", kCalcQuo, {pos(Value(1)), pos(Value(-0.0))}, fails("divisor must not be zero", item_span(1))},
      {"quo by a decimal zero", kCalcQuo, {pos(dec("1")), pos(dec("-0.00"))},
       fails("divisor must not be zero", item_span(1))},
      {"quo of a decimal by a float", kCalcQuo, {pos(dec("1")), pos(Value(2.0))}, fails(kMixed, kCall, kMixedHint)},
      {"quo of a float by a decimal", kCalcQuo, {pos(Value(1.0)), pos(dec("2"))}, fails(kMixed, kCall, kMixedHint)},
      {"quo of a huge decimal by a tiny one", kCalcQuo,
       {pos(dec("79228162514264337593543950335")), pos(dec("0.1"))}, fails(kTooLarge)},
      {"quo of a decimal beyond 64 bits", kCalcQuo, {pos(dec("79228162514264337593543950335")), pos(Value(1))},
       fails(kTooLarge)},

      {"rem(7, -2)", kCalcRem, {pos(Value(7)), pos(Value(-2))}, ok(Value(1))},
      {"rem(-7, 2)", kCalcRem, {pos(Value(-7)), pos(Value(2))}, ok(Value(-1))},
      {"rem(min, -1)", kCalcRem, {pos(Value(kMinInt)), pos(Value(-1))}, ok(Value(0))},
      {"rem(7.5, 2)", kCalcRem, {pos(Value(7.5)), pos(Value(2))}, ok(Value(1.5))},
      {"rem(-7.5, 2)", kCalcRem, {pos(Value(-7.5)), pos(Value(2))}, ok(Value(-1.5))},
      {"rem of decimals", kCalcRem, {pos(dec("-7.5")), pos(dec("2"))}, ok(dec("-1.5"))},
      {"rem(1, 0)", kCalcRem, {pos(Value(1)), pos(Value(0))}, fails("divisor must not be zero", item_span(1))},
      {"rem of a decimal by a float", kCalcRem, {pos(dec("1")), pos(Value(2.0))}, fails(kMixed, kCall, kMixedHint)},

      {"div-euclid(-7, 2)", kCalcDivEuclid, {pos(Value(-7)), pos(Value(2))}, ok(Value(-4))},
      {"div-euclid(-7, -2)", kCalcDivEuclid, {pos(Value(-7)), pos(Value(-2))}, ok(Value(4))},
      {"div-euclid(7, -2)", kCalcDivEuclid, {pos(Value(7)), pos(Value(-2))}, ok(Value(-3))},
      {"div-euclid(-7.5, 2)", kCalcDivEuclid, {pos(Value(-7.5)), pos(Value(2))}, ok(Value(-4.0))},
      {"div-euclid(-7.5, -2)", kCalcDivEuclid, {pos(Value(-7.5)), pos(Value(-2))}, ok(Value(4.0))},
      {"div-euclid(min, -1)", kCalcDivEuclid, {pos(Value(kMinInt)), pos(Value(-1))}, fails(kTooLarge)},
      {"div-euclid of decimals", kCalcDivEuclid, {pos(dec("-7")), pos(dec("2"))}, ok(dec("-4"))},
      {"div-euclid by zero", kCalcDivEuclid, {pos(Value(1.5)), pos(Value(0))},
       fails("divisor must not be zero", item_span(1))},

      {"rem-euclid(-7, 2)", kCalcRemEuclid, {pos(Value(-7)), pos(Value(2))}, ok(Value(1))},
      {"rem-euclid(-7, -2)", kCalcRemEuclid, {pos(Value(-7)), pos(Value(-2))}, ok(Value(1))},
      {"rem-euclid(min, -1)", kCalcRemEuclid, {pos(Value(kMinInt)), pos(Value(-1))}, ok(Value(0))},
      {"rem-euclid(-1, min)", kCalcRemEuclid, {pos(Value(-1)), pos(Value(kMinInt))}, ok(Value(kMaxInt))},
      {"rem-euclid(-7.5, 2)", kCalcRemEuclid, {pos(Value(-7.5)), pos(Value(2))}, ok(Value(0.5))},
      {"rem-euclid(-7.5, -2)", kCalcRemEuclid, {pos(Value(-7.5)), pos(Value(-2))}, ok(Value(0.5))},
      {"rem-euclid can reach |b| by round-off", kCalcRemEuclid, {pos(Value(-1e-20)), pos(Value(1.0))},
       ok(Value(1.0))},
      {"rem-euclid of decimals", kCalcRemEuclid, {pos(dec("-7")), pos(Value(2))}, ok(dec("1"))},
      {"rem-euclid by a decimal zero", kCalcRemEuclid, {pos(Value(3)), pos(dec("0"))},
       fails("divisor must not be zero", item_span(1))},
  });
}

// floor, ceil and trunc turn floats and decimals into ints, so a value outside 64 bits must be
// refused, not cast. An int passes through unchanged, even the smallest one. fract keeps the kind
// of its argument and its sign: -3.25 leaves -0.25, the part that trunc drops.
TEST(CalcRounding, FloorCeilTruncAndFract) {
  // 1e19 lies above 2^63 - 1, as does the decimal 10000000000000000000, although both are ordinary
  // values of their own kind. The float -2^63 is refused while the int of the same value is
  // accepted, so the float range excludes its lower end. Infinity has no int and fails in trunc,
  // but in fract it gives NaN, because infinity minus infinity is NaN.
  run({
      {"floor(-1.5)", kCalcFloor, {pos(Value(-1.5))}, ok(Value(-2))},
      {"ceil(-1.5)", kCalcCeil, {pos(Value(-1.5))}, ok(Value(-1))},
      {"trunc(-1.5)", kCalcTrunc, {pos(Value(-1.5))}, ok(Value(-1))},
      {"floor of an int", kCalcFloor, {pos(Value(kMinInt))}, ok(Value(kMinInt))},
      {"floor(1e19)", kCalcFloor, {pos(Value(1e19))}, fails(kTooLarge)},
      {"floor(-2^63) is just out of range", kCalcFloor, {pos(Value(-9223372036854775808.0))}, fails(kTooLarge)},
      {"trunc(infinity)", kCalcTrunc, {pos(Value(kInf))}, fails(kTooLarge)},
      {"floor(NaN)", kCalcFloor, {pos(Value(kNaN))}, ok(Value(0))},
      {"floor of decimal 2.7", kCalcFloor, {pos(dec("2.7"))}, ok(Value(2))},
      {"ceil of decimal -2.7", kCalcCeil, {pos(dec("-2.7"))}, ok(Value(-2))},
      {"trunc of a decimal beyond 64 bits", kCalcTrunc, {pos(dec("10000000000000000000"))}, fails(kTooLarge)},
      {"fract(5)", kCalcFract, {pos(Value(5))}, ok(Value(0))},
      {"fract(-3.25)", kCalcFract, {pos(Value(-3.25))}, ok(Value(-0.25))},
      {"fract(infinity)", kCalcFract, {pos(Value(kInf))}, ok(Value(kNaN))},
      {"fract of decimal -3.25", kCalcFract, {pos(dec("-3.25"))}, ok(dec("-0.25"))},
  });
}

// Halves go away from zero in every kind: 2.5 to 3.0, -2.5 to -3.0, the int 1250 to 1300 at two
// negative digits, and the decimal 2.345 to 2.35. Negative digits round to tens, hundreds and so
// on; for an int, positive digits change nothing. The result keeps the kind of the value.
TEST(CalcRounding, Round) {
  // Adding 0.5 to 0.49999999999999994 already rounds to 1.0, so a floor(x + 0.5) method would fail
  // that row. The digit counts of 2^40 and -2^40 have 16 low bits that are all zero: cut down
  // instead of clamped they would mean 0 digits, giving 3.0 for 2.5 and the smallest int itself
  // instead of 0. Rounding the largest int to tens needs ...5810, just above the limit, while at
  // 10^25 it is less than half a unit and becomes 0. The largest decimal at -28 digits would round
  // up to 8e28, which no decimal holds.
  run({
      {"round(2.5)", kCalcRound, {pos(Value(2.5))}, ok(Value(3.0))},
      {"round(-2.5)", kCalcRound, {pos(Value(-2.5))}, ok(Value(-3.0))},
      {"round just below a half", kCalcRound, {pos(Value(0.49999999999999994))}, ok(Value(0.0))},
      {"round to 2 digits", kCalcRound, {pos(Value(3.14159)), named("digits", Value(2))}, ok(Value(3.14))},
      {"round to -2 digits", kCalcRound, {pos(Value(1234.5)), named("digits", Value(-2))}, ok(Value(1200.0))},
      {"round to -400 digits", kCalcRound, {pos(Value(1.0)), named("digits", Value(-400))}, ok(Value(0.0))},
      {"round a negative to -400 digits", kCalcRound, {pos(Value(-1.0)), named("digits", Value(-400))},
       ok(Value(-0.0))},
      {"round to 20 digits changes nothing", kCalcRound, {pos(Value(2.5)), named("digits", Value(20))},
       ok(Value(2.5))},
      {"digits beyond 16 bits are clamped", kCalcRound, {pos(Value(2.5)), named("digits", Value(int64_t{1} << 40))},
       ok(Value(2.5))},
      {"round of NaN", kCalcRound, {pos(Value(kNaN))}, ok(Value(kNaN))},
      {"round(1234, -2)", kCalcRound, {pos(Value(1234)), named("digits", Value(-2))}, ok(Value(1200))},
      {"round(1250, -2)", kCalcRound, {pos(Value(1250)), named("digits", Value(-2))}, ok(Value(1300))},
      {"round(-1250, -2)", kCalcRound, {pos(Value(-1250)), named("digits", Value(-2))}, ok(Value(-1300))},
      {"round(5, -1)", kCalcRound, {pos(Value(5)), named("digits", Value(-1))}, ok(Value(10))},
      {"round(5, -2)", kCalcRound, {pos(Value(5)), named("digits", Value(-2))}, ok(Value(0))},
      {"round(max, -1)", kCalcRound, {pos(Value(kMaxInt)), named("digits", Value(-1))}, fails(kTooLarge)},
      {"round(max, -25)", kCalcRound, {pos(Value(kMaxInt)), named("digits", Value(-25))}, ok(Value(0))},
      {"round(min, -25)", kCalcRound, {pos(Value(kMinInt)), named("digits", Value(-25))}, ok(Value(0))},
      {"round(min, -1 << 40) clamps and gives 0", kCalcRound,
       {pos(Value(kMinInt)), named("digits", Value(-(int64_t{1} << 40)))}, ok(Value(0))},
      {"round(7, 3)", kCalcRound, {pos(Value(7)), named("digits", Value(3))}, ok(Value(7))},
      {"round of a decimal", kCalcRound, {pos(dec("2.345")), named("digits", Value(2))}, ok(dec("2.35"))},
      {"round of a decimal to tens", kCalcRound, {pos(dec("-1250")), named("digits", Value(-2))}, ok(dec("-1300"))},
      {"round of a decimal overflows", kCalcRound,
       {pos(dec("79228162514264337593543950335")), named("digits", Value(-28))}, fails(kTooLarge)},
  });
}

}  // namespace calc_int_test
}  // namespace runel
