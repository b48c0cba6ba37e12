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

#include "call_expect.h"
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

// The outcome of a call, as the number tests compare it; calls name their function in each row.
using Outcome = test_support::Expect;
using Case = test_support::FuncCase;
using test_support::check;
using test_support::fails;
using test_support::run;
inline Outcome ok(Value v) { return test_support::gives(std::move(v)); }

}  // namespace runel::calc_test
