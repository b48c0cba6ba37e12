// What the calculation functions' sources share: their common messages and conversions.
#pragma once

#include <cstdint>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/syntax/span.h"

namespace runel::calc::detail {

inline constexpr std::string_view kTooLarge = "the result is too large";

// One error at `span`.
Diagnostics error_at(Span span, std::string_view message);

// "cannot apply this operation to a decimal and a float" with the hint to cast explicitly.
HintedString mixed_kinds();

// An integral float as an integer: "the result is too large" from 2^63 in magnitude on, 0 for NaN.
MessageResult<int64_t> float_to_int(double value);

// Whether the float is normal (finite, not zero, not subnormal).
bool is_normal(double value);

}  // namespace runel::calc::detail
