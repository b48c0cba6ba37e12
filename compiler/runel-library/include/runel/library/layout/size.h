// Size: a width and a height, an Axes of absolute lengths.
//
// A plain 16-byte value that owns nothing; copy it freely and share it across threads.
#pragma once

#include <string>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/axes.h"

namespace runel {

struct Size : Axes<Abs> {
  constexpr Size() = default;
  constexpr Size(Abs width, Abs height) : Axes<Abs>(width, height) {}
  constexpr Size(Axes<Abs> axes) : Axes<Abs>(axes) {}  // NOLINT: implicit by design, the same pair

  static constexpr Size zero() { return Size(); }

  // Whether this size, widened by the tolerance of `Abs::fits`, holds `other` on both axes.
  bool fits(const Size& other) const { return x.fits(other.x) && y.fits(other.y); }

  Size& operator-=(const Size& other) {
    x -= other.x;
    y -= other.y;
    return *this;
  }

  // "Size(1.0pt, 2.0pt)".
  std::string debug() const { return "Size(" + x.debug() + ", " + y.debug() + ")"; }

  friend bool operator==(const Size&, const Size&) = default;
};

static_assert(sizeof(Size) == 16);

}  // namespace runel
