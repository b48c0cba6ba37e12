// The integer type: its constructor, shifts, byte conversions and scope, called through their
// records as the evaluator calls them (the receiver first among the positional arguments).
#include "runel/library/foundations/int.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/int.gen.h"

#include "call_expect.h"
#include "native_call.h"

namespace runel {
namespace int_test {

using namespace test_support;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Value bytes(std::vector<uint8_t> data) { return Value(Bytes(std::move(data))); }
// The text must be a valid decimal, since the parse result is taken without a check.
Value dec(const char* text) { return Value(Decimal::parse(text).value()); }

// The hints that go with both the too large and the too small error when a string is parsed.
const std::vector<std::string> kFit = {"value does not fit into a signed 64-bit integer",
                                       "try using a floating point number"};

// One leading minus, either the ASCII hyphen or U+2212, is taken off first, and the rest may start
// with a plus. So "-+5" gives -5, "--5" is left with a bad digit, and a lone "-" leaves an empty
// string and gets the message for that.
TEST(IntConstruct, ParsesStrings) {
  const Span at_value = item_span(0);
  // Base 10 uses this short message even when it is given explicitly; another base is named in the
  // message, as the base 2 case shows.
  const std::string invalid = "string contains invalid digits";
  // The limits show that the digits are read as an unsigned 64-bit magnitude before the sign is
  // applied. 9223372036854775808 is one too many for a positive number but exactly the minimum for
  // a negative one. Negative values are too small up to a magnitude of 2^64 - 1; from 2^64 on the
  // reading itself overflows, and the error says too large even with a minus in front.
  run(kI64Construct, {
      {"empty", {pos(Value::str(""))}, fails("string must not be empty", at_value)},
      {"minus alone", {pos(Value::str("-"))}, fails("string must not be empty", at_value)},
      {"minus sign alone", {pos(Value::str("\u2212"))}, fails("string must not be empty", at_value)},
      {"plus alone", {pos(Value::str("+"))}, fails(invalid, at_value)},
      {"plus", {pos(Value::str("+5"))}, gives(Value(5))},
      {"minus then plus", {pos(Value::str("-+5"))}, gives(Value(-5))},
      {"two minuses", {pos(Value::str("--5"))}, fails(invalid, at_value)},
      {"minus plus alone", {pos(Value::str("-+"))}, fails(invalid, at_value)},
      {"minus sign", {pos(Value::str("\u221242"))}, gives(Value(-42))},
      {"leading space", {pos(Value::str(" 42"))}, fails(invalid, at_value)},
      {"separator", {pos(Value::str("1_000"))}, fails(invalid, at_value)},
      {"prefix", {pos(Value::str("0x10"))}, fails(invalid, at_value)},
      {"hex lower", {pos(Value::str("ff")), named("base", Value(16))}, gives(Value(255))},
      {"hex upper", {pos(Value::str("FF")), named("base", Value(16))}, gives(Value(255))},
      {"base 36", {pos(Value::str("z")), named("base", Value(36))}, gives(Value(35))},
      {"negative binary", {pos(Value::str("-101")), named("base", Value(2))}, gives(Value(-5))},
      {"digit beyond base", {pos(Value::str("12")), named("base", Value(2))},
       fails("string contains invalid digits for a base 2 integer", at_value)},
      {"explicit base 10", {pos(Value::str("12a")), named("base", Value(10))}, fails(invalid, at_value)},
      {"symbol", {pos(Value(Symbol::plain("12")))}, gives(Value(12))},
      {"maximum", {pos(Value::str("9223372036854775807"))}, gives(Value(kMax))},
      {"above maximum", {pos(Value::str("9223372036854775808"))}, fails("integer value is too large", at_value, kFit)},
      {"minimum", {pos(Value::str("-9223372036854775808"))}, gives(Value(kMin))},
      {"below minimum", {pos(Value::str("-9223372036854775809"))}, fails("integer value is too small", at_value, kFit)},
      {"below minimum, fits unsigned", {pos(Value::str("\u221218446744073709551615"))},
       fails("integer value is too small", at_value, kFit)},
      {"negative beyond 64 bits", {pos(Value::str("-18446744073709551616"))},
       fails("integer value is too large", at_value, kFit)},
      // Digits are read left to right; the overflow comes before the bad digit.
      {"overflow before bad digit", {pos(Value::str("99999999999999999999x"))},
       fails("integer value is too large", at_value, kFit)},
  });
}

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, and NaN becomes 0 instead of an
// error.
TEST(IntConstruct, ConvertsValuesAndChecksTheBase) {
  const Span at_value = item_span(0);
  // Item spans count named and positional arguments together in call order, so index 1 is the base
  // where one is given and the surplus argument in the last case.
  const Span at_base = item_span(1);
  // Both ends of the float range are excluded: 9223372036854774784, which is 2^63 - 1024 and the
  // largest double below 2^63, converts, while -2^63 is refused although it equals the integer
  // minimum. The order of the base checks matters too: for a value that is not a string any base
  // is refused before its range is looked at, so 10 and 99 give the same error, and for a string
  // the range comes before the digits.
  run(kI64Construct, {
      {"int", {pos(Value(-7))}, gives(Value(-7))},
      {"true", {pos(Value(true))}, gives(Value(1))},
      {"false", {pos(Value(false))}, gives(Value(0))},
      {"float", {pos(Value(2.9))}, gives(Value(2))},
      {"negative float", {pos(Value(-2.9))}, gives(Value(-2))},
      {"nan", {pos(Value(std::numeric_limits<double>::quiet_NaN()))}, gives(Value(0))},
      {"largest float below 2^63", {pos(Value(9223372036854774784.0))}, gives(Value(int64_t{9223372036854774784}))},
      {"2^63", {pos(Value(9223372036854775808.0))}, fails("number too large", at_value)},
      {"-2^63", {pos(Value(-9223372036854775808.0))}, fails("number too large", at_value)},
      {"infinity", {pos(Value(std::numeric_limits<double>::infinity()))}, fails("number too large", at_value)},
      {"decimal", {pos(dec("3.8"))}, gives(Value(3))},
      {"negative decimal", {pos(dec("-3.8"))}, gives(Value(-3))},
      {"huge decimal", {pos(Value(Decimal::max()))}, fails("number too large", at_value)},
      {"wrong type", {pos(Value::none())},
       fails("expected integer, boolean, float, decimal, or string, found none", at_value)},
      {"missing", {}, fails("missing argument: value")},
      {"base 1", {pos(Value::str("10")), named("base", Value(1))}, fails("base must be between 2 and 36", at_base)},
      {"base 37", {pos(Value::str("10")), named("base", Value(37))}, fails("base must be between 2 and 36", at_base)},
      // The base is checked before the digits.
      {"bad base and digits", {pos(Value::str("zz")), named("base", Value(0))},
       fails("base must be between 2 and 36", at_base)},
      {"base 10 for int", {pos(Value(5)), named("base", Value(10))}, fails("base is only supported for strings", at_base)},
      {"base 99 for int", {pos(Value(5)), named("base", Value(99))}, fails("base is only supported for strings", at_base)},
      {"base of wrong type", {pos(Value::str("5")), named("base", Value::str("10"))},
       fails("expected integer, found string", at_base)},
      {"surplus", {pos(Value::str("5")), pos(Value(3))}, fails("unexpected argument", item_span(1))},
  });
}

TEST(IntMethods, Shifts) {
  // Bits pushed past the top are dropped without an error: 3 shifted by 63 keeps only its lowest
  // bit, which lands in the sign bit and gives the minimum. A shift by 64 or more fails on the
  // result, whereas a negative amount, or one that needs more than 32 bits, is already refused as
  // an argument and the error points at it.
  run(kI64BitLshift, {
      {"simple", {pos(Value(33)), pos(Value(2))}, gives(Value(132))},
      {"negative", {pos(Value(-1)), pos(Value(3))}, gives(Value(-8))},
      {"into the sign bit", {pos(Value(1)), pos(Value(63))}, gives(Value(kMin))},
      {"bits fall off", {pos(Value(3)), pos(Value(63))}, gives(Value(kMin))},
      {"64", {pos(Value(1)), pos(Value(64))}, fails("the result is too large")},
      {"negative amount", {pos(Value(1)), pos(Value(-1))}, fails("number must be at least zero", item_span(1))},
      {"amount beyond 32 bits", {pos(Value(1)), pos(Value(int64_t{1} << 32))}, fails("number too large", item_span(1))},
  });
  // Right shifts do not fail for large amounts but settle on the fill value: -1 for a negative
  // number, 0 for a logical shift or a positive number. A logical shift treats -8 as 2^64 - 8, so
  // moving it by 2 gives 2^62 - 2, which is 4611686018427387902.
  run(kI64BitRshift, {
      {"arithmetic", {pos(Value(-8)), pos(Value(2))}, gives(Value(-2))},
      {"logical", {pos(Value(-8)), pos(Value(2)), named("logical", Value(true))}, gives(Value(int64_t{4611686018427387902}))},
      {"arithmetic saturates", {pos(Value(-8)), pos(Value(100))}, gives(Value(-1))},
      {"logical saturates", {pos(Value(-8)), pos(Value(100)), named("logical", Value(true))}, gives(Value(0))},
      {"logical 63", {pos(Value(-8)), pos(Value(63)), named("logical", Value(true))}, gives(Value(1))},
      {"positive 64", {pos(Value(64)), pos(Value(64))}, gives(Value(0))},
      {"logical on positive", {pos(Value(64)), pos(Value(2)), named("logical", Value(true))}, gives(Value(16))},
  });
}

TEST(IntMethods, SignAndNot) {
  // The minimum has no positive counterpart in 64 bits, so it is the input that would break a sign
  // computed by negating.
  run(kI64Signum, {{"zero", {pos(Value(0))}, gives(Value(0))}, {"minimum", {pos(Value(kMin))}, gives(Value(-1))}});
  // Flipping all bits of x gives -x - 1 in two's complement, which maps the minimum exactly onto
  // the maximum.
  run(kI64BitNot, {{"minimum", {pos(Value(kMin))}, gives(Value(kMax))}});
}

TEST(IntBytes, FromBytes) {
  // Only the last byte is set, so the two byte orders give very different numbers: 2^56 as little
  // endian and 1 as big endian.
  const std::vector<uint8_t> high_one = {0, 0, 0, 0, 0, 0, 0, 1};
  // Inputs shorter than eight bytes are widened, and for signed reading the top bit of the most
  // significant byte fills the rest. That byte depends on the order: FF 00 as big endian is 0xFF00
  // and gives -256, and 00 80 as little endian is 0x8000 and gives -32768. Unsigned reading fills
  // with zeros, so 80 00 as big endian gives 32768. At eight bytes nothing is left to fill, so a
  // set top bit gives a negative number even when unsigned is asked for. No bytes at all give 0.
  run(kI64FromBytes, {
      {"empty", {pos(bytes({}))}, gives(Value(0))},
      {"nine bytes", {pos(bytes(std::vector<uint8_t>(9, 1)))}, fails("too many bytes to convert to a 64 bit number")},
      {"signed byte", {pos(bytes({0xFF}))}, gives(Value(-1))},
      {"unsigned byte", {pos(bytes({0xFF})), named("signed", Value(false))}, gives(Value(255))},
      {"little endian", {pos(bytes(high_one))}, gives(Value(int64_t{72057594037927936}))},
      {"big endian", {pos(bytes(high_one)), named("endian", Value::str("big"))}, gives(Value(1))},
      {"signed big endian", {pos(bytes({0xFF, 0x00})), named("endian", Value::str("big"))}, gives(Value(-256))},
      {"unsigned big endian", {pos(bytes({0x80, 0x00})), named("endian", Value::str("big")), named("signed", Value(false))},
       gives(Value(32768))},
      {"signed little endian", {pos(bytes({0x00, 0x80}))}, gives(Value(-32768))},
      {"top bit of eight bytes", {pos(bytes({0, 0, 0, 0, 0, 0, 0, 0x80})), named("signed", Value(false))}, gives(Value(kMin))},
      {"bad endian", {pos(bytes({1})), named("endian", Value::str("middle"))},
       fails("expected \"big\" or \"little\"", item_span(1))},
      {"endian of wrong type", {pos(bytes({1})), named("endian", Value(1))},
       fails("expected \"big\" or \"little\", found integer", item_span(1))},
      {"missing", {named("endian", Value::str("big"))}, fails("missing argument: bytes")},
  });
}

TEST(IntBytes, ToBytes) {
  // 10000 is 39 * 256 + 16, hence the bytes 16 and 39. Sizes above eight are padded with zeros on
  // the most significant side, also for negative numbers: -1 in ten bytes is eight times FF plus
  // two zeros, which come last in little endian and first in big endian. Smaller sizes keep the
  // low bytes in either order, so 258, or 0x0102, in one byte gives 2. Size 0 gives empty bytes,
  // and a negative size is an argument error.
  run(kI64ToBytes, {
      {"defaults", {pos(Value(10000))}, gives(bytes({16, 39, 0, 0, 0, 0, 0, 0}))},
      {"big endian", {pos(Value(10000)), named("endian", Value::str("big"))}, gives(bytes({0, 0, 0, 0, 0, 0, 39, 16}))},
      {"size 4", {pos(Value(10000)), named("size", Value(4))}, gives(bytes({16, 39, 0, 0}))},
      {"padding is zeros", {pos(Value(-1)), named("size", Value(10))},
       gives(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}))},
      {"big endian padding leads", {pos(Value(-1)), named("size", Value(10)), named("endian", Value::str("big"))},
       gives(bytes({0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))},
      {"big endian truncates", {pos(Value(258)), named("size", Value(1)), named("endian", Value::str("big"))},
       gives(bytes({2}))},
      {"big endian size 3", {pos(Value(0x010203)), named("size", Value(3)), named("endian", Value::str("big"))},
       gives(bytes({1, 2, 3}))},
      {"size 0", {pos(Value(5)), named("size", Value(0))}, gives(bytes({}))},
      {"negative size", {pos(Value(5)), named("size", Value(-1))}, fails("number must be at least zero", item_span(1))},
  });
}

TEST(IntType, ScopeAndRecords) {
  // The Type here is a temporary, so the reference relies on the scope belonging to the type's
  // data and not to this handle.
  const Scope& scope = Type(types::int_).scope();
  std::vector<std::string> names;
  for (const auto& [name, binding] : scope) names.push_back(name.str());
  // The comparison covers the order as well as the names, so adding, removing or moving a
  // definition in the scope means changing this list.
  EXPECT_EQ(names, (std::vector<std::string>{"max", "min", "signum", "bit-not", "bit-and", "bit-or", "bit-xor",
                                             "bit-lshift", "bit-rshift", "from-bytes", "to-bytes"}));
  EXPECT_TRUE(scope.get("max")->value().eq(Value(kMax)));
  EXPECT_TRUE(scope.get("min")->value().eq(Value(kMin)));

  Type type(types::int_);
  // Only the first 15 characters are compared, which leaves the rest of the text free to change.
  EXPECT_EQ(type.docs().substr(0, 15), "A whole number.");
  auto ctor = type.constructor();
  ASSERT_TRUE(ctor.is_ok());
  EXPECT_EQ(kI64Construct.name, "int");
  EXPECT_EQ(kI64Construct.title, "Construct");
  EXPECT_TRUE(kI64Construct.docs.starts_with("Converts a value to an integer. Raises an error if there is an attempt\n"));

  // The base is taken by hand, but its record still shows the default.
  const auto& params = *kI64Construct.params;
  // Asserted, because the checks after it index both entries.
  ASSERT_EQ(params.size(), 2u);
  // Keys are built from the i64 path and keep underscores, as in i64::bit_rshift, while the names
  // in the scope use hyphens, as in bit-rshift.
  EXPECT_EQ(params[0].key, "i64::construct::value");
  EXPECT_TRUE(params[0].positional && params[0].required);
  // The accepted input is described by ToInt, so the record and the conversion cannot list
  // different types without this check noticing.
  EXPECT_EQ(params[0].input, Reflect<ToInt>::input());
  EXPECT_EQ(params[1].key, "i64::construct::base");
  EXPECT_TRUE(params[1].named && !params[1].required);
  // The default is a callable that may be empty, so its presence is asserted before it is called.
  ASSERT_TRUE(params[1].default_);
  EXPECT_TRUE(params[1].default_().eq(Value(10)));

  // One expected default: which function, which of its parameters, and the value that calling the
  // default must give.
  struct Default {
    const NativeFuncData* func;
    // Position in the parameter list, where the receiver counts as entry 0. For bit-rshift the
    // amount is therefore 1 and logical is 2.
    size_t index;
    const char* key;
    Value value;
  };
  const Default defaults[] = {
      {&kI64BitRshift, 2, "i64::bit_rshift::logical", Value(false)},
      {&kI64FromBytes, 1, "i64::from_bytes::endian", Value::str("little")},
      {&kI64FromBytes, 2, "i64::from_bytes::signed", Value(true)},
      {&kI64ToBytes, 1, "i64::to_bytes::endian", Value::str("little")},
      {&kI64ToBytes, 2, "i64::to_bytes::size", Value(8)},
  };
  for (const Default& d : defaults) {
    SCOPED_TRACE(d.key);
    // The index is not checked against the size of the list, so it has to be updated when
    // parameters are added or removed; comparing the key catches a shifted position.
    const NativeParamInfo& p = (*d.func->params)[d.index];
    EXPECT_EQ(p.key, d.key);
    EXPECT_TRUE(p.named);
    ASSERT_TRUE(p.default_);
    EXPECT_TRUE(p.default_().eq(d.value));
  }
  // The return type is part of the record as well, and here it is compared as a whole cast
  // description, not by name.
  EXPECT_EQ((*kI64ToBytes.returns), CastInfo::type(types::bytes));
}

}  // namespace int_test
}  // namespace runel
