// Axes<T>: one value per axis, the horizontal `x` first, then the vertical `y`.
//
// A plain pair that owns what T owns; it copies, compares and is shared across threads as T does.
// Equality compares x, then y.
#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"

namespace runel {

class StyleChain;
struct Size;

template <class T>
struct Axes {
  T x;
  T y;

  constexpr Axes() = default;
  constexpr Axes(T x, T y) : x(std::move(x)), y(std::move(y)) {}
  static constexpr Axes splat(T v) { return Axes(v, v); }

  // Per axis, the ratio's share of the whole's extent plus the absolute part.
  Size relative_to(const Size& whole) const
    requires std::same_as<T, Rel<Abs>>;

  // Per axis, the ratio kept and the length's ems resolved at the text size of `styles`.
  Axes<Rel<Abs>> resolve(StyleChain styles) const
    requires std::same_as<T, Rel<Length>>;

  // "Axes(1.0pt, 2.0pt)".
  std::string debug() const { return "Axes(" + x.debug() + ", " + y.debug() + ")"; }
  // x, then y, as element fields hash their stored points.
  void hash(StableHasher& h) const {
    stable_hash(h, x);
    stable_hash(h, y);
  }

  friend bool operator==(const Axes&, const Axes&) = default;
};

// `relative_to` and `resolve` are defined in axes.cpp, for the one argument each exists for, so that
// this header needs neither sizes nor styles.

}  // namespace runel
