// Point: a position in a frame, x to the right and y downwards from the top-left corner.
//
// A plain 16-byte value that owns nothing; copy it freely and share it across threads.
#pragma once

#include <string>

#include "runel/library/layout/abs.h"

namespace runel {

struct Transform;

struct Point {
  Abs x;
  Abs y;

  constexpr Point() = default;
  constexpr Point(Abs x, Abs y) : x(x), y(y) {}

  static constexpr Point zero() { return Point(); }

  // Per axis the larger coordinate, b's on a tie.
  static Point max(Point a, Point b) { return Point(a.x.max(b.x), a.y.max(b.y)); }
  // Per axis the smaller coordinate, a's on a tie.
  static Point min(Point a, Point b) { return Point(a.x.min(b.x), a.y.min(b.y)); }

  // The point mapped by `t`; a product that is not finite counts as zero.
  Point transform(const Transform& t) const;

  // "Point(1.0pt, 2.0pt)".
  std::string debug() const { return "Point(" + x.debug() + ", " + y.debug() + ")"; }

  friend bool operator==(const Point&, const Point&) = default;
};

static_assert(sizeof(Point) == 16);

}  // namespace runel
