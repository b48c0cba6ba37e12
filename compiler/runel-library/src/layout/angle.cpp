/*
 * Trigonometry and text forms of angles: the math works in radians, as the standard functions
 * expect, while both text forms print degrees.
 */
#include "runel/library/layout/angle.h"

#include <cmath>

#include "layout/debug_float.h"
#include "runel/library/gen/layout/angle.gen.h"
#include "runel/library/foundations/repr.h"

namespace runel {

// The result lies between -90 and 90 degrees; atan(1) is 45 degrees.
Angle Angle::atan(double x) { return Angle::rad(std::atan(x)); }

double Angle::cos() const { return std::cos(to_rad()); }
double Angle::sin() const { return std::sin(to_rad()); }

std::string Angle::debug() const { return detail::debug_float(to_deg()) + "deg"; }

SharedString Angle::repr() const { return repr::format_float(to_deg(), 2, false, "deg"); }

}  // namespace runel

namespace runel::angle {

double to_rad(Angle self_) { return self_.to_rad(); }
double to_deg(Angle self_) { return self_.to_deg(); }

}  // namespace runel::angle
