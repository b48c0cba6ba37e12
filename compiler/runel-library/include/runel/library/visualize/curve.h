// Curve: a geometric path of move, line, cubic Bézier and close items in absolute coordinates,
// which shapes are laid out into, frames carry and the outputs draw.
//
// A plain value, built by appending items and changed only by `translate`; any thread may read it.
// The geometric queries (`bbox`, `contains`, `stroke_contains`) run on cairo in the part
// runel-curve-geometry: a program that calls them links that part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/layout/point.h"
#include "runel/library/layout/size.h"
#include "runel/library/visualize/dash.h"

namespace runel {

struct FixedStroke;
class StableHasher;

struct CurveItem {
  // In this order (a frame's hash writes the index).
  enum class Kind : uint8_t { Move, Line, Cubic, Close };

  static CurveItem move_(Point to) { return {Kind::Move, {to, Point(), Point()}}; }
  static CurveItem line(Point to) { return {Kind::Line, {to, Point(), Point()}}; }
  static CurveItem cubic(Point control1, Point control2, Point end) { return {Kind::Cubic, {control1, control2, end}}; }
  static CurveItem close() { return {Kind::Close, {}}; }

  // The points this kind holds: one for a move or a line, three for a cubic, none for a close.
  size_t point_count() const { return kind == Kind::Cubic ? 3 : kind == Kind::Close ? 0 : 1; }
  // Where the item ends: the point of a move or line, a cubic's end. A close has none.
  Point end() const { return kind == Kind::Cubic ? points[2] : points[0]; }

  friend bool operator==(const CurveItem& a, const CurveItem& b);

  Kind kind;
  std::array<Point, 3> points;
};

// The bounding box of a curve, from its minimum to its maximum corner.
struct CurveBox {
  Point min;
  Point max;

  friend bool operator==(const CurveBox&, const CurveBox&) = default;
};

struct Curve {
  std::vector<CurveItem> items;

  void move_(Point to) { items.push_back(CurveItem::move_(to)); }
  void line(Point to) { items.push_back(CurveItem::line(to)); }
  void cubic(Point control1, Point control2, Point end) { items.push_back(CurveItem::cubic(control1, control2, end)); }
  void close() { items.push_back(CurveItem::close()); }

  bool is_empty() const { return items.empty(); }

  // The rectangle from the origin to `size`: a move, three lines and a close.
  static Curve rect(Size size);
  // The ellipse inscribed in that rectangle: a move and four cubics from (0, height / 2), clockwise
  // on screen. It ends where it starts but stays open.
  static Curve ellipse(Size size);

  // Moves every point by `offset`; an offset of zero leaves the curve as it is, bit for bit.
  void translate(Point offset);

  // The box of the path, or of the area its stroke covers when `stroke` is given.
  CurveBox bbox(const std::optional<FixedStroke>& stroke) const;
  // Whether the point lies in the filled area under the rule.
  bool contains(FillRule rule, Point point) const;
  // Whether the point lies in the area the stroke covers.
  bool stroke_contains(const FixedStroke& stroke, Point point) const;

  // The item count, then each item's kind index and its points.
  void hash(StableHasher& h) const;
  // "Curve([Move(Point(0.0pt, 0.0pt)), Line(..), .., Close])".
  std::string debug() const;

  friend bool operator==(const Curve&, const Curve&) = default;
};

}  // namespace runel
