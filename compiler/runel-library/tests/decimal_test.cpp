/*
 * Checks hand-picked decimals against results written as text, so that trailing zeros and the sign
 * of zero count as well as the value. Most tables pass through d, which parses the operands, and
 * show, which prints a result or "none", so the tests of parsing and text forms carry the
 * arithmetic ones. The constructor tests go through construct instead, which sets up an engine and
 * arguments by hand and returns both the result and the warnings. The last test parses a small
 * source and asks for the float literal warning directly.
 */
#include "runel/library/foundations/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/decimal.gen.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/source.h"
#include "stub_routines.h"

namespace runel {
namespace decimal_test {

Decimal d(std::string_view text) {
  MessageResult<Decimal> parsed = Decimal::parse(text);
  // A fatal ASSERT needs a void function, so a bad text is recorded as a failure and the caller
  // goes on with a default decimal.
  if (parsed.is_err()) ADD_FAILURE() << "cannot parse " << text << ": " << parsed.error().view();
  return std::move(parsed).value_or(Decimal());
}

// The plain text, or "none".
std::string show(const std::optional<Decimal>& value) { return value ? value->to_text().str() : "none"; }

// 2^96 - 1, the largest mantissa. Kept as a std::string so that tables can write "-" + kMax, and
// at namespace scope so that pointers from c_str() stay valid.
const std::string kMax = "79228162514264337593543950335";

TEST(Decimal, ParsesExactlyOrFails) {
  struct Case {
    const char* text;
    // Exactly one of result and error is set in each row; a non-null result selects the success
    // branch below.
    const char* result;  // the plain text, or null
    const char* error;
  };
  // Named variables, because the table keeps only c_str() pointers and a temporary string would be
  // gone before the loop reads them.
  const std::string thirty_nines = "0." + std::string(30, '9');
  const std::string thirty_zeros = "1." + std::string(30, '0');
  // Parsing never rounds. The 30 zeros after "1." are refused although they add nothing to the
  // value, while leading zeros are free. 2^96 is one past the largest integer, and
  // 7922816251426433759354395033.51 is in range as a number but needs a 30-digit mantissa.
  const Case cases[] = {
      {"3.14159", "3.14159", nullptr},
      {"-2.5", "-2.5", nullptr},
      {"+7", "7", nullptr},
      {".5", "0.5", nullptr},
      {"5.", "5", nullptr},
      {"0.000", "0.000", nullptr},
      {"-0", "-0", nullptr},
      {"00000000000000000000000000000000001", "1", nullptr},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001", nullptr},
      {kMax.c_str(), kMax.c_str(), nullptr},
      {"-7.9228162514264337593543950335", "-7.9228162514264337593543950335", nullptr},
      {"", nullptr, "no digits"},
      {"-", nullptr, "no digits"},
      {".", nullptr, "no digits"},
      {"abc", nullptr, "unexpected character `a`"},
      {"1e5", nullptr, "unexpected character `e`"},
      {" 1", nullptr, "unexpected character ` `"},
      {"\u22121", nullptr, "unexpected character `\u2212`"},
      {"1.2.3", nullptr, "more than one decimal point"},
      {"--1", nullptr, "unexpected character `-`"},
      {thirty_nines.c_str(), nullptr, "more than 28 fractional digits"},
      {thirty_zeros.c_str(), nullptr, "more than 28 fractional digits"},
      {"79228162514264337593543950336", nullptr, "the number is too large"},
      {"7922816251426433759354395033.51", nullptr, "too many digits to represent exactly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MessageResult<Decimal> parsed = Decimal::parse(c.text);
    if (c.result) {
      // The streamed part runs only when the assertion fails, so error() is read only when there
      // is an error.
      ASSERT_TRUE(parsed.is_ok()) << parsed.error().view();
      EXPECT_EQ(parsed->to_text(), c.result);
    } else {
      ASSERT_TRUE(parsed.is_err()) << parsed->to_text().view();
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
}

TEST(Decimal, TextForms) {
  struct Case {
    const char* value;
    const char* text;
    const char* repr;
    // display writes a negative sign as U+2212, while text and repr keep the ASCII hyphen that
    // Decimal::parse accepts.
    const char* display;
  };
  const Case cases[] = {
      {"1.50", "1.50", "decimal(\"1.50\")", "1.50"},
      {"-1.50", "-1.50", "decimal(\"-1.50\")", "\u22121.50"},
      {"2", "2", "decimal(\"2\")", "2"},
      {"0.005", "0.005", "decimal(\"0.005\")", "0.005"},
      {"-0.0", "-0.0", "decimal(\"-0.0\")", "\u22120.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Decimal value = d(c.value);
    EXPECT_EQ(value.to_text(), c.text);
    EXPECT_EQ(value.repr(), c.repr);
    EXPECT_EQ(value.display(), c.display);
  }
  EXPECT_EQ(Decimal::from_i64(-12).display(), "\u221212");
  // Text with a digit count treats halves differently from Decimal::round: 1.25 at one digit
  // prints 1.2, while the Rounding table expects 1.3. Asking for more digits than there are pads
  // with zeros.
  EXPECT_EQ(d("1.25").display(1), "1.2");
  EXPECT_EQ(d("1.25").display(4), "1.2500");
  EXPECT_EQ(d("-1.25").to_text(0), "-1");
  EXPECT_EQ(d("1.5").debug(), "Decimal(1.5)");
}

TEST(Decimal, ConvertsIntegersAndFloats) {
  EXPECT_EQ(Decimal::from_i64(59).to_text(), "59");
  // The smallest int64_t has no positive counterpart, so its magnitude cannot be had by negating
  // it as a signed value.
  EXPECT_EQ(Decimal::from_i64(std::numeric_limits<int64_t>::min()).to_text(), "-9223372036854775808");

  struct Case {
    double value;
    const char* result;
  };
  // The conversion keeps the exact binary value up to 28 fractional digits, so 0.1 shows the
  // digits of the nearest double and not "0.1". Values too small for that become zero at scale 28
  // rather than failing. 2^95 fits, while 2^96 is one above the largest decimal. Unlike parsed
  // text, -0.0 loses its sign.
  const Case cases[] = {
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1000000000000000055511151231"},
      {0.3, "0.2999999999999999888977697537"},
      {1e20, "100000000000000000000"},
      {std::ldexp(1.0, 95), "39614081257132168796771975168"},
      {-0.0, "0"},
      {1e-30, "0.0000000000000000000000000000"},
      {std::numeric_limits<double>::denorm_min(), "0.0000000000000000000000000000"},
      {1e29, nullptr},
      {std::ldexp(1.0, 96), nullptr},
      {-std::numeric_limits<double>::max(), nullptr},
      {std::numeric_limits<double>::quiet_NaN(), nullptr},
      {std::numeric_limits<double>::infinity(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(show(Decimal::from_f64_retain(c.value)), c.result ? c.result : "none");
  }
}

TEST(Decimal, ConvertsToIntegersAndFloats) {
  struct Case {
    const char* value;
    std::optional<int64_t> integer;
  };
  // The fraction is cut off before the range is checked, so 9223372036854775807.99 still converts,
  // as does -9223372036854775808.5, while the next whole number on either side gives nullopt.
  const Case cases[] = {
      {"2.9", 2},
      {"-2.9", -2},
      {"9223372036854775807.99", std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808.5", std::numeric_limits<int64_t>::min()},
      {"-9223372036854775809", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(d(c.value).to_i64(), c.integer);
  }
  EXPECT_EQ(d("0.1").to_f64(), 0.1);
  EXPECT_EQ(d("-2.5").to_f64(), -2.5);
  // A double has 53 significant bits, so both sides are the nearest double, 2^96, and not the
  // exact integer.
  EXPECT_EQ(Decimal::max().to_f64(), 79228162514264337593543950335.0);
  // Correct rounding, not a quotient of two rounded floats.
  EXPECT_EQ(d("0.0000000000000000000000000003").to_f64(), 3e-28);
}

TEST(Decimal, Arithmetic) {
  using Op = std::function<std::optional<Decimal>(const Decimal&, const Decimal&)>;
  const Op add = [](const Decimal& a, const Decimal& b) { return a.checked_add(b); };
  const Op sub = [](const Decimal& a, const Decimal& b) { return a.checked_sub(b); };
  const Op mul = [](const Decimal& a, const Decimal& b) { return a.checked_mul(b); };
  const Op div = [](const Decimal& a, const Decimal& b) { return a.checked_div(b); };
  const Op rem = [](const Decimal& a, const Decimal& b) { return a.checked_rem(b); };
  struct Case {
    const char* name;
    // Points at one of the std::function locals above, which must therefore be declared before the
    // table and outlive the loop.
    const Op* op;
    std::string a;
    std::string b;
    const char* result;
  };
  // kMax is odd, so adding 0.5 is a tie that rounds up and out of range, while 0.4 rounds away. In
  // the carry row the exact sum ends in 033.55; at one fractional digit it would round to a
  // mantissa of 2^96, so it is rounded afresh to an integer ending in 034. 10000000000 / 3 has ten
  // integral digits, which leaves room for 19 fractional ones.
  const Case cases[] = {
      {"sum", &add, "0.1", "0.2", "0.3"},
      {"sum keeps the larger scale", &add, "1.50", "1", "2.50"},
      {"sum to zero has no sign", &add, "-1.5", "1.5", "0.0"},
      {"sum beyond the range", &add, kMax, "1", "none"},
      {"sum rounded to fit", &add, kMax, "0.4", kMax.c_str()},
      {"sum rounded to even beyond the range", &add, kMax, "0.5", "none"},
      {"sum whose rounding carries past the mantissa", &add, "7922816251426433759354395033.5", "0.05",
       "7922816251426433759354395034"},
      {"sum of tiny and huge", &add, "1", "0.0000000000000000000000000001", "1.0000000000000000000000000001"},
      {"sum losing the tiny part", &add, "10", "0.0000000000000000000000000001", "10.000000000000000000000000000"},
      {"difference", &sub, "1", "1.25", "-0.25"},
      {"difference of extremes", &sub, "-" + kMax, "1", "none"},
      {"product", &mul, "1.5", "1.5", "2.25"},
      {"product adds scales", &mul, "1.10", "2.0", "2.200"},
      {"product beyond 28 digits is rounded", &mul, "1.0000000000000000000000000001",
       "1.0000000000000000000000000001", "1.0000000000000000000000000002"},
      {"product rounded to zero", &mul, "0.00000000000001", "0.000000000000001", "0.0000000000000000000000000000"},
      {"product beyond the range", &mul, kMax, "2", "none"},
      {"product with zero has no sign", &mul, "-2", "0", "0"},
      {"quotient rounded", &div, "1", "3", "0.3333333333333333333333333333"},
      {"quotient rounded up", &div, "2", "3", "0.6666666666666666666666666667"},
      {"quotient keeps the dividend's digits", &div, "1.00", "2", "0.50"},
      {"quotient exact at a larger scale", &div, "1", "4", "0.25"},
      {"integral quotient", &div, "6.0", "2.0", "3"},
      {"quotient by a fraction", &div, "1", "0.5", "2"},
      {"quotient growing", &div, "100", "0.01", "10000"},
      {"quotient with fewer digits for a big integral part", &div, "10000000000", "3",
       "3333333333.3333333333333333333"},
      {"quotient by zero", &div, "1", "0", "none"},
      {"quotient by negative zero", &div, "1", "-0.00", "none"},
      {"quotient beyond the range", &div, kMax, "0.1", "none"},
      {"negative quotient", &div, "-7", "2", "-3.5"},
      {"remainder", &rem, "7", "2", "1"},
      {"remainder has the dividend's sign", &rem, "-7", "2", "-1"},
      {"remainder of fractions", &rem, "7.5", "2", "1.5"},
      {"zero remainder has no sign", &rem, "-4", "2", "0"},
      {"remainder of a small dividend", &rem, "0.003", kMax, "0.003"},
      {"remainder by zero", &rem, "1", "0", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Decimal> result = (*c.op)(d(c.a), d(c.b));
    EXPECT_EQ(show(result), c.result);
    // A zero from any of these operations is unsigned, even with a negative operand, as in -1.5 +
    // 1.5 or -4 rem 2.
    if (result && result->is_zero()) {
      EXPECT_FALSE(result->is_negative());
    }
  }
}

TEST(Decimal, EuclideanDivision) {
  struct Case {
    const char* a;
    const char* b;
    const char* quotient;
    const char* remainder;
  };
  // Each row with a quotient satisfies a = q * b + r with 0 <= r < |b|. For -7 by 2 that is -4 * 2
  // + 1; for 1 by -2 the quotient is 0 and the remainder is 1 itself.
  const Case cases[] = {
      {"7", "2", "3", "1"},     {"-7", "2", "-4", "1"},      {"7", "-2", "-3", "1"},
      {"-7", "-2", "4", "1"},   {"-7.5", "2", "-4", "0.5"},  {"1", "-2", "0", "1"},
      {"-4", "2", "-2", "0"},   {"1", "0", "none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " by " + c.b);
    EXPECT_EQ(show(d(c.a).checked_div_euclid(d(c.b))), c.quotient);
    EXPECT_EQ(show(d(c.a).checked_rem_euclid(d(c.b))), c.remainder);
  }
  // The most negative decimal passes through unchanged, so the limit itself still counts as in
  // range.
  EXPECT_EQ(show(Decimal::min().checked_div_euclid(d("1"))), "-" + kMax);
}

TEST(Decimal, Powers) {
  struct Case {
    const char* base;
    int64_t exponent;
    const char* result;
  };
  // A negative exponent means the reciprocal, so 0 to the -1 fails like a division by zero, while
  // 0 to the 0 is 1. 10^28 fits and 10^29 does not. The rows with base 1 and -1 take the extreme
  // exponents: one multiplication per unit would never finish, and the smallest int64_t cannot be
  // negated. The largest is odd, so -1 keeps its sign.
  const Case cases[] = {
      {"2.5", 2, "6.25"},
      {"2", -1, "0.5"},
      {"-2", 3, "-8"},
      {"3", 0, "1"},
      {"0", 0, "1"},
      {"10", 28, "10000000000000000000000000000"},
      {"10", 29, "none"},
      {"0", -1, "none"},
      {"0.1", 28, "0.0000000000000000000000000001"},
      {"1", std::numeric_limits<int64_t>::min(), "1"},
      {"-1", std::numeric_limits<int64_t>::max(), "-1"},
      {"2", 96, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + "^" + std::to_string(c.exponent));
    EXPECT_EQ(show(d(c.base).checked_powi(c.exponent)), c.result);
  }
}

TEST(Decimal, IntegerAndFractionalParts) {
  struct Case {
    const char* value;
    const char* trunc;
    const char* floor;
    const char* ceil;
    const char* fract;
  };
  // trunc and ceil of -0.5 give a plain 0, without the sign. fract keeps the scale of the value,
  // so -5.00 leaves 0.00, and trunc, floor and ceil drop it. The last row has a full-size mantissa
  // with 28 fractional digits.
  const Case cases[] = {
      {"2.7", "2", "2", "3", "0.7"},
      {"-2.7", "-2", "-3", "-2", "-0.7"},
      {"-3.25", "-3", "-4", "-3", "-0.25"},
      {"5", "5", "5", "5", "0"},
      {"-5.00", "-5", "-5", "-5", "0.00"},
      {"-0.5", "0", "-1", "0", "-0.5"},
      {"-7.9228162514264337593543950335", "-7", "-8", "-7", "-0.9228162514264337593543950335"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Decimal value = d(c.value);
    EXPECT_EQ(value.trunc().to_text(), c.trunc);
    EXPECT_EQ(value.floor().to_text(), c.floor);
    EXPECT_EQ(value.ceil().to_text(), c.ceil);
    EXPECT_EQ(value.fract().to_text(), c.fract);
  }
}

TEST(Decimal, Rounding) {
  struct Case {
    std::string value;
    int32_t digits;
    const char* result;
  };
  // Halves go away from zero on both sides. Negative digits round to tens and hundreds, so 1250 at
  // -2 is 1300 and 40 at -2 is 0. kMax at -27 is 79.2 units and gives 79 * 10^27, but at -28 it is
  // 7.9 units, and 8 * 10^28 is out of range. The int32_t limits matter because the smallest one
  // cannot be negated in that type.
  const Case cases[] = {
      {"2.5", 0, "3"},
      {"-2.5", 0, "-3"},
      {"2.4999", 0, "2"},
      {"1.25", 1, "1.3"},
      {"-1.25", 1, "-1.3"},
      {"1.2345", 2, "1.23"},
      {"1.234", 5, "1.234"},
      {"1250", -2, "1300"},
      {"-1250", -2, "-1300"},
      {"1249.99", -2, "1200"},
      {"40", -2, "0"},
      {"123.456", -30, "0"},
      {"-123.456", -30, "-0"},
      {"0.5", std::numeric_limits<int32_t>::min(), "0"},
      {"0.5", std::numeric_limits<int32_t>::max(), "0.5"},
      {kMax, -28, "none"},
      {kMax, -27, "79000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " at " + std::to_string(c.digits));
    EXPECT_EQ(show(d(c.value).round(c.digits)), c.result);
  }
}

TEST(Decimal, OrdersNumerically) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering order;
  };
  // Scale and the sign of zero play no part in the order: 1.0 equals 1.00 and -0 equals 0.000,
  // although their texts differ.
  const Case cases[] = {
      {"1.0", "1.00", std::strong_ordering::equal},
      {"-0", "0.000", std::strong_ordering::equal},
      {"-1", "0", std::strong_ordering::less},
      {"0.1", "0.11", std::strong_ordering::less},
      {"-0.1", "-0.11", std::strong_ordering::greater},
      {"100", "99.9999999999999999999999999", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(d(c.a) <=> d(c.b), c.order);
    // Comparing 0 with an ordering reverses it, so less turns into greater and equal stays. This
    // checks that swapping the operands mirrors the result.
    EXPECT_EQ(d(c.b) <=> d(c.a), 0 <=> c.order);
    EXPECT_EQ(d(c.a) == d(c.b), c.order == 0);
  }
  EXPECT_LT(Decimal::min(), Decimal::max());
}

// ---- The constructor ----------------------------------------------------------------------------

const Span kCall = Span::from_raw(0x0001'0000'0000'0005);
// Differs from kCall so that a test can tell whether an error points at the whole call or at the
// argument.
const Span kArg = Span::from_raw(0x0001'0000'0000'0010);

struct Called {
  SourceResult<Value> result;
  Diagnostics warnings;
};

Called construct(std::vector<Value> values) {
  SharedVec<Arg> items;
  // Each argument and its value get the same span kArg, so with several arguments the span does
  // not tell which one was reported.
  for (Value& value : values) items.push(Arg{std::nullopt, Spanned<Value>(std::move(value), kArg), kArg});
  Args args(kCall, std::move(items));
  // The sink and the route are named locals because the engine is built from them and the sink is
  // read again after the call.
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  Context context;
  SourceResult<Value> result = kDecimalConstruct.function(engine, context, args);
  // The sink ends with this function, so its warnings are moved out, and only after the
  // constructor has run.
  return {std::move(result), std::move(sink).warnings()};
}

TEST(DecimalConstructor, Converts) {
  struct Case {
    const char* name;
    Value value;
    const char* result;
  };
  // The row with U+2212 succeeds here although Decimal::parse refuses that character, so the
  // constructor has to deal with it before parsing. The string and decimal rows keep their digits,
  // and booleans become 1 and 0.
  const Case cases[] = {
      {"string", Value::str("3.14159"), "3.14159"},
      {"string with a minus sign", Value::str("\u22122.5"), "-2.5"},
      {"symbol", Value(Symbol::plain("7")), "7"},
      {"integer", Value(59), "59"},
      {"true", Value(true), "1"},
      {"false", Value(false), "0"},
      {"decimal", Value(d("1.50")), "1.50"},
      {"float", Value(1.5), "1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Called called = construct({c.value});
    ASSERT_TRUE(called.result.is_ok()) << called.result.error()[0].message.view();
    EXPECT_EQ(called.result->as<Decimal>().to_text(), c.result);
    // Holds for the float row as well: passing a float value gives no warning here. The warning
    // about literals is tested on its own, through float_literal_warning.
    EXPECT_TRUE(called.warnings.empty());
  }
}

TEST(DecimalConstructor, Fails) {
  struct Case {
    const char* name;
    std::vector<Value> values;
    const char* message;
    Span span;
  };
  // Text errors carry the message from Decimal::parse behind a prefix, while floats that are not
  // finite or too large are quoted in the message. Only a missing argument is reported at kCall,
  // as there is no argument span to point at.
  const Case cases[] = {
      {"unparsable string", {Value::str("abc")}, "invalid decimal: unexpected character `a`", kArg},
      {"too precise string", {Value::str("0." + std::string(30, '9'))}, "invalid decimal: more than 28 fractional digits",
       kArg},
      {"NaN", {Value(std::numeric_limits<double>::quiet_NaN())}, "float is not a valid decimal: float.nan", kArg},
      {"infinity", {Value(std::numeric_limits<double>::infinity())}, "float is not a valid decimal: float.inf", kArg},
      {"negative infinity", {Value(-std::numeric_limits<double>::infinity())},
       "float is not a valid decimal: -float.inf", kArg},
      {"huge float", {Value(1e30)}, "float is not a valid decimal: 1e30", kArg},
      {"wrong type", {Value::none()}, "expected decimal, integer, boolean, float, or string, found none", kArg},
      {"missing", {}, "missing argument: value", kCall},
      {"surplus", {Value(1), Value(2)}, "unexpected argument", kArg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Called called = construct(c.values);
    ASSERT_TRUE(called.result.is_err());
    // One mistake must give exactly one diagnostic, which also makes the [0] below valid.
    ASSERT_EQ(called.result.error().size(), 1u);
    EXPECT_EQ(called.result.error()[0].message, c.message);
    EXPECT_EQ(called.result.error()[0].span, DiagSpan::from(c.span));
  }
}

TEST(DecimalConstructor, IsTheTypesConstructor) {
  MessageResult<Func> constructor = Type(types::decimal).constructor();
  ASSERT_TRUE(constructor.is_ok());
  // Compared by address: the type must hand out the very object that construct calls, not an equal
  // copy, or the tests above would exercise a different function.
  EXPECT_EQ(constructor->native_data(), &kDecimalConstruct);
  ASSERT_EQ(kDecimalConstruct.params->size(), 1u);
  EXPECT_EQ((*kDecimalConstruct.params)[0].key, "Decimal::construct::value");
}

// The first node of the kind in the subtree, depth first.
std::optional<LinkedNode> first_of(const LinkedNode& node, SyntaxKind kind) {
  // The node itself is tested before its children, so a root of the wanted kind is returned at
  // once; nullopt means the whole subtree has none.
  if (node.kind() == kind) return node;
  for (const LinkedNode& child : node.children()) {
    if (std::optional<LinkedNode> found = first_of(child, kind)) return found;
  }
  return std::nullopt;
}

TEST(DecimalConstructor, WarnsAboutFloatLiterals) {
  // One call each with a float literal, an identifier and an integer literal. Only the first
  // should lead to a warning.
  Source source = Source::new_(FileId::from_raw(9), "#decimal(1.5) #decimal(x) #decimal(2)");
  LinkedNode root(source.root());
  std::optional<LinkedNode> literal = first_of(root, SyntaxKind::Float);
  // Fatal, because literal is dereferenced on the next line.
  ASSERT_TRUE(literal);
  std::optional<CompilerDiagnostic> warning = decimal::float_literal_warning(source, literal->span());
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->severity, Severity::Warning);
  EXPECT_EQ(warning->message, "creating a decimal using imprecise float literal");
  EXPECT_EQ(warning->span, DiagSpan::from(literal->span()));
  ASSERT_EQ(warning->hints.size(), 1u);
  // The hint quotes the literal from the source, 1.5, as a string the user can paste in its place.
  EXPECT_EQ(warning->hints[0].text,
            "use a string in the decimal constructor to avoid loss of precision: `decimal(\"1.5\")`");

  struct Case {
    const char* name;
    std::optional<Span> span;
  };
  std::optional<LinkedNode> ident = first_of(root, SyntaxKind::Ident);
  std::optional<LinkedNode> integer = first_of(root, SyntaxKind::Int);
  ASSERT_TRUE(ident && integer);
  // Spans that must give no warning. The last row has the same number as the float literal but
  // belongs to file 10, while the source is file 9, so matching on the number alone would wrongly
  // warn.
  const Case quiet[] = {
      {"identifier", ident->span()},
      {"integer literal", integer->span()},
      {"detached span", Span::detached()},
      {"another file", Span::from_number(FileId::from_raw(10), literal->span().number())},
  };
  for (const Case& c : quiet) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decimal::float_literal_warning(source, *c.span));
  }
}

}  // namespace decimal_test
}  // namespace runel
