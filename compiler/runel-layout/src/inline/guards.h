// The rule every paragraph computation follows: a length that comes out NaN is stored as zero,
// and a product that is not finite counts as zero.
#pragma once

#include <cmath>

#include "runel/library/layout/abs.h"

namespace runel::inline_guards {

inline double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }
inline Abs finite_or_zero(Abs value) { return value.is_finite() ? value : Abs::zero(); }
inline Abs nan_free(Abs value) { return std::isnan(value.to_raw()) ? Abs::zero() : value; }

}  // namespace runel::inline_guards
