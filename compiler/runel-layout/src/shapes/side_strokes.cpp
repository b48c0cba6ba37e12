#include "runel/layout/side_strokes.h"

#include <cmath>
#include <utility>

#include "runel/library/foundations/styles.h"

namespace runel {

namespace {

// Side k of the clockwise order left, top, right, bottom.
template <class T>
const T& side_at(const Sides<T>& sides, uint8_t k) {
  switch (k % 4) {
    case 0: return sides.left;
    case 1: return sides.top;
    case 2: return sides.right;
    default: return sides.bottom;
  }
}

Abs corner_bound(const std::optional<Abs>& a, const std::optional<Abs>& b, Abs base) {
  // An unstroked side is the smaller one, so one missing width bounds the corner by the base.
  Abs smaller = (a && b) ? a->min(*b) : Abs::zero();
  Abs bound = smaller + base;
  return std::isnan(bound.to_raw()) ? Abs::zero() : bound;
}

}  // namespace

Sides<SideStroke<BasicStroke<Abs>>> resolve_side_strokes(const Sides<SideStroke<Stroke>>& strokes, StyleChain styles) {
  auto resolve = [&](const SideStroke<Stroke>& side) -> SideStroke<BasicStroke<Abs>> {
    if (!side) return std::nullopt;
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
  if (!a || !b) return !a && !b;
  return a->array == b->array && a->phase == b->phase;
}

Corners<Abs> max_corner_radii(const Sides<std::optional<Abs>>& half_widths, Abs base) {
  const auto& w = half_widths;
  return Corners(corner_bound(w.left, w.top, base), corner_bound(w.top, w.right, base),
                 corner_bound(w.right, w.bottom, base), corner_bound(w.bottom, w.left, base));
}

CornerControl corner_control(uint8_t corner, const Corners<Abs>& radii, const Sides<std::optional<Abs>>& half_widths,
                             Size size, const Sides<std::optional<FixedStroke>>& strokes) {
  const Abs* radius[4] = {&radii.top_left, &radii.top_right, &radii.bottom_right, &radii.bottom_left};
  const std::optional<FixedStroke>& before = side_at(strokes, corner);
  const std::optional<FixedStroke>& after = side_at(strokes, static_cast<uint8_t>(corner + 1));
  bool same = !before && !after;
  if (before && after) {
    bool solid = !before->dash || before->dash->array.empty();
    same = before->paint == after->paint && same_dash(before->dash, after->dash) &&
           (solid || (before->cap == after->cap && before->thickness == after->thickness));
  }
  return CornerControl{.after_width = side_at(half_widths, static_cast<uint8_t>(corner + 1)),
                       .before_width = side_at(half_widths, corner),
                       .radius = *radius[corner % 4],
                       .size = size,
                       .same = same,
                       .corner = corner};
}

}  // namespace runel
