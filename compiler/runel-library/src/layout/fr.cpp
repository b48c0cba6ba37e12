/*
 * Splits remaining space among fractions and formats them.
 */
#include "runel/library/layout/fr.h"

#include <cmath>
#include <ostream>

#include "layout/debug_float.h"
#include "runel/library/foundations/repr.h"

namespace runel {

Abs Fr::share(Fr total, Abs remaining) const {
  double quotient = get() / total.get();
  // A zero total gives an infinite or NaN quotient, hence no space.
  if (!std::isfinite(quotient) || !remaining.is_finite()) return Abs::zero();
  Abs part = remaining * quotient;
  // Negative shares become zero; 1fr of 4fr over 100 gets 25.
  return part > Abs::zero() ? part : Abs::zero();
}

std::string Fr::debug() const { return "Fr(" + detail::debug_float(get()) + ")"; }

SharedString Fr::repr() const { return repr::format_float(get(), 2, false, "fr"); }

std::ostream& operator<<(std::ostream& out, Fr fr) { return out << fr.debug(); }

}  // namespace runel
