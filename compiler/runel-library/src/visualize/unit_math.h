// Small numeric helpers that the colour and gradient sources share.
#pragma once

#include <algorithm>
#include <cmath>

namespace runel::unit_math {

inline constexpr double kPi = 3.14159265358979323846;

inline float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// NaN read as zero.
inline double nan_free(double v) { return std::isnan(v) ? 0.0 : v; }

// An angle in radians into [0, 2π): the remainder, plus 2π when negative.
inline double wrap_turn(double rad) {
  constexpr double kTau = 6.28318530717958647692;
  double r = std::fmod(rad, kTau);
  if (r < 0) r += kTau;
  return r;
}

}  // namespace runel::unit_math
