/*
 * Applies ratios to lengths and prints them as percentages, scaling the stored fraction by 100.
 */
#include "runel/library/layout/ratio.h"

#include <ostream>

#include "layout/debug_float.h"
#include "runel/library/foundations/repr.h"

namespace runel {

Abs Ratio::of(Abs whole) const {
  Abs part = whole * get();
  // Half of an unlimited extent would be unlimited and 0% of it not a number; both become zero
  // here.
  return part.is_finite() ? part : Abs::zero();
}

Length Ratio::of(Length whole) const {
  Length part = whole * get();
  return part.is_finite() ? part : Length::zero();
}

std::string Ratio::debug() const { return detail::debug_float(get() * 100.0) + "%"; }

SharedString Ratio::repr() const { return repr::format_float(get() * 100.0, 2, false, "%"); }

std::ostream& operator<<(std::ostream& out, Ratio ratio) { return out << ratio.debug(); }

}  // namespace runel
