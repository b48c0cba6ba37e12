// The native methods of integers and angles, called as the evaluator calls a method: the receiver
// first among the positional arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "runel/library/gen/foundations/int.gen.h"
#include "runel/library/gen/layout/angle.gen.h"

#include "native_call.h"

namespace runel {
namespace native_methods_test {

using namespace test_support;


TEST(IntMethods, Computations) {
  struct Case {
    const NativeFuncData* func;
    std::vector<int64_t> args;
    int64_t result;
  };
  // The smallest integer has no positive counterpart, so a sign computed by negating the input
  // would overflow on it.
  const int64_t min = std::numeric_limits<int64_t>::min();
  // The bit rows in binary: 110 and 011 share 010, which is 2; 101 or 011 is 111, which is 7; 101
  // xor 011 is 110, which is 6. Inverting zero sets all bits, which reads as -1.
  Case cases[] = {
      {&kI64Signum, {0}, 0},         {&kI64Signum, {min}, -1},      {&kI64Signum, {7}, 1},
      {&kI64BitNot, {0}, -1},        {&kI64BitAnd, {6, 3}, 2},      {&kI64BitOr, {5, 3}, 7},
      {&kI64BitXor, {5, 3}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.func->name));
    std::vector<Item> items;
    // The first number becomes the receiver and the others follow it as ordinary positional
    // arguments.
    for (int64_t a : c.args) items.push_back({nullptr, Value(a)});
    EXPECT_EQ(call(*c.func, items)->as<int64_t>(), c.result);
  }
}

TEST(IntMethods, ArgumentErrorsLandWhereTheyBelong) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    const char* message;
    Span span;
    std::vector<std::string> hints;
  };
  // Positions count the receiver as item 0, so 5 and 3 fill the two parameters and the third item,
  // at position 2, is the surplus one. A wrong receiver is reported like any other argument, at
  // position 0. Only the missing argument has no span of its own and falls back on the call.
  Case cases[] = {
      {"surplus", {{nullptr, Value(5)}, {nullptr, Value(3)}, {nullptr, Value(4)}}, "unexpected argument", item_span(2), {}},
      {"surplus named", {{nullptr, Value(5)}, {nullptr, Value(3)}, {"x", Value(1)}}, "unexpected argument: x", item_span(2), {}},
      {"missing", {{nullptr, Value(5)}}, "missing argument: rhs", kCall, {}},
      {"given by name", {{nullptr, Value(5)}, {"rhs", Value(3)}}, "the argument `rhs` is positional", item_span(1),
       {"try removing `rhs:`"}},
      {"wrong type", {{nullptr, Value(5)}, {nullptr, Value::str("3")}}, "expected integer, found string", item_span(1), {}},
      {"wrong receiver", {{nullptr, Value::str("5")}, {nullptr, Value(1)}}, "expected integer, found string", item_span(0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = call(kI64BitAnd, c.items);
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& d = result.error()[0];
    EXPECT_EQ(d.message, c.message);
    EXPECT_EQ(d.span, DiagSpan::from(c.span));
    std::vector<std::string> hints;
    for (const Hint& h : d.hints) hints.push_back(h.text.str());
    // Compares the complete list, so a row with empty hints also demands that none are given.
    EXPECT_EQ(hints, c.hints);
  }
}

TEST(AngleMethods, DegreesAndRadians) {
  Value half_turn(Angle::deg(180));
  // Degrees get a small tolerance because converting through a factor of pi can round; the radians
  // below must match exactly.
  EXPECT_NEAR(call(kAngleToDeg, {{nullptr, half_turn}})->as<double>(), 180.0, 1e-12);
  EXPECT_EQ(call(kAngleToRad, {{nullptr, half_turn}})->as<double>(), std::numbers::pi);
  // The parameter list and the return type are lazy values, so dereferencing them is what builds
  // them. The receiver is listed as a parameter like any other, and here it is the only one.
  const auto& params = *kAngleToDeg.params;
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].key, "Angle::to_deg::self_");
  EXPECT_EQ(*kAngleToDeg.returns, CastInfo::type(types::float_));
}

}  // namespace native_methods_test
}  // namespace runel
