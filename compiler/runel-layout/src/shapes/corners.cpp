/*
 * Works out the radii and key points from which rounded, stroked rectangle corners are drawn. Half
 * the stroke widths feed both the clamping of the radii and the construction of a CornerInfo for
 * each corner. Corners count clockwise from the top left, and each has the side before it and the
 * side after it in that order. The point methods compute in a local system where every corner
 * looks like the top left one, and to_global turns the result into the rectangle's coordinates.
 * The outer, middle and inner arcs follow the outer edge, the centre line and the inner edge of
 * the stroke.
 */
#include "corners.h"

#include <cmath>

#include "runel/layout/side_strokes.h"

namespace runel {

namespace {

// Side k of the clockwise order left, top, right, bottom.
template <class T>
const T& side_at(const Sides<T>& sides, unsigned k) {
  // The index wraps, so the side after corner 3 (bottom left) is side 4 % 4 = 0, the left one.
  switch (k % 4) {
    case 0:
      return sides.left;
    case 1:
      return sides.top;
    case 2:
      return sides.right;
    default:
      return sides.bottom;
  }
}

// The unit vector along `v`; a component that is not a number counts 0.
Point unit(Point v) {
  double x = v.x.to_raw();
  double y = v.y.to_raw();
  double length = std::hypot(x, y);
  // A zero vector divides 0 by 0 and so comes back as zero, not as a unit vector; the midpoints
  // built on it then fall on the arc's centre.
  return Point(Abs::raw(x / length), Abs::raw(y / length));
}

Point plus(Point a, Point b) { return Point(a.x + b.x, a.y + b.y); }
Point minus(Point a, Point b) { return Point(a.x - b.x, a.y - b.y); }
Point scaled(Point v, Abs by) { return Point(v.x * by.to_raw(), v.y * by.to_raw()); }

}  // namespace

// A missing stroke stays missing instead of becoming zero, a difference that before_width,
// after_width and needs_fill rely on.
Sides<std::optional<Abs>> stroke_half_widths(const Sides<std::optional<FixedStroke>>& strokes) {
  auto half = [](const std::optional<FixedStroke>& s) {
    return s ? std::optional<Abs>(s->thickness / 2.0) : std::nullopt;
  };
  return Sides(half(strokes.left), half(strokes.top), half(strokes.right), half(strokes.bottom));
}

Corners<Abs> clamp_corner_radii(Size size, const Corners<Rel<Abs>>& radii, const Sides<std::optional<Abs>>& half_widths,
                                bool is_signed) {
  Abs width = is_signed ? size.x : size.x.abs();
  Abs height = is_signed ? size.y : size.y.abs();
  Corners<Abs> bounds = max_corner_radii(half_widths, width.min(height) / 2.0);
  // The relative part refers to twice the bound. With a bound of 20pt, 25% is 10pt, and 100% is
  // 40pt, cut to 20pt.
  auto clamp = [](const Rel<Abs>& radius, Abs bound) { return (radius.abs + radius.rel.of(bound * 2.0)).min(bound); };
  return Corners(clamp(radii.top_left, bounds.top_left), clamp(radii.top_right, bounds.top_right),
                 clamp(radii.bottom_right, bounds.bottom_right), clamp(radii.bottom_left, bounds.bottom_left));
}

CornerInfo CornerInfo::new_(uint8_t corner, const Corners<Abs>& radii, const Sides<std::optional<Abs>>& half_widths,
                            Size size, const Sides<std::optional<FixedStroke>>& strokes) {
  const Abs* radius[4] = {&radii.top_left, &radii.top_right, &radii.bottom_right, &radii.bottom_left};
  const std::optional<FixedStroke>& before = side_at(strokes, corner);
  const std::optional<FixedStroke>& after = side_at(strokes, corner + 1u);
  // Two missing strokes count as the same, one missing stroke does not.
  bool same = !before && !after;
  if (before && after) {
    bool solid = !before->dash || before->dash->array.empty();
    // Solid strokes need only equal paint, so 2pt and 4pt in one colour still match. Dashed ones
    // must also agree in cap and thickness.
    same = before->paint == after->paint && same_dash(before->dash, after->dash) &&
           (solid || (before->cap == after->cap && before->thickness == after->thickness));
  }
  return CornerInfo{.after = side_at(half_widths, corner + 1u),
                    .before = side_at(half_widths, corner),
                    .radius = *radius[corner % 4],
                    .size = size,
                    .same = same,
                    .corner = static_cast<uint8_t>(corner % 4)};
}

// A missing side borrows the other's half width only if the full stroke is thinner than the
// radius. With a radius of 10pt, a half width of 3pt is borrowed (6 < 10), one of 5pt is not (10 <
// 10 fails) and the result is zero.
Abs CornerInfo::before_width() const {
  if (before) return *before;
  if (after && *after * 2.0 < radius) return *after;
  return Abs::zero();
}

Abs CornerInfo::after_width() const {
  if (after) return *after;
  if (before && *before * 2.0 < radius) return *before;
  return Abs::zero();
}

// With a radius of 10pt and half widths of 2pt and 3pt, this is 10 - 2 = 8pt and the inner radius
// is 10 - 2 * 3 = 4pt. Both stop at zero.
Abs CornerInfo::mid_radius() const { return (radius - before_width().min(after_width())).max(Abs::zero()); }

Abs CornerInfo::inner_radius() const { return (radius - before_width().max(after_width()) * 2.0).max(Abs::zero()); }

// Turns the local point by a quarter per corner. In a size of 100pt by 50pt, local (2, 3) becomes
// (2, 3), (97, 2), (98, 47) and (3, 48) for corners 0 to 3. The signs make the offsets point
// inward when a dimension is negative.
Point CornerInfo::to_global(Point local) const {
  double sx = std::signbit(size.x.to_raw()) ? -1.0 : 1.0;
  double sy = std::signbit(size.y.to_raw()) ? -1.0 : 1.0;
  Abs x = local.x;
  Abs y = local.y;
  switch (corner) {
    case 0:
      return Point(x * sx, y * sy);
    case 1:
      return Point(size.x - y * sx, x * sy);
    case 2:
      return Point(size.x - x * sx, size.y - y * sy);
    default:
      return Point(y * sx, size.y - x * sy);
  }
}

Point CornerInfo::outer_vertex() const { return to_global(Point(-before_width(), -after_width())); }

Point CornerInfo::outer_center() const { return to_global(Point(radius - before_width(), radius - after_width())); }

Point CornerInfo::outer_start() const { return to_global(Point(-before_width(), radius - after_width())); }

Point CornerInfo::outer_end() const { return to_global(Point(radius - before_width(), -after_width())); }

// Follows the ray from the inner centre through the outer vertex to the outer arc, by solving a
// quadratic for t. With a radius of 10pt and half widths of 2pt, both centres are at (8, 8), t is
// about 0.707 and the point is about (0.93, 0.93).
Point CornerInfo::outer_mid() const {
  Point inner = inner_center();
  Point d = minus(outer_vertex(), inner);
  Point e = minus(inner, outer_center());
  double a = d.x.to_raw() * d.x.to_raw() + d.y.to_raw() * d.y.to_raw();
  // The inner vertex on the outer one: there is no ray to follow, and the cut starts there.
  if (a == 0.0) return inner;
  double b = 2.0 * (d.x.to_raw() * e.x.to_raw() + d.y.to_raw() * e.y.to_raw());
  double ro = radius.to_raw();
  double c = e.x.to_raw() * e.x.to_raw() + e.y.to_raw() * e.y.to_raw() - ro * ro;
  double discriminant = b * b - 4.0 * a * c;
  // Rounding can push this below zero, and the negated test also catches NaN; the square root then
  // gets 0.
  if (!(discriminant > 0.0)) discriminant = 0.0;
  // The larger root is the crossing ahead in the direction of the outer vertex.
  double t = (std::sqrt(discriminant) - b) / (2.0 * a);
  return plus(inner, Point(d.x * t, d.y * t));
}

Point CornerInfo::arc_center() const {
  Abs rm = mid_radius();
  return to_global(Point(rm, rm));
}

Point CornerInfo::arc_start() const { return to_global(Point(Abs::zero(), mid_radius())); }

Point CornerInfo::arc_end() const { return to_global(Point(mid_radius(), Abs::zero())); }

// Aims at the outer vertex, not along the diagonal, so unequal stroke widths move the midpoint off
// 45 degrees.
Point CornerInfo::arc_mid() const {
  Point center = arc_center();
  return plus(center, scaled(unit(minus(outer_vertex(), center)), mid_radius()));
}

Point CornerInfo::inner_center() const {
  Abs ri = inner_radius();
  return to_global(Point(before_width() + ri, after_width() + ri));
}

Point CornerInfo::inner_start() const { return to_global(Point(before_width(), after_width() + inner_radius())); }

Point CornerInfo::inner_end() const { return to_global(Point(before_width() + inner_radius(), after_width())); }

Point CornerInfo::inner_mid() const {
  Point center = inner_center();
  return plus(center, scaled(unit(minus(outer_vertex(), center)), inner_radius()));
}

// With two sides, true if the widths differ or the centre line bends tighter than half the stroke:
// half widths of 2pt need it at a radius of 3pt (1 < 2) but not at 4pt. With one side it is true,
// with none false.
bool CornerInfo::needs_fill() const {
  if (before && after) return *before != *after || mid_radius() < *before;
  return before.has_value() != after.has_value();
}

}  // namespace runel
