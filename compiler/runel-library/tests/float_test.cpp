// The float type: its constructor, tests, sign, byte conversions and scope, called through their
// records as the evaluator calls them (the receiver first among the positional arguments).
#include "runel/library/foundations/float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/float.gen.h"
#include "runel/library/layout/ratio.h"

#include "call_expect.h"
#include "native_call.h"

namespace runel {
namespace float_test {

using namespace test_support;

constexpr double kInf = std::numeric_limits<double>::infinity();
// A NaN with a clear sign, only the top mantissa bit set and no payload. NaN never equals itself,
// so results are compared with this pattern bit by bit.
constexpr uint64_t kQuietNan = 0x7FF8'0000'0000'0000;

// Builds a float from its exact bit pattern, for values a literal can't express, such as a NaN
// with a chosen payload.
Value bits(uint64_t pattern) { return Value(std::bit_cast<double>(pattern)); }
Value bytes(std::vector<uint8_t> data) { return Value(Bytes(std::move(data))); }

TEST(FloatConstruct, ConvertsValues) {
  // Conversion failures point at the argument itself, so their expected span is that of item 0.
  // The missing argument has no item to point at, and its case names no span.
  const Span at_value = item_span(0);
  // 9007199254740993 is 2^53 + 1, which a double can't hold. It lies halfway between ...992 and
  // ...994, and the tie goes to the even mantissa, ...992. A symbol is read through its text, so
  // "3" gives 3.0.
  run(kF64Construct, {
      {"true", {pos(Value(true))}, gives(Value(1.0))},
      {"false", {pos(Value(false))}, gives(Value(0.0))},
      {"int", {pos(Value(4))}, gives(Value(4.0))},
      {"int rounds to nearest", {pos(Value(int64_t{9007199254740993}))}, gives(Value(9007199254740992.0))},
      {"ratio", {pos(Value(Ratio(0.4)))}, gives(Value(0.4))},
      {"decimal", {pos(Value(Decimal::parse("1.5").value()))}, gives(Value(1.5))},
      {"symbol", {pos(Value(Symbol::plain("3")))}, gives(Value(3.0))},
      {"wrong type", {pos(Value::none())},
       fails("expected float, boolean, integer, decimal, ratio, or string, found none", at_value)},
      {"missing", {}, fails("missing argument: value")},
      {"surplus", {pos(Value(1.0)), pos(Value(2.0))}, fails("unexpected argument", item_span(1))},
  });
}

TEST(FloatConstruct, ParsesStrings) {
  const Span at_value = item_span(0);
  // Out of range is not an error: 1e400 gives infinity, and -0.01e311, which is -1e309, gives
  // negative infinity, while 1e-400 goes to zero. The minus sign U+2212 works in the mantissa and
  // in the exponent. Names of infinity and NaN are accepted in other letter cases, but spaces,
  // hexadecimal and NaN payloads are refused, even though C's strtod would take them.
  run(kF64Construct, {
      {"plain", {pos(Value::str("2.7"))}, gives(Value(2.7))},
      {"exponent", {pos(Value::str("1e5"))}, gives(Value(100000.0))},
      {"capital exponent with sign", {pos(Value::str("25E-1"))}, gives(Value(2.5))},
      {"minus sign", {pos(Value::str("\u22122.5"))}, gives(Value(-2.5))},
      {"minus sign in exponent", {pos(Value::str("1e\u22122"))}, gives(Value(0.01))},
      {"plus", {pos(Value::str("+5"))}, gives(Value(5.0))},
      {"leading point", {pos(Value::str(".5"))}, gives(Value(0.5))},
      {"trailing point", {pos(Value::str("5."))}, gives(Value(5.0))},
      {"inf", {pos(Value::str("INF"))}, gives(Value(kInf))},
      {"negative infinity", {pos(Value::str("-Infinity"))}, gives(Value(-kInf))},
      {"nan", {pos(Value::str("nan"))}, gives_bits(bits(kQuietNan))},
      {"overflow", {pos(Value::str("1e400"))}, gives(Value(kInf))},
      {"negative overflow", {pos(Value::str("-0.01e311"))}, gives(Value(-kInf))},
      {"underflow", {pos(Value::str("1e-400"))}, gives(Value(0.0))},
      {"negative underflow", {pos(Value::str("-123e-420"))}, gives(Value(-0.0))},
      {"smallest subnormal", {pos(Value::str("5e-324"))}, gives(bits(1))},
      {"letters", {pos(Value::str("abc"))}, fails("invalid float: abc", at_value)},
      // The text is shown as written, before the minus sign is replaced.
      {"minus sign shown", {pos(Value::str("\u2212x"))}, fails("invalid float: \u2212x", at_value)},
      {"leading space", {pos(Value::str(" 1"))}, fails("invalid float:  1", at_value)},
      {"empty", {pos(Value::str(""))}, fails("invalid float: ", at_value)},
      {"point alone", {pos(Value::str("."))}, fails("invalid float: .", at_value)},
      {"no exponent digits", {pos(Value::str("1e"))}, fails("invalid float: 1e", at_value)},
      {"hexadecimal", {pos(Value::str("0x10"))}, fails("invalid float: 0x10", at_value)},
      {"nan payload", {pos(Value::str("nan(1)"))}, fails("invalid float: nan(1)", at_value)},
      {"two signs", {pos(Value::str("--1"))}, fails("invalid float: --1", at_value)},
  });
}

TEST(FloatMethods, TestsAndSign) {
  // Integers are accepted as receivers and converted first. The pattern FFF0...0001 has all
  // exponent bits set and a nonzero mantissa, so it is a NaN; with a zero mantissa it would be
  // negative infinity.
  run(kF64IsNan, {
      {"int zero", {pos(Value(0))}, gives(Value(false))},
      {"int one", {pos(Value(1))}, gives(Value(false))},
      {"quiet", {pos(bits(kQuietNan))}, gives(Value(true))},
      {"negative with payload", {pos(bits(0xFFF0'0000'0000'0001))}, gives(Value(true))},
      {"infinity", {pos(Value(kInf))}, gives(Value(false))},
  });
  run(kF64IsInfinite, {
      {"int zero", {pos(Value(0))}, gives(Value(false))},
      {"positive", {pos(Value(kInf))}, gives(Value(true))},
      {"negative", {pos(Value(-kInf))}, gives(Value(true))},
      {"nan", {pos(bits(kQuietNan))}, gives(Value(false))},
      {"largest finite", {pos(Value(std::numeric_limits<double>::max()))}, gives(Value(false))},
  });
  // The sign bit decides, so zero never gives 0: 0.0 gives 1.0 and -0.0 gives -1.0. A NaN comes
  // back as the plain quiet NaN, with its own sign and payload dropped.
  run(kF64Signum, {
      {"positive", {pos(Value(5.0))}, gives(Value(1.0))},
      {"positive zero", {pos(Value(0.0))}, gives(Value(1.0))},
      {"negative zero", {pos(Value(-0.0))}, gives(Value(-1.0))},
      {"negative infinity", {pos(Value(-kInf))}, gives(Value(-1.0))},
      {"int", {pos(Value(-3))}, gives(Value(-1.0))},
      {"nan", {pos(bits(kQuietNan))}, gives_bits(bits(kQuietNan))},
      {"negative nan with payload", {pos(bits(0xFFF0'0000'0000'0001))}, gives_bits(bits(kQuietNan))},
  });
}

TEST(FloatBytes, FromBytes) {
  // Any length other than 4 or 8 gets this one message, since the length alone selects binary32 or
  // binary64.
  const char* wrong = "bytes must have a length of 4 or 8";
  // Bytes are little endian unless stated otherwise: 0, 0, 128, 63 reads as 3F800000, which is 1.0
  // in binary32. Four-byte input is widened to a double, which is exact even for the smallest
  // subnormal. Eight-byte input must keep each bit, so a NaN payload survives.
  run(kF64FromBytes, {
      {"little endian", {pos(bytes({0, 0, 0, 0, 0, 0, 240, 63}))}, gives(Value(1.0))},
      {"big endian", {pos(bytes({63, 240, 0, 0, 0, 0, 0, 0})), named("endian", Value::str("big"))}, gives(Value(1.0))},
      {"binary32", {pos(bytes({0, 0, 128, 63}))}, gives(Value(1.0))},
      {"binary32 big endian", {pos(bytes({63, 128, 0, 0})), named("endian", Value::str("big"))}, gives(Value(1.0))},
      {"binary32 infinity", {pos(bytes({0, 0, 128, 255}))}, gives(Value(-kInf))},
      {"binary32 subnormal", {pos(bytes({1, 0, 0, 0}))}, gives(Value(static_cast<double>(std::bit_cast<float>(1u))))},
      {"payload kept", {pos(bytes({1, 0, 0, 0, 0, 0, 240, 127}))}, gives_bits(bits(0x7FF0'0000'0000'0001))},
      {"length 0", {pos(bytes({}))}, fails(wrong)},
      {"length 2", {pos(bytes({1, 2}))}, fails(wrong)},
      {"length 3", {pos(bytes({1, 2, 3}))}, fails(wrong)},
      {"length 5", {pos(bytes({1, 2, 3, 4, 5}))}, fails(wrong)},
      {"length 16", {pos(bytes(std::vector<uint8_t>(16)))}, fails(wrong)},
      // A missing byte argument fails before the other arguments are looked at.
      {"missing", {named("endian", Value(1))}, fails("missing argument: bytes")},
      {"bad endian", {pos(bytes({0, 0, 128, 63})), named("endian", Value::str("Big"))},
       fails("expected \"big\" or \"little\"", item_span(1))},
  });
}

TEST(FloatBytes, ToBytes) {
  // The size is refused at two stages. -1 and 4294967296, which is 2^32, fail while the argument
  // is converted, so the error points at that argument. 0 and 2 convert well and fail in the
  // function's own check, whose cases name no span. A value too large for binary32 is written as
  // infinity: 1e300 gives the bytes of 7F800000.
  run(kF64ToBytes, {
      {"defaults", {pos(Value(1.0))}, gives(bytes({0, 0, 0, 0, 0, 0, 240, 63}))},
      {"big endian", {pos(Value(1.0)), named("endian", Value::str("big"))}, gives(bytes({63, 240, 0, 0, 0, 0, 0, 0}))},
      {"size 4", {pos(Value(1.0)), named("size", Value(4))}, gives(bytes({0, 0, 128, 63}))},
      {"size 4 big endian", {pos(Value(1.0)), named("size", Value(4)), named("endian", Value::str("big"))},
       gives(bytes({63, 128, 0, 0}))},
      {"int receiver", {pos(Value(1))}, gives(bytes({0, 0, 0, 0, 0, 0, 240, 63}))},
      {"beyond binary32", {pos(Value(1e300)), named("size", Value(4))}, gives(bytes({0, 0, 128, 127}))},
      {"size 2", {pos(Value(1.0)), named("size", Value(2))}, fails("size must be either 4 or 8")},
      {"size 0", {pos(Value(1.0)), named("size", Value(0))}, fails("size must be either 4 or 8")},
      {"negative size", {pos(Value(1.0)), named("size", Value(-1))}, fails("number must be at least zero", item_span(1))},
      {"size beyond 32 bits", {pos(Value(1.0)), named("size", Value(int64_t{4294967296}))},
       fails("number too large", item_span(1))},
      {"size of wrong type", {pos(Value(1.0)), named("size", Value(4.0))},
       fails("expected integer, found float", item_span(1))},
  });
}

TEST(FloatBytes, Binary32RoundsTheValue) {
  // Writing 0.1 in four bytes rounds it to the nearest binary32 value. Reading it back is exact,
  // so the difference from 0.1 comes from the write alone. Both calls rely on the same default
  // byte order.
  SourceResult<Value> written = call(kF64ToBytes, {pos(Value(0.1)), named("size", Value(4))});
  ASSERT_TRUE(written.is_ok());
  SourceResult<Value> read = call(kF64FromBytes, {pos(written.value())});
  ASSERT_TRUE(read.is_ok());
  EXPECT_EQ(read.value().as<double>(), 0.10000000149011612);
}

TEST(FloatType, ScopeAndRecords) {
  const Scope& scope = Type(types::float_).scope();
  std::vector<std::string> names;
  for (const auto& [name, binding] : scope) names.push_back(name.str());
  // The order is checked as well as the names, so moving a definition within the scope fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"inf", "nan", "is-nan", "is-infinite", "signum", "from-bytes", "to-bytes"}));
  EXPECT_EQ(std::bit_cast<uint64_t>(scope.get("inf")->value().as<double>()), 0x7FF0'0000'0000'0000u);
  // Compared as bits because a NaN is unequal even to itself.
  EXPECT_EQ(std::bit_cast<uint64_t>(scope.get("nan")->value().as<double>()), kQuietNan);

  Type type(types::float_);
  EXPECT_EQ(type.docs().substr(0, 23), "A floating-point number");
  ASSERT_TRUE(type.constructor().is_ok());
  EXPECT_EQ(kF64Construct.name, "float");
  EXPECT_TRUE(kF64Construct.docs.starts_with("Converts a value to a float.\n"));
  // The parameter must advertise exactly the inputs that ToFloat accepts, so that the described
  // signature and the actual conversion can't drift apart.
  EXPECT_EQ((*kF64Construct.params)[0].input, Reflect<ToFloat>::input());

  struct Record {
    const NativeFuncData* func;
    const char* title;
    Type returns;
  };
  // Pairs each method's record with its expected title and return type. The titles are derived in
  // title case from the scope names, as in is-nan and "Is Nan".
  const Record records[] = {
      {&kF64IsNan, "Is Nan", types::bool_},         {&kF64IsInfinite, "Is Infinite", types::bool_},
      {&kF64Signum, "Signum", types::float_},       {&kF64FromBytes, "From Bytes", types::float_},
      {&kF64ToBytes, "To Bytes", types::bytes},
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.title);
    EXPECT_EQ(r.func->title, r.title);
    EXPECT_EQ(*r.func->returns, CastInfo::type(r.returns));
  }
  // Index 0 is the receiver, so the named parameters start at 1. Their defaults, little endian and
  // size 8, are what the call with only a receiver relies on above.
  const auto& to_bytes = *kF64ToBytes.params;
  ASSERT_EQ(to_bytes.size(), 3u);
  EXPECT_EQ(to_bytes[1].key, "f64::to_bytes::endian");
  EXPECT_TRUE(to_bytes[1].default_().eq(Value::str("little")));
  EXPECT_EQ(to_bytes[2].key, "f64::to_bytes::size");
  EXPECT_TRUE(to_bytes[2].default_().eq(Value(8)));
}

TEST(PositiveF64, AcceptsOnlyNumbersAboveZero) {
  // An integer is accepted and converted, so 2 is stored as 2.0.
  auto positive = from_value<PositiveF64>(Value(int64_t{2}));
  ASSERT_TRUE(positive.is_ok());
  EXPECT_EQ(positive.value().v, 2.0);
  EXPECT_EQ(from_value<PositiveF64>(Value(0.25)).value().v, 0.25);
  // The value must compare greater than zero. A check that only refused v <= 0 would let NaN
  // through, since every ordered comparison with NaN is false. Negative zero equals zero and is
  // refused too.
  for (Value v : {Value(int64_t{0}), Value(int64_t{-2}), Value(-0.0), Value(std::nan(""))}) {
    SCOPED_TRACE(v.repr().view());
    auto refused = from_value<PositiveF64>(v);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().message(), "number must be positive");
  }
  // Strings are not parsed here, unlike in the float constructor, and the type error comes before
  // any check of the sign.
  auto wrong = from_value<PositiveF64>(Value::str("2"));
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().message(), "expected float, found string");
}

}  // namespace float_test
}  // namespace runel
