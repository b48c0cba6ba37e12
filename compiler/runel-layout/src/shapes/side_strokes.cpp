/*
 * Resolves the strokes of a box's four sides against the styles, fills in the parts they leave
 * unset, and bounds the corner radii by the stroke widths. Resolving keeps an unset side apart
 * from a none side; filling in defaults takes sides where that difference is already gone.
 */
#include "runel/layout/side_strokes.h"

#include <cmath>
#include <utility>

#include "runel/library/foundations/styles.h"

namespace runel {

namespace {

Abs corner_bound(const std::optional<Abs>& a, const std::optional<Abs>& b, Abs base) {
  // An unstroked side is the smaller one, so one missing width bounds the corner by the base.
  Abs smaller = (a && b) ? a->min(*b) : Abs::zero();
  Abs bound = smaller + base;
  // Infinities of opposite sign add up to NaN, which counts as a bound of 0.
  return std::isnan(bound.to_raw()) ? Abs::zero() : bound;
}

}  // namespace

Sides<SideStroke<BasicStroke<Abs>>> resolve_side_strokes(const Sides<SideStroke<Stroke>>& strokes, StyleChain styles) {
  auto resolve = [&](const SideStroke<Stroke>& side) -> SideStroke<BasicStroke<Abs>> {
    if (!side) return std::nullopt;
    // An explicit none is a filled outer optional around an empty inner one.
    if (!*side) return std::optional<BasicStroke<Abs>>();
    return std::optional<BasicStroke<Abs>>((*side)->resolve(styles));
  };
  return Sides(resolve(strokes.left), resolve(strokes.top), resolve(strokes.right), resolve(strokes.bottom));
}

Sides<std::optional<FixedStroke>> side_strokes_unwrap_or_default(Sides<std::optional<BasicStroke<Abs>>> strokes) {
  auto unwrap = [](std::optional<BasicStroke<Abs>>& side) -> std::optional<FixedStroke> {
    if (!side) return std::nullopt;
    return std::move(*side).unwrap_or_default();
  };
  return Sides(unwrap(strokes.left), unwrap(strokes.top), unwrap(strokes.right), unwrap(strokes.bottom));
}

bool same_dash(const std::optional<DashPattern<Abs, Abs>>& a, const std::optional<DashPattern<Abs, Abs>>& b) {
  // Two missing dashes are equal, one missing dash is not.
  if (!a || !b) return !a && !b;
  return a->array == b->array && a->phase == b->phase;
}

Corners<Abs> max_corner_radii(const Sides<std::optional<Abs>>& half_widths, Abs base) {
  const auto& w = half_widths;
  // Half widths of 2pt and 3pt with a base of 10pt bound their corner by 12pt.
  return Corners(corner_bound(w.left, w.top, base), corner_bound(w.top, w.right, base),
                 corner_bound(w.right, w.bottom, base), corner_bound(w.bottom, w.left, base));
}

}  // namespace runel
