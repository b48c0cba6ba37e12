// Trigonometric, hyperbolic and error functions.
#include <cmath>

#include "runel/library/foundations/angle_like.h"
#include "runel/library/foundations/calc.h"
#include "runel/library/gen/foundations/calc.gen.h"

#include "calc_detail.h"
#include "softm.h"

namespace runel::calc {

using detail::error_at;

double sin(AngleLike angle) { return rm_sin(angle.to_rad()); }
double cos(AngleLike angle) { return rm_cos(angle.to_rad()); }
double tan(AngleLike angle) { return rm_tan(angle.to_rad()); }

// The guards compare in order, so a NaN argument passes them and computes NaN (an angle of 0).
SourceResult<Angle> asin(Spanned<Num> value) {
  double x = value.v.to_f64();
  if (std::fabs(x) > 1.0) return Err(error_at(value.span, "value must be between -1 and 1"));
  return Angle::rad(rm_asin(x));
}

SourceResult<Angle> acos(Spanned<Num> value) {
  double x = value.v.to_f64();
  if (std::fabs(x) > 1.0) return Err(error_at(value.span, "value must be between -1 and 1"));
  return Angle::rad(rm_acos(x));
}

Angle atan(Num value) { return Angle::rad(rm_atan(value.to_f64())); }

// x comes first in the language, y first in the C routine.
Angle atan2(Num x, Num y) { return Angle::rad(rm_atan2(y.to_f64(), x.to_f64())); }

double sinh(double value) { return rm_sinh(value); }
double cosh(double value) { return rm_cosh(value); }
double tanh(double value) { return rm_tanh(value); }
double asinh(double value) { return rm_asinh(value); }

SourceResult<double> acosh(Spanned<double> value) {
  if (value.v < 1.0) return Err(error_at(value.span, "value must be greater than or equal to 1"));
  return rm_acosh(value.v);
}

SourceResult<double> atanh(Spanned<double> value) {
  if (std::fabs(value.v) >= 1.0) return Err(error_at(value.span, "value must be between -1 and 1 (exclusive)"));
  return rm_atanh(value.v);
}

double erf(double value) { return rm_erf(value); }

}  // namespace runel::calc
