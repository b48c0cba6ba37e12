#include "runel/library/layout/abs.h"

#include <cmath>
#include <ostream>

#include "layout/debug_float.h"

namespace runel {

bool Abs::is_finite() const { return std::isfinite(m_raw.get()); }

Abs Abs::abs() const { return Abs(std::fabs(m_raw.get())); }

bool Abs::fits(Abs other) const { return *this + Abs::raw(kEpsilon) >= other; }

// A NaN difference (two equal infinities) is stored as 0 and so counts as equal.
bool Abs::approx_eq(Abs other) const { return *this == other || (*this - other).abs().to_raw() < kEpsilon; }

Abs Abs::sum(std::span<const Abs> items) {
  Abs total;
  for (Abs item : items) total += item;
  return total;
}

std::string Abs::debug() const { return detail::debug_float(to_pt()) + "pt"; }

std::ostream& operator<<(std::ostream& out, Abs abs) { return out << abs.debug(); }

}  // namespace runel
