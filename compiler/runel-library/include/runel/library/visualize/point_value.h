// Points of shapes as language values: an array of exactly two relative lengths, x then y.
#pragma once

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"

namespace runel {

// An array of two relative lengths; another count fails with "array must contain exactly two
// items" and a hint on the axes, an item that is no relative length with its own cast error.
template <>
struct Reflect<Axes<Rel<Length>>> {
  static CastInfo input() { return CastInfo::type(types::array); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Array; }
};
template <>
struct FromValue<Axes<Rel<Length>>> {
  static HintedResult<Axes<Rel<Length>>> from_value(Value v);
};
template <>
struct IntoValue<Axes<Rel<Length>>> {
  static Value into_value(Axes<Rel<Length>> point);
};

}  // namespace runel
