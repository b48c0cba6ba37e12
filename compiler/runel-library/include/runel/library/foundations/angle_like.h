// AngleLike: the argument of the trigonometric functions, a plain number taken as radians or an
// angle.
//
// A plain value that owns nothing. Kept apart from calc.h so that the readers of the module do
// not read the angle type.
#pragma once

#include <cstdint>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/layout/angle.h"

namespace runel {

struct AngleLike {
  std::variant<int64_t, double, Angle> v;

  double to_rad() const;
};

template <>
struct Reflect<AngleLike> {
  static CastInfo input();  // int, float, angle
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<AngleLike> {
  static HintedResult<AngleLike> from_value(Value v);
};

}  // namespace runel
