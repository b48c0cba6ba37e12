// The rule every paragraph computation follows: a length that comes out NaN is stored as zero,
// and a product that is not finite counts as zero.
#pragma once

#include <cmath>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"

namespace runel::inline_guards {

inline double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }
inline Abs finite_or_zero(Abs value) { return value.is_finite() ? value : Abs::zero(); }
inline Abs nan_free(Abs value) { return std::isnan(value.to_raw()) ? Abs::zero() : value; }
// `Em::at` inline, for the per-glyph sums that line breaking runs for every candidate line.
inline Abs em_at(Em em, Abs size) { return Abs::raw(finite_or_zero(em.get() * size.to_raw())); }
// `Em::at` itself inline, a zero em giving a positive zero at any size: for the per-glyph loops
// whose sums must come out as they do through it.
inline Abs em_at_exact(Em em, Abs size) { return em.is_zero() ? Abs::zero() : em_at(em, size); }

}  // namespace runel::inline_guards
