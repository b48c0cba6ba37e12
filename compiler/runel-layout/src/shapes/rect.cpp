#include "runel/layout/rect_shapes.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "arcs.h"
#include "corners.h"
#include "runel/library/layout/frame.h"

namespace runel {

namespace {

using CornerSet = std::array<CornerInfo, 4>;

CornerSet corner_set(const Corners<Abs>& radii, const Sides<std::optional<Abs>>& half_widths, Size size,
                     const Sides<std::optional<FixedStroke>>& strokes) {
  return {
      CornerInfo::new_(0, radii, half_widths, size, strokes), CornerInfo::new_(1, radii, half_widths, size, strokes),
      CornerInfo::new_(2, radii, half_widths, size, strokes), CornerInfo::new_(3, radii, half_widths, size, strokes)};
}

// The stroke of side k (left, top, right, bottom); side k + 1 follows corner k.
const std::optional<FixedStroke>& side_stroke(const Sides<std::optional<FixedStroke>>& strokes, unsigned k) {
  switch (k % 4) {
    case 0:
      return strokes.left;
    case 1:
      return strokes.top;
    case 2:
      return strokes.right;
    default:
      return strokes.bottom;
  }
}

unsigned next(unsigned corner) { return (corner + 1) % 4; }
unsigned previous(unsigned corner) { return (corner + 3) % 4; }

Shape curve_shape(Curve curve, std::optional<Paint> fill, std::optional<FixedStroke> stroke) {
  Geometry geometry{std::make_shared<const Curve>(std::move(curve))};
  return Shape{std::move(geometry), std::move(fill), FillRule::NonZero, std::move(stroke)};
}

bool has_arc(Abs radius) { return radius > Abs::zero(); }

// Along the centre line, left open so that the stroke's own caps and joins apply.
Curve centre_line(unsigned start, unsigned end, const CornerSet& corners) {
  Curve curve;
  // A move, then at most a line and an arc per corner.
  curve.items.reserve(10);
  const CornerInfo& first = corners[start];
  if (start == end || !has_arc(first.mid_radius())) {
    curve.move_(first.arc_end());
  } else {
    arc_move(curve, first.arc_mid(), first.arc_center(), first.arc_end());
  }
  for (unsigned k = next(start); k != end; k = next(k)) {
    const CornerInfo& corner = corners[k];
    if (has_arc(corner.mid_radius())) {
      arc_line(curve, corner.arc_start(), corner.arc_center(), corner.arc_end());
    } else {
      curve.line(corner.arc_end());
    }
  }
  const CornerInfo& last = corners[end];
  if (!has_arc(last.mid_radius())) {
    curve.line(last.arc_start());
  } else {
    arc_line(curve, last.arc_start(), last.arc_center(), start == end ? last.arc_end() : last.arc_mid());
  }
  return curve;
}

// The cap at a free end, from p (where the path stands) towards q (where it goes on); w is the
// half width. Returns true for a round cap, which already brings the path to q.
bool draw_cap(Curve& curve, LineCap cap, Point p, Point q, Abs w) {
  double vx = (q.x - p.x).to_raw();
  double vy = (q.y - p.y).to_raw();
  double length = std::hypot(vx, vy);
  // The unit normal out of the segment, in raw units; a component that is not a number counts 0.
  Point n(Abs::raw(vy / length), Abs::raw(-vx / length));
  if (cap == LineCap::Square) {
    curve.line(Point(p.x + n.x * w.to_raw(), p.y + n.y * w.to_raw()));
    curve.line(Point(q.x + n.x * w.to_raw(), q.y + n.y * w.to_raw()));
    return false;
  }
  // The centre one raw unit (n's own length) against the normal turns the half turn towards it.
  Point center((p.x + q.x) / 2.0 - n.x, (p.y + q.y) / 2.0 - n.y);
  arc(curve, p, center, q);
  return true;
}

// The closed outline of the area the stroke covers, filled where centre-line stroking would
// show the widths changing or a corner folding.
Curve stroke_outline(unsigned start, unsigned end, LineCap start_cap, LineCap end_cap, const CornerSet& corners) {
  Curve curve;
  // Every corner adds at most a line and an arc on each edge, caps a few more.
  curve.items.reserve(24);
  const CornerInfo& first = corners[start];
  const CornerInfo& last = corners[end];
  if (start != end) {
    if (has_arc(first.inner_radius())) {
      arc_move(curve, first.inner_end(), first.inner_center(), first.inner_mid());
    } else {
      curve.move_(first.inner_end());
    }
    Abs w = first.after.value_or(Abs::zero());
    bool capped = start_cap != LineCap::Butt && !first.before && (w * 2.0 < first.radius || first.radius.is_zero());
    bool round = capped && draw_cap(curve, start_cap, first.inner_mid(), first.outer_mid(), w);
    if (!round) curve.line(first.outer_mid());
    if (has_arc(first.outer_radius())) arc_line(curve, first.outer_mid(), first.outer_center(), first.outer_end());
  } else {
    curve.move_(first.inner_end());
    curve.line(first.outer_end());
  }
  for (unsigned k = next(start); k != end; k = next(k)) {
    const CornerInfo& corner = corners[k];
    if (has_arc(corner.outer_radius())) {
      arc_line(curve, corner.outer_start(), corner.outer_center(), corner.outer_end());
    } else {
      curve.line(corner.outer_vertex());
    }
  }
  if (start != end) {
    if (has_arc(last.outer_radius())) {
      arc_line(curve, last.outer_start(), last.outer_center(), last.outer_mid());
    } else {
      curve.line(last.outer_vertex());
    }
    Abs w = last.before.value_or(Abs::zero());
    bool capped = end_cap != LineCap::Butt && !last.after && (w * 2.0 < last.radius || last.radius.is_zero());
    bool round = capped && draw_cap(curve, end_cap, last.outer_mid(), last.inner_mid(), w);
    if (!round) curve.line(last.inner_mid());
    if (has_arc(last.inner_radius())) arc_line(curve, last.inner_mid(), last.inner_center(), last.inner_start());
  } else {
    if (has_arc(last.outer_radius())) {
      arc_line(curve, last.outer_start(), last.outer_center(), last.outer_end());
    } else {
      curve.line(last.outer_vertex());
      curve.line(last.outer_end());
    }
    if (has_arc(last.inner_radius())) {
      arc_line(curve, last.inner_end(), last.inner_center(), last.inner_start());
    } else {
      curve.line(last.inner_center());
    }
  }
  // Back along the inner edge.
  for (unsigned k = previous(end); k != start; k = previous(k)) {
    const CornerInfo& corner = corners[k];
    if (has_arc(corner.inner_radius())) {
      arc_line(curve, corner.inner_end(), corner.inner_center(), corner.inner_start());
    } else {
      curve.line(corner.inner_center());
    }
  }
  curve.close();
  return curve;
}

// The run of sides from corner `start` clockwise to corner `end` (all the way round when they are
// equal), with whether it is a filled outline that goes on top of the stroked runs.
std::pair<Shape, bool> side_segment(unsigned start, unsigned end, LineCap start_cap, LineCap end_cap,
                                    const CornerSet& corners, const FixedStroke& stroke) {
  bool solid = !stroke.dash || stroke.dash->array.empty();
  bool fill = false;
  if (solid) {
    fill = corners[start].needs_fill() || corners[end].needs_fill();
    for (unsigned k = next(start); k != end && !fill; k = next(k)) fill = corners[k].needs_fill();
  }
  if (!fill) return {curve_shape(centre_line(start, end, corners), std::nullopt, stroke), false};
  return {curve_shape(stroke_outline(start, end, start_cap, end_cap, corners), stroke.paint, std::nullopt), true};
}

}  // namespace

std::vector<Shape> rect_shapes(Size size, const Corners<Rel<Abs>>& radius, const std::optional<Paint>& fill,
                               const Sides<std::optional<FixedStroke>>& strokes) {
  std::vector<Shape> shapes;
  if (strokes.is_uniform() && Rel<Abs>::is_zero_sides(radius)) {
    shapes.push_back(Shape{Geometry::rect(size), fill, FillRule::NonZero, strokes.top});
    return shapes;
  }
  Sides<std::optional<Abs>> half_widths = stroke_half_widths(strokes);
  Corners<Abs> radii = clamp_corner_radii(size, radius, half_widths, false);
  CornerSet corners = corner_set(radii, half_widths, size, strokes);
  // The fill and at most one segment per side.
  shapes.reserve(5);
  size_t insert_at = 0;

  if (fill) {
    Curve curve;
    curve.items.reserve(9);
    for (unsigned k = 0; k < 4; k++) {
      const CornerInfo& corner = corners[k];
      if (has_arc(corner.mid_radius())) {
        (k == 0 ? arc_move : arc_line)(curve, corner.arc_start(), corner.arc_center(), corner.arc_end());
      } else if (k == 0) {
        curve.move_(corner.arc_end());
      } else {
        curve.line(corner.arc_end());
      }
    }
    curve.close();
    shapes.push_back(curve_shape(std::move(curve), fill, std::nullopt));
    insert_at = 1;
  }

  bool all_same = corners[0].same && corners[1].same && corners[2].same && corners[3].same;
  if (all_same) {
    if (strokes.top)
      shapes.push_back(side_segment(0, 0, strokes.top->cap, strokes.top->cap, corners, *strokes.top).first);
    return shapes;
  }

  unsigned last = 0;
  while (corners[last].same) last++;
  unsigned current = last;
  for (int i = 0; i < 4; i++) {
    current = next(current);
    if (corners[current].same) continue;
    unsigned start = last;
    last = current;
    const std::optional<FixedStroke>& stroke = side_stroke(strokes, start + 1);
    if (!stroke) continue;
    const std::optional<FixedStroke>& closing = side_stroke(strokes, current);
    LineCap end_cap = closing ? closing->cap : stroke->cap;
    auto [shape, on_top] = side_segment(start, current, stroke->cap, end_cap, corners, *stroke);
    if (on_top) {
      shapes.push_back(std::move(shape));
    } else {
      shapes.insert(shapes.begin() + static_cast<std::ptrdiff_t>(insert_at++), std::move(shape));
    }
  }
  return shapes;
}

void fill_and_stroke_frame(Frame& frame, std::optional<Paint> fill, const Sides<std::optional<FixedStroke>>& strokes,
                           const Sides<Rel<Abs>>& outset, const Corners<Rel<Abs>>& radius, Span span) {
  Abs left = outset.left.relative_to(frame.width());
  Abs top = outset.top.relative_to(frame.height());
  Abs right = outset.right.relative_to(frame.width());
  Abs bottom = outset.bottom.relative_to(frame.height());
  Size size(frame.width() + left + right, frame.height() + top + bottom);
  Point origin(-left, -top);
  std::vector<Shape> shapes = rect_shapes(size, radius, fill, strokes);
  std::vector<FrameEntry> items;
  items.reserve(shapes.size());
  for (Shape& shape : shapes) {
    shape.span = span;
    items.emplace_back(origin, FrameItem{std::move(shape)});
  }
  frame.prepend_multiple(std::move(items));
}

Curve rounded_clip_path(Size size, const Corners<Rel<Abs>>& radius, const Sides<std::optional<FixedStroke>>& strokes,
                        const Sides<Rel<Abs>>& outset) {
  Abs left = outset.left.relative_to(size.x);
  Abs top = outset.top.relative_to(size.y);
  Abs right = outset.right.relative_to(size.x);
  Abs bottom = outset.bottom.relative_to(size.y);
  Size outline(size.x + left + right, size.y + top + bottom);
  Sides<std::optional<Abs>> half_widths = stroke_half_widths(strokes);
  Corners<Abs> radii = clamp_corner_radii(outline, radius, half_widths, true);
  CornerSet corners = corner_set(radii, half_widths, outline, strokes);
  Curve curve;
  curve.items.reserve(9);
  for (unsigned k = 0; k < 4; k++) {
    const CornerInfo& corner = corners[k];
    if (has_arc(corner.inner_radius())) {
      (k == 0 ? arc_move : arc_line)(curve, corner.inner_start(), corner.inner_center(), corner.inner_end());
    } else if (k == 0) {
      curve.move_(corner.inner_center());
    } else {
      curve.line(corner.inner_center());
    }
  }
  curve.close();
  curve.translate(Point(-left, -top));
  return curve;
}

}  // namespace runel
