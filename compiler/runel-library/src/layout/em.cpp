/*
 * Resolves em lengths against a font size and gives their debug text.
 */
#include "runel/library/layout/em.h"

#include <cmath>
#include <ostream>

#include "layout/debug_float.h"

namespace runel {

bool Em::is_finite() const { return std::isfinite(m_value.get()); }

Abs Em::at(Abs font_size) const {
  if (is_zero()) return Abs::zero();
  double raw = m_value.get() * font_size.to_raw();
  // An infinite or NaN product, as from an infinite font size, becomes zero.
  return std::isfinite(raw) ? Abs::raw(raw) : Abs::zero();
}

std::string Em::debug() const { return detail::debug_float(get()) + "em"; }

std::ostream& operator<<(std::ostream& out, Em em) { return out << em.debug(); }

}  // namespace runel
