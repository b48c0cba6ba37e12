// Table rows for the calculation functions: a call of one record and the outcome it must have.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/calc.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/gen/foundations/calc.gen.h"

#include "native_call.h"

namespace runel::calc_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();
const std::vector<std::string> kMixedHint = {
    "if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"};
constexpr const char* kMixed = "cannot apply this operation to a decimal and a float";

using test_support::item_span;
using test_support::kCall;

inline Value dec(const char* text) { return Value(Decimal::parse(text).release_value()); }

// A success compares kind and value exactly: floats by their bits (so -0.0 is not 0.0), any NaN
// with any NaN; decimals also by their text, so the scale counts. A failure compares the first
// diagnostic's message, place and hints.
struct Outcome {
  std::optional<Value> value;
  std::string message;
  Span span = kCall;
  std::vector<std::string> hints;
};

inline Outcome ok(Value v) { return Outcome{std::move(v), {}, kCall, {}}; }
inline Outcome fails(std::string message, Span at = kCall, std::vector<std::string> hints = {}) {
  return Outcome{std::nullopt, std::move(message), at, std::move(hints)};
}

struct Case {
  const char* name;
  const NativeFuncData& func;
  std::vector<test_support::Item> args;
  Outcome expected;
};

inline void check(const SourceResult<Value>& result, const Outcome& expected) {
  if (!expected.value) {
    ASSERT_TRUE(result.is_err()) << "expected \"" << expected.message << "\", got " << result.value().debug();
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& diag = result.error()[0];
    EXPECT_EQ(diag.message.str(), expected.message);
    EXPECT_EQ(diag.span, DiagSpan::from(expected.span));
    ASSERT_EQ(diag.hints.size(), expected.hints.size());
    for (size_t i = 0; i < expected.hints.size(); i++) EXPECT_EQ(diag.hints[i].text.str(), expected.hints[i]);
    return;
  }
  ASSERT_TRUE(result.is_ok()) << "failed with \"" << result.error()[0].message.str() << "\"";
  const Value& got = result.value();
  const Value& want = *expected.value;
  ASSERT_EQ(got.kind(), want.kind()) << got.debug() << " vs " << want.debug();
  if (want.kind() == ValueKind::Float) {
    double g = got.as<double>(), w = want.as<double>();
    if (std::isnan(w)) {
      EXPECT_TRUE(std::isnan(g)) << g;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(g), std::bit_cast<uint64_t>(w)) << g << " vs " << w;
    }
    return;
  }
  EXPECT_TRUE(got.eq(want)) << got.debug() << " vs " << want.debug();
  if (want.kind() == ValueKind::Decimal) {
    EXPECT_EQ(got.as<Decimal>().repr(), want.as<Decimal>().repr());
  }
}

inline void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(test_support::call(c.func, c.args), c.expected);
  }
}

}  // namespace runel::calc_test
