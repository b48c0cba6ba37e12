// Absolute values, minimum and maximum, clamping and norms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"

#include "calc_cases.h"

namespace runel {
namespace calc_limits_test {

using namespace calc_test;
using test_support::named;
using test_support::pos;


// Tables of calls for absolute value, extrema, clamping and norms, each with the value or error it
// must give. They cover which kinds are accepted, which kind the result takes, and which argument
// an error points at. Positions in item_span count from 0. pt() and em() build lengths with only
// an absolute or only a font-relative part, for the rows that compare or negate them.
Value pt(double v) { return Value(Length(Abs::pt(v))); }
Value em(double v) { return Value(Length(Em(v))); }

TEST(CalcAbs, EveryNumericKind) {
  // 2cm is about 56.7pt, so 5pt - 2cm is negative and flips to 2cm - 5pt. A length with both
  // parts, such as 1pt - 2em, has no known sign until the font size is known, so it is refused.
  run({
      {"int", kCalcAbs, {pos(Value(-5))}, ok(Value(5))},
      {"most negative int", kCalcAbs, {pos(Value(kMinInt))}, fails("the result is too large", item_span(0))},
      {"float", kCalcAbs, {pos(Value(-2.5))}, ok(Value(2.5))},
      {"negative zero", kCalcAbs, {pos(Value(-0.0))}, ok(Value(0.0))},
      {"NaN stays NaN", kCalcAbs, {pos(Value(-kNaN))}, ok(Value(kNaN))},
      {"absolute length", kCalcAbs, {pos(Value(Length(Abs::pt(5) - Abs::cm(2))))},
       ok(Value(Length(Abs::cm(2) - Abs::pt(5))))},
      {"em length", kCalcAbs, {pos(em(-2))}, ok(em(2))},
      {"mixed length", kCalcAbs, {pos(Value(Length(Abs::pt(1), Em(-2))))},
       fails("cannot take absolute value of this length", item_span(0))},
      {"angle", kCalcAbs, {pos(Value(Angle::deg(-90)))}, ok(Value(Angle::deg(90)))},
      {"fraction", kCalcAbs, {pos(Value(Fr(-2)))}, ok(Value(Fr(2)))},
      {"ratio", kCalcAbs, {pos(Value(Ratio(-0.5)))}, ok(Value(Ratio(0.5)))},
      {"decimal", kCalcAbs, {pos(dec("-1.5"))}, ok(dec("1.5"))},
  });
}

// A later value replaces the current one only if it is strictly better, so on a tie the first
// stays, with its kind: max(1, 1.0) is the int 1 and min(2.0, 2) the float 2.0.
TEST(CalcExtrema, MinAndMax) {
  // A failed comparison names the later value first and points at it: with 1, 2 and auto, the
  // third argument is marked. A single value has nothing to be compared with and is returned as it
  // is.
  run({
      {"max of ints", kCalcMax, {pos(Value(1)), pos(Value(-3)), pos(Value(20)), pos(Value(3))}, ok(Value(20))},
      {"min of ints", kCalcMin, {pos(Value(1)), pos(Value(-3)), pos(Value(20)), pos(Value(3))}, ok(Value(-3))},
      {"one value", kCalcMin, {pos(Value::str("x"))}, ok(Value::str("x"))},
      {"min of strings", kCalcMin, {pos(Value::str("b")), pos(Value::str("ab")), pos(Value::str("c"))},
       ok(Value::str("ab"))},
      {"equal values keep the first", kCalcMax, {pos(Value(1)), pos(Value(1.0))}, ok(Value(1))},
      {"equal values keep the first, float first", kCalcMin, {pos(Value(2.0)), pos(Value(2))}, ok(Value(2.0))},
      {"int and float compare", kCalcMax, {pos(Value(1)), pos(Value(1.5))}, ok(Value(1.5))},
      {"lengths", kCalcMax, {pos(pt(2)), pos(pt(5))}, ok(pt(5))},
      {"incomparable kinds", kCalcMax, {pos(Value(1)), pos(Value::str("a"))},
       fails("cannot compare string and integer", item_span(1))},
      {"the first failing value", kCalcMin, {pos(Value(1)), pos(Value(2)), pos(Value::auto_())},
       fails("cannot compare auto and integer", item_span(2))},
      {"none", kCalcMax, {}, fails("expected at least one value")},
  });
}

// One float among the three arguments makes the result a float, and one decimal makes it a
// decimal, even when the value returned was an int: clamping 1 between 0 and decimal 2 gives
// decimal 1.
TEST(CalcClamp, KindsBoundsAndNaN) {
  // The order of the bounds is checked before the kinds are matched, so 1.0 between 3 and decimal
  // 2 reports the bounds, not the mix. A NaN bound fails the same check, since comparisons with
  // NaN are false; a NaN value passes through.
  run({
      {"ints", kCalcClamp, {pos(Value(5)), pos(Value(0)), pos(Value(3))}, ok(Value(3))},
      {"below", kCalcClamp, {pos(Value(-1)), pos(Value(0)), pos(Value(3))}, ok(Value(0))},
      {"inside", kCalcClamp, {pos(Value(2)), pos(Value(0)), pos(Value(3))}, ok(Value(2))},
      {"float max makes a float", kCalcClamp, {pos(Value(5)), pos(Value(0)), pos(Value(3.0))}, ok(Value(3.0))},
      {"float value", kCalcClamp, {pos(Value(1.5)), pos(Value(0)), pos(Value(1))}, ok(Value(1.0))},
      {"equal bounds", kCalcClamp, {pos(Value(7)), pos(Value(2)), pos(Value(2))}, ok(Value(2))},
      {"max below min", kCalcClamp, {pos(Value(2)), pos(Value(3)), pos(Value(1))},
       fails("max must be greater than or equal to min", item_span(2))},
      {"NaN value", kCalcClamp, {pos(Value(kNaN)), pos(Value(0.0)), pos(Value(1.0))}, ok(Value(kNaN))},
      {"NaN min", kCalcClamp, {pos(Value(1.0)), pos(Value(kNaN)), pos(Value(2.0))},
       fails("max must be greater than or equal to min", item_span(2))},
      {"NaN max", kCalcClamp, {pos(Value(1.0)), pos(Value(0.0)), pos(Value(kNaN))},
       fails("max must be greater than or equal to min", item_span(2))},
      {"infinite bounds", kCalcClamp, {pos(Value(1e300)), pos(Value(-kInf)), pos(Value(kInf))}, ok(Value(1e300))},
      {"decimal max makes a decimal", kCalcClamp, {pos(Value(1)), pos(Value(0)), pos(dec("2"))}, ok(dec("1"))},
      {"decimal value", kCalcClamp, {pos(dec("5.45")), pos(Value(2)), pos(dec("4.5"))}, ok(dec("4.5"))},
      {"decimal bounds out of order", kCalcClamp, {pos(Value(1)), pos(dec("3")), pos(Value(2))},
       fails("max must be greater than or equal to min", item_span(2))},
      {"float value with a decimal bound", kCalcClamp, {pos(Value(1.0)), pos(Value(0)), pos(dec("2"))},
       fails(kMixed, kCall, kMixedHint)},
      {"decimal and float bounds", kCalcClamp, {pos(Value(1)), pos(dec("0")), pos(Value(2.0))},
       fails(kMixed, kCall, kMixedHint)},
      {"bounds are checked first", kCalcClamp, {pos(Value(1.0)), pos(Value(3)), pos(dec("2"))},
       fails("max must be greater than or equal to min", item_span(2))},
  });
}

// Without p the norm is Euclidean: 3 and 4 give 5.0. Magnitudes are summed, so p = 1 over 1, -2
// and 3 gives 6.0, and an infinite p takes the largest magnitude.
TEST(CalcNorm, PNorms) {
  // The square of 1e200 is beyond a double, so the values must be scaled before they are summed to
  // reach 1.414e200. Such scaling must not divide by the largest value when all are zero. NaN
  // passes the p check because NaN <= 0 is false.
  run({
      {"euclidean", kCalcNorm, {pos(Value(3)), pos(Value(4))}, ok(Value(5.0))},
      {"p = 1", kCalcNorm, {named("p", Value(1)), pos(Value(1)), pos(Value(-2)), pos(Value(3))}, ok(Value(6.0))},
      {"p = infinity", kCalcNorm, {named("p", Value(kInf)), pos(Value(1)), pos(Value(-7)), pos(Value(3))},
       ok(Value(7.0))},
      {"no values", kCalcNorm, {}, ok(Value(0.0))},
      {"all zero", kCalcNorm, {pos(Value(0.0)), pos(Value(-0.0))}, ok(Value(0.0))},
      {"p = 0", kCalcNorm, {named("p", Value(0)), pos(Value(1))}, fails("p must be greater than zero")},
      {"p below zero", kCalcNorm, {named("p", Value(-1.5)), pos(Value(1))}, fails("p must be greater than zero")},
      {"no overflow in the sum", kCalcNorm, {pos(Value(1e200)), pos(Value(1e200))},
       ok(Value(1.4142135623730951e200))},
      {"a NaN value wins the maximum", kCalcNorm, {named("p", Value(kInf)), pos(Value(kInf)), pos(Value(kNaN))},
       ok(Value(kNaN))},
      {"a NaN p passes the check", kCalcNorm, {named("p", Value(kNaN)), pos(Value(1)), pos(Value(2))},
       ok(Value(kNaN))},
  });
}

}  // namespace calc_limits_test
}  // namespace runel
