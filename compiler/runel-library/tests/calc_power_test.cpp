// Powers, roots, exponentials, logarithms, and the trigonometric, hyperbolic and error functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "calc_cases.h"

namespace runel {
namespace calc_power_test {

using namespace calc_test;
using test_support::named;
using test_support::pos;


// Runs calls to the power, root, logarithm and trigonometric functions against the value or error
// each must give. The rows fix three things: which inputs are refused and at which argument, the
// order of those checks, and the exact results of the arithmetic. An overflow is an error for ints
// and decimals but becomes infinity for floats. The last test makes its call directly, since its
// result is only bounded and not known to the digit.
TEST(CalcPow, IntegerDecimalAndFloatPowers) {
  // Zero to the power of zero is refused for ints, floats of either sign and decimals. An int
  // exponent must fit a signed 32-bit integer: 2147483647 passes that check and then fails on the
  // result, 2147483648 fails on the exponent itself, and the error moves from the call to the
  // second argument. 2^63 is one above the largest int, yet (-2)^63 is exactly the smallest, so
  // overflow cannot be judged on magnitude alone. A negative int exponent turns an int result into
  // a float, but a decimal stays a decimal: 2 to the -1 is decimal 0.5.
  run({
      {"int to int stays int", kCalcPow, {pos(Value(2)), pos(Value(3))}, ok(Value(8))},
      {"int to a negative int is a float", kCalcPow, {pos(Value(2)), pos(Value(-1))}, ok(Value(0.5))},
      {"float base 2 goes through exp2", kCalcPow, {pos(Value(2.0)), pos(Value(3))}, ok(Value(8.0))},
      {"2^62 fits", kCalcPow, {pos(Value(2)), pos(Value(62))}, ok(Value(int64_t{4611686018427387904}))},
      {"2^63 overflows", kCalcPow, {pos(Value(2)), pos(Value(63))}, fails("the result is too large")},
      {"(-2)^63 fits exactly", kCalcPow, {pos(Value(-2)), pos(Value(63))}, ok(Value(kMinInt))},
      {"5^0", kCalcPow, {pos(Value(5)), pos(Value(0))}, ok(Value(1))},
      {"0^5", kCalcPow, {pos(Value(0)), pos(Value(5))}, ok(Value(0))},
      {"0^0", kCalcPow, {pos(Value(0)), pos(Value(0))}, fails("zero to the power of zero is undefined")},
      {"0.0^0", kCalcPow, {pos(Value(0.0)), pos(Value(0))}, fails("zero to the power of zero is undefined")},
      {"-0.0^-0.0", kCalcPow, {pos(Value(-0.0)), pos(Value(-0.0))}, fails("zero to the power of zero is undefined")},
      {"decimal zero^0", kCalcPow, {pos(dec("0.00")), pos(Value(0))}, fails("zero to the power of zero is undefined")},
      {"exponent beyond 32 bits", kCalcPow, {pos(Value(2)), pos(Value(int64_t{2147483648}))},
       fails("exponent is too large", item_span(1))},
      {"exponent below 32 bits", kCalcPow, {pos(Value(2)), pos(Value(int64_t{-2147483649}))},
       fails("exponent is too large", item_span(1))},
      {"largest 32-bit exponent passes the check", kCalcPow, {pos(Value(2)), pos(Value(int64_t{2147483647}))},
       fails("the result is too large")},
      {"infinite exponent", kCalcPow, {pos(Value(1.0)), pos(Value(kInf))},
       fails("exponent may not be infinite, subnormal, or NaN", item_span(1))},
      {"NaN exponent", kCalcPow, {pos(Value(2)), pos(Value(kNaN))},
       fails("exponent may not be infinite, subnormal, or NaN", item_span(1))},
      {"subnormal exponent", kCalcPow, {pos(Value(2.0)), pos(Value(5e-324))},
       fails("exponent may not be infinite, subnormal, or NaN", item_span(1))},
      {"negative base to a fraction", kCalcPow, {pos(Value(-8.0)), pos(Value(1.0 / 3.0))},
       fails("the result is not a real number")},
      {"NaN base to int 2 reads the base as 0", kCalcPow, {pos(Value(kNaN)), pos(Value(2))}, ok(Value(0.0))},
      {"NaN base to int 0", kCalcPow, {pos(Value(kNaN)), pos(Value(0))}, ok(Value(1.0))},
      {"NaN base to a float", kCalcPow, {pos(Value(kNaN)), pos(Value(2.5))}, fails("the result is not a real number")},
      {"float to a large int overflows to infinity", kCalcPow, {pos(Value(10.0)), pos(Value(400))}, ok(Value(kInf))},
      {"float to a negative odd int", kCalcPow, {pos(Value(-2.0)), pos(Value(-3))}, ok(Value(-0.125))},
      {"float to an int by squaring", kCalcPow, {pos(Value(1.5)), pos(Value(5))}, ok(Value(7.59375))},
      {"base e goes through exp", kCalcPow, {pos(Value(std::numbers::e)), pos(Value(1))}, ok(Value(std::numbers::e))},
      {"int base to a float exponent", kCalcPow, {pos(Value(4)), pos(Value(0.5))}, ok(Value(2.0))},
      {"decimal to an int", kCalcPow, {pos(dec("2.5")), pos(Value(2))}, ok(dec("6.25"))},
      {"decimal to a negative int", kCalcPow, {pos(dec("2")), pos(Value(-1))}, ok(dec("0.5"))},
      {"decimal overflow", kCalcPow, {pos(dec("10")), pos(Value(40))}, fails("the result is too large")},
      {"decimal to a float", kCalcPow, {pos(dec("2.5")), pos(Value(2.0))}, fails(kMixed, kCall, kMixedHint)},
      {"non-zero decimal to a float zero", kCalcPow, {pos(dec("2.5")), pos(Value(0.0))},
       fails(kMixed, kCall, kMixedHint)},
  });
}

// The guard applies to the argument, not the result: exp(1000) may overflow to infinity, but an
// infinite, NaN or subnormal argument is an error. That includes negative infinity, whose
// mathematical result would be 0.
TEST(CalcExp, GuardsAndResults) {
  // Zero is not a normal number by std::isnormal, so both signed zeros and the int 0 need their
  // own way past the guard. 1e-310 is below the smallest normal double, about 2.2e-308. The int
  // 3000000000 exceeds 2147483647 and fails as too large.
  run({
      {"exp(1000) overflows to infinity", kCalcExp, {pos(Value(1000))}, ok(Value(kInf))},
      {"exp(0.0)", kCalcExp, {pos(Value(0.0))}, ok(Value(1.0))},
      {"exp(-0.0)", kCalcExp, {pos(Value(-0.0))}, ok(Value(1.0))},
      {"exp(0)", kCalcExp, {pos(Value(0))}, ok(Value(1.0))},
      {"exp(1)", kCalcExp, {pos(Value(1))}, ok(Value(2.7182818284590451))},
      {"subnormal", kCalcExp, {pos(Value(1e-310))},
       fails("exponent may not be infinite, subnormal, or NaN", item_span(0))},
      {"NaN", kCalcExp, {pos(Value(kNaN))}, fails("exponent may not be infinite, subnormal, or NaN", item_span(0))},
      {"negative infinity", kCalcExp, {pos(Value(-kInf))},
       fails("exponent may not be infinite, subnormal, or NaN", item_span(0))},
      {"int beyond 32 bits", kCalcExp, {pos(Value(int64_t{3000000000}))}, fails("exponent is too large", item_span(0))},
  });
}

// An odd root of a negative number is real, so root(-8.0, 3) is -2.0, although raising -8.0 to the
// power 1/3 fails in the power table. The sign therefore has to be handled apart from the power. A
// negative index gives the reciprocal: 16 with index -2 is 1/4.
TEST(CalcRoots, SquareAndNthRoots) {
  // Zero is even, so the index must be tested for 0 before the test for an even root of a negative
  // number, or root(-4.0, 0) would give the wrong message. Both errors point at the index, not the
  // radicand. -0.0 passes the sqrt guard because it is not less than zero, and it keeps its sign;
  // NaN passes for the same reason.
  run({
      {"sqrt(16)", kCalcSqrt, {pos(Value(16))}, ok(Value(4.0))},
      {"sqrt(-0.0) keeps the sign", kCalcSqrt, {pos(Value(-0.0))}, ok(Value(-0.0))},
      {"sqrt(NaN)", kCalcSqrt, {pos(Value(kNaN))}, ok(Value(kNaN))},
      {"sqrt(-1)", kCalcSqrt, {pos(Value(-1))}, fails("cannot take square root of negative number", item_span(0))},
      {"sqrt(-0.5)", kCalcSqrt, {pos(Value(-0.5))}, fails("cannot take square root of negative number", item_span(0))},
      {"odd root of a negative", kCalcRoot, {pos(Value(-8.0)), pos(Value(3))}, ok(Value(-2.0))},
      {"negative index", kCalcRoot, {pos(Value(16.0)), pos(Value(-2))}, ok(Value(0.25))},
      {"int radicand", kCalcRoot, {pos(Value(16)), pos(Value(4))}, ok(Value(2.0))},
      {"even root of a negative", kCalcRoot, {pos(Value(-16.0)), pos(Value(2))},
       fails("negative numbers do not have a real nth root when n is even", item_span(1))},
      {"0th root", kCalcRoot, {pos(Value(4.0)), pos(Value(0))},
       fails("cannot take the 0th root of a number", item_span(1))},
      {"0th root of a negative fails on the index first", kCalcRoot, {pos(Value(-4.0)), pos(Value(0))},
       fails("cannot take the 0th root of a number", item_span(1))},
      {"root of NaN", kCalcRoot, {pos(Value(kNaN)), pos(Value(2))}, ok(Value(kNaN))},
  });
}

// The base defaults to 10. Dividing natural logarithms gives 2.9999999999999996 for 1000, so the
// common bases need routines of their own to reach exactly 3.0. The value is checked before the
// base, as the row with zero for both shows.
TEST(CalcLogarithms, BasesGuardsAndResults) {
  // Bases 1 and -2 pass the base guard, since both are normal numbers, and are caught only by the
  // result: ln(1) is 0, which makes the quotient infinite, and ln(-2) is NaN. NaN as a value
  // passes "strictly positive" too, because NaN <= 0 is false; log then rejects the result, while
  // ln returns it. ln rejects an infinite result instead.
  run({
      {"log(8, base: 2) is exact", kCalcLog, {pos(Value(8)), named("base", Value(2))}, ok(Value(3.0))},
      {"log(1000)", kCalcLog, {pos(Value(1000))}, ok(Value(3.0))},
      {"log base e", kCalcLog, {pos(Value(1.0)), named("base", Value(std::numbers::e))}, ok(Value(0.0))},
      {"log(9, base: 3)", kCalcLog, {pos(Value(9)), named("base", Value(3))}, ok(Value(2.0))},
      {"log(0)", kCalcLog, {pos(Value(0))}, fails("value must be strictly positive", item_span(0))},
      {"log(-1)", kCalcLog, {pos(Value(-1))}, fails("value must be strictly positive", item_span(0))},
      {"log(-0.0)", kCalcLog, {pos(Value(-0.0))}, fails("value must be strictly positive", item_span(0))},
      {"log base 1", kCalcLog, {pos(Value(8)), named("base", Value(1))}, fails("the result is not a real number")},
      {"log base -2", kCalcLog, {pos(Value(8)), named("base", Value(-2))}, fails("the result is not a real number")},
      {"log base 0", kCalcLog, {pos(Value(8)), named("base", Value(0))},
       fails("base may not be zero, NaN, infinite, or subnormal", item_span(1))},
      {"log base infinity", kCalcLog, {pos(Value(8)), named("base", Value(kInf))},
       fails("base may not be zero, NaN, infinite, or subnormal", item_span(1))},
      {"log of NaN passes the guard", kCalcLog, {pos(Value(kNaN))}, fails("the result is not a real number")},
      {"value checked before base", kCalcLog, {pos(Value(0)), named("base", Value(0))},
       fails("value must be strictly positive", item_span(0))},
      {"ln(1)", kCalcLn, {pos(Value(1))}, ok(Value(0.0))},
      {"ln(e)", kCalcLn, {pos(Value(std::numbers::e))}, ok(Value(1.0))},
      {"ln(infinity)", kCalcLn, {pos(Value(kInf))}, fails("result close to -inf")},
      {"ln(0)", kCalcLn, {pos(Value(0))}, fails("value must be strictly positive", item_span(0))},
      {"ln(NaN) is NaN", kCalcLn, {pos(Value(kNaN))}, ok(Value(kNaN))},
  });
}

// Plain numbers are read as radians and angles are converted first. The inverse circular functions
// return angles, while the hyperbolic ones and their inverses return floats. Domain errors point
// at the argument and allow no tolerance: asin(1.0000001) already fails.
TEST(CalcTrig, DirectAndInverseFunctions) {
  // Expected by asin(1) and, negated, by atan2(0, -1).
  constexpr double kHalfPi = std::numbers::pi / 2;
  // atan2 takes x before y, the reverse of std::atan2: (0, -1) points straight down and gives
  // -pi/2, while (-1, 0) points left and gives pi. Swapping the arguments would still pass the (1,
  // 1) row. asin and acos include both ends of their range, but atanh excludes them because it is
  // infinite at -1 and 1.
  run({
      {"sin(90deg)", kCalcSin, {pos(Value(Angle::deg(90)))}, ok(Value(1.0))},
      {"sin(1.5) in radians", kCalcSin, {pos(Value(1.5))}, ok(Value(0.99749498660405445))},
      {"cos(0)", kCalcCos, {pos(Value(0))}, ok(Value(1.0))},
      {"asin(1)", kCalcAsin, {pos(Value(1))}, ok(Value(Angle::rad(kHalfPi)))},
      {"asin(1.0000001)", kCalcAsin, {pos(Value(1.0000001))},
       fails("value must be between -1 and 1", item_span(0))},
      {"asin(NaN) is 0 radians", kCalcAsin, {pos(Value(kNaN))}, ok(Value(Angle::rad(0.0)))},
      {"acos(-1)", kCalcAcos, {pos(Value(-1))}, ok(Value(Angle::rad(std::numbers::pi)))},
      {"acos(-2)", kCalcAcos, {pos(Value(-2))}, fails("value must be between -1 and 1", item_span(0))},
      {"atan(1)", kCalcAtan, {pos(Value(1))}, ok(Value(Angle::rad(std::numbers::pi / 4)))},
      {"atan2(1, 1)", kCalcAtan2, {pos(Value(1)), pos(Value(1))}, ok(Value(Angle::rad(std::numbers::pi / 4)))},
      {"atan2(0, -1)", kCalcAtan2, {pos(Value(0)), pos(Value(-1))}, ok(Value(Angle::rad(-kHalfPi)))},
      {"atan2(-1, 0)", kCalcAtan2, {pos(Value(-1)), pos(Value(0))}, ok(Value(Angle::rad(std::numbers::pi)))},
      {"cosh(1000.0)", kCalcCosh, {pos(Value(1000.0))}, ok(Value(kInf))},
      {"sinh(0)", kCalcSinh, {pos(Value(0))}, ok(Value(0.0))},
      {"tanh(-0.0)", kCalcTanh, {pos(Value(-0.0))}, ok(Value(-0.0))},
      {"asinh(0)", kCalcAsinh, {pos(Value(0))}, ok(Value(0.0))},
      {"acosh(1.0)", kCalcAcosh, {pos(Value(1.0))}, ok(Value(0.0))},
      {"acosh(0.5)", kCalcAcosh, {pos(Value(0.5))}, fails("value must be greater than or equal to 1", item_span(0))},
      {"acosh(NaN)", kCalcAcosh, {pos(Value(kNaN))}, ok(Value(kNaN))},
      {"atanh(1.0)", kCalcAtanh, {pos(Value(1.0))},
       fails("value must be between -1 and 1 (exclusive)", item_span(0))},
      {"atanh(-1.0)", kCalcAtanh, {pos(Value(-1.0))},
       fails("value must be between -1 and 1 (exclusive)", item_span(0))},
      {"atanh(0.5)", kCalcAtanh, {pos(Value(0.5))}, ok(Value(0.54930614433405478))},
      {"erf(0.0)", kCalcErf, {pos(Value(0.0))}, ok(Value(0.0))},
      {"erf(0.5)", kCalcErf, {pos(Value(0.5))}, ok(Value(0.52049987781304652))},
  });
}

// Values where musl's routines and glibc's differ in the last place: the results must not depend on
// the host's libm.
TEST(CalcTrig, ResultsComeFromTheSoftwareLibm) {
  // The expected values carry 17 significant digits, enough to pick out one exact double. Keep
  // them all: the differences these rows look for are in the last place, and a shortened number
  // could stand for a neighbouring double.
  run({
      {"sin(79.55)", kCalcSin, {pos(Value(79.55))}, ok(Value(-0.84692951201098621))},
      {"sin(107.3)", kCalcSin, {pos(Value(107.3))}, ok(Value(0.46695996829045655))},
      {"tan(5.18)", kCalcTan, {pos(Value(5.18))}, ok(Value(-1.9803386956216324))},
  });
}

// The double nearest to pi/2 is about 6e-17 below it, so the tangent there is roughly 1 / 6e-17,
// or 1.6e16, and not infinite.
TEST(CalcTrig, TangentOfARightAngleIsLargeButFinite) {
  auto result = test_support::call(kCalcTan, {pos(Value(Angle::deg(90)))});
  // Stops here on an error, because the next line reads the value out of the result.
  ASSERT_TRUE(result.is_ok());
  double t = result->as<double>();
  // Needed beside the lower bound, since infinity would also pass t > 1e15.
  EXPECT_TRUE(std::isfinite(t));
  // The bound checks the sign as well: an angle that came out just above pi/2 would give a huge
  // negative tangent. It leaves room below the expected 1.6e16, so the last digits do not matter.
  EXPECT_GT(t, 1e15);
}

}  // namespace calc_power_test
}  // namespace runel
