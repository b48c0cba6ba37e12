// Rounding of floats and integers to a number of decimal places.
//
// Pure functions without state, safe from any thread. A negative number of places rounds to tens,
// hundreds and so on. Halves go away from zero.
#pragma once

#include <cstdint>
#include <optional>

namespace runel::round {

// `x` rounded to `digits` decimal places. Infinities and NaN come back unchanged, as does any x
// whose magnitude is at least 2^53 (already an integer) or any request for 15 places or more
// (beyond what a double resolves).
double round_with_precision(double x, int16_t digits);

// `n` rounded to `digits` decimal places, judged only by the digit just below the kept ones;
// nothing when the rounded value does not fit 64 bits. Places beyond the range of 64 bits give 0.
std::optional<int64_t> round_int_with_precision(int64_t n, int16_t digits);

}  // namespace runel::round
