// The software libm: musl's portable routines, renamed with the prefix rm_ when the build archives
// them (cmake/softm.cmake). The calculation functions call these instead of the host's libm so
// that their results are the same on every system.
#pragma once

extern "C" {

double rm_exp(double x);
double rm_exp2(double x);
double rm_exp10(double x);
double rm_log(double x);
double rm_log2(double x);
double rm_log10(double x);
double rm_pow(double x, double y);
double rm_sin(double x);
double rm_cos(double x);
double rm_tan(double x);
double rm_asin(double x);
double rm_acos(double x);
double rm_atan(double x);
double rm_atan2(double y, double x);
double rm_sinh(double x);
double rm_cosh(double x);
double rm_tanh(double x);
double rm_asinh(double x);
double rm_acosh(double x);
double rm_atanh(double x);
double rm_erf(double x);

}  // extern "C"
