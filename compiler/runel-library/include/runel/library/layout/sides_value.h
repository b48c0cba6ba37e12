// Per-side and per-corner settings as language values: inset, outset and stroke per side, radius
// per corner.
//
// A setting is one value for every side (or corner) or a dictionary keyed by sides, axes, corners
// and `rest`; each entry may be unset, so that outer styles or defaults show through. Casting back
// gives the single value when all entries agree, else a dictionary of the set entries. Folding lets
// every set inner entry win.
#pragma once

#include <optional>
#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/sides.h"

namespace runel {

// The casts exist for optional relative lengths (inset, outset) and optional none-or-stroke entries
// (box and shape strokes) per side, and for optional relative lengths per corner (radius).
template <class T>
struct Reflect<Sides<std::optional<T>>> {
  static CastInfo input() { return Reflect<T>::input() + CastInfo::type(types::dictionary); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Dict || Reflect<T>::castable(v); }
};
template <class T>
struct FromValue<Sides<std::optional<T>>> {
  static HintedResult<Sides<std::optional<T>>> from_value(Value v);
};
template <class T>
struct IntoValue<Sides<std::optional<T>>> {
  static Value into_value(Sides<std::optional<T>> sides);
};

template <class T>
struct Reflect<Corners<std::optional<T>>> {
  static CastInfo input() { return Reflect<T>::input() + CastInfo::type(types::dictionary); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Dict || Reflect<T>::castable(v); }
};
template <class T>
struct FromValue<Corners<std::optional<T>>> {
  static HintedResult<Corners<std::optional<T>>> from_value(Value v);
};
template <class T>
struct IntoValue<Corners<std::optional<T>>> {
  static Value into_value(Corners<std::optional<T>> corners);
};

// Each side takes the inner entry when it is set, the outer one otherwise. Strokes, whose set
// entries fold further, use `fold_side` of the stroke type instead.
template <class T>
Sides<std::optional<T>> fold_sides(Sides<std::optional<T>> inner, Sides<std::optional<T>> outer) {
  auto pick = [](std::optional<T>& in, std::optional<T>& out) { return in ? std::move(in) : std::move(out); };
  return Sides<std::optional<T>>(pick(inner.left, outer.left), pick(inner.top, outer.top),
                                 pick(inner.right, outer.right), pick(inner.bottom, outer.bottom));
}

// The same per corner.
template <class T>
Corners<std::optional<T>> fold_corners(Corners<std::optional<T>> inner, Corners<std::optional<T>> outer) {
  auto pick = [](std::optional<T>& in, std::optional<T>& out) { return in ? std::move(in) : std::move(out); };
  return Corners<std::optional<T>>(pick(inner.top_left, outer.top_left), pick(inner.top_right, outer.top_right),
                                   pick(inner.bottom_right, outer.bottom_right),
                                   pick(inner.bottom_left, outer.bottom_left));
}

}  // namespace runel
