// Move, skew, scale and rotate: the body laid out once (twice with reflow) and its items moved or
// transformed about the origin point.
#include "runel/layout/transforms.h"

#include <cmath>

#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/transform.gen.h"
#include "runel/timing/timing.h"
#include "layout/align_position.h"

namespace runel {

namespace transforms {

// The region's size under `transform`, or infinite when the region is not bounded in both axes.
Size base_under(Size region, const Transform& transform) {
  // One infinite side is enough to give up on both, since a rotation or skew mixes the axes.
  if (!region.x.is_finite() || !region.y.is_finite()) return Size(Abs::inf(), Abs::inf());
  return transform_bounding_box(region, transform).size;
}

// The extent a scale of `factor` grows to `extent` from; an unbounded extent stays as it is.
Abs unscaled(Abs extent, Ratio factor) {
  if (!extent.is_finite()) return extent;
  // A region of 100pt under a factor of 2 gives the body 50pt. A factor of -0.5 gives 200pt, as
  // the sign only mirrors. A factor of 0 has no finite quotient and gives 0.
  double quotient = extent.to_pt() / factor.get();
  return std::isfinite(quotient) ? Abs::pt(std::abs(quotient)) : Abs::zero();
}

}  // namespace transforms

// The box around the four transformed corners, with the offset that brings its top left corner to
// the origin. If (x, y) goes to (-y, x), a box of 100pt by 50pt spans -50pt to 0 and 0 to 100pt,
// so the offset is (50pt, 0) and the size 50pt by 100pt.
TransformedBox transform_bounding_box(Size size, const Transform& transform) {
  Point corners[] = {Point(), Point(size.x, Abs::zero()), Point(Abs::zero(), size.y), Point(size.x, size.y)};
  // Starting from a real corner keeps the origin out of a box that lies away from it.
  Point first = corners[0].transform(transform);
  Abs min_x = first.x, max_x = first.x, min_y = first.y, max_y = first.y;
  for (const Point& corner : corners) {
    Point p = corner.transform(transform);
    min_x = min_x.min(p.x);
    max_x = max_x.max(p.x);
    min_y = min_y.min(p.y);
    max_y = max_y.max(p.y);
  }
  return TransformedBox{Point(-min_x, -min_y), Size((max_x - min_x).abs(), (max_y - min_y).abs())};
}

// Without reflow the body is laid out in `region` and its frame keeps that size. With reflow
// `region` is not used: `base` takes its place, and the frame grows or shrinks to the transformed
// box. `keep_baseline` counts only with reflow.
SourceResult<Frame> transform_layout(Engine& engine, const Locator& locator, LayoutRegion region, Size base,
                                     StyleChain styles, const Content& body, const Transform& transform,
                                     Axes<AxisAlignment> align, bool reflow, bool keep_baseline) {
  Frame frame;
  if (reflow) {
    // The first pass finds the body's natural size without expanding; the second gives it exactly
    // that size as its region and fills it.
    Frame measured =
        RUNEL_TRY(flow::layout_frame(engine, body, locator, styles, LayoutRegion{base, Axes<bool>(false, false)}));
    frame = RUNEL_TRY(
        flow::layout_frame(engine, body, locator, styles, LayoutRegion{measured.size(), Axes<bool>(true, true)}));
  } else {
    frame = RUNEL_TRY(flow::layout_frame(engine, body, locator, styles, region));
  }
  Abs ox = position(align.x, frame.width());
  Abs oy = position(align.y, frame.height());
  // Applied from right to left: the origin point goes to zero, the transform acts, and the point
  // goes back. With a centered origin in a frame 100pt wide, x = 50pt stays where it is.
  Transform ts = Transform::translate(ox, oy).pre_concat(transform).pre_concat(Transform::translate(-ox, -oy));
  if (!reflow) {
    frame.transform(ts);
    return frame;
  }
  TransformedBox box = transform_bounding_box(frame.size(), ts);
  std::optional<Abs> baseline;
  if (keep_baseline && frame.baseline()) {
    // A skew moves the baseline by a different amount at each x, so the middle of the width stands
    // for the whole line. The old size is needed here, so this comes before the frame changes.
    baseline = Point(frame.width() / 2.0, *frame.baseline()).transform(ts).y + box.offset.y;
  }
  frame.transform(ts);
  frame.translate_visual(box.offset);
  frame.set_size(box.size);
  // An empty value drops the baseline the body had.
  frame.set_baseline(baseline);
  return frame;
}

SourceResult<Frame> layout_move(const Content& elem_content, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region) {
  TimingScope timing("layout_move", elem_content.span().raw());
  const MoveElem& elem = unpack<MoveElem>(elem_content);
  Frame frame = RUNEL_TRY(flow::layout_frame(engine, elem.body, locator, styles, region));
  Rel<Abs> dx = elem.dx_with(styles).resolve(styles);
  Rel<Abs> dy = elem.dy_with(styles).resolve(styles);
  // Ratios refer to the region, not to the moved body: 10% in a region 200pt wide shifts by 20pt.
  frame.translate_visual(Point(dx.relative_to(region.size.x), dy.relative_to(region.size.y)));
  return frame;
}

SourceResult<Frame> layout_skew(const Content& elem_content, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region) {
  TimingScope timing("layout_skew", elem_content.span().raw());
  const SkewElem& elem = unpack<SkewElem>(elem_content);
  Transform transform = Transform::skew(elem.ax_with(styles), elem.ay_with(styles));
  Size base = transforms::base_under(region.size, transform);
  return transform_layout(engine, locator, region, base, styles, elem.body, transform,
                          elem.origin_with(styles).resolve(styles), elem.reflow_with(styles), true);
}

SourceResult<Frame> layout_scale(const Content& elem_content, Engine& engine, Locator locator, StyleChain styles,
                                 LayoutRegion region) {
  TimingScope timing("layout_scale", elem_content.span().raw());
  const ScaleElem& elem = unpack<ScaleElem>(elem_content);
  Smart<ScaleAmount> x = elem.x_with(styles);
  Smart<ScaleAmount> y = elem.y_with(styles);
  // Past this check at least one of the two factors below is set, which the fallback from one to
  // the other relies on.
  if (x.is_auto() && y.is_auto()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(elem_content.span(), "x and y cannot both be auto")});
  }
  // A length asks for the body's size, measured once for both axes.
  std::optional<Size> measured;
  // An automatic amount gives no factor and a ratio is taken as it is. A length is divided by the
  // body's measured extent: 100pt for a body 40pt wide gives 2.5.
  auto factor = [&](const Smart<ScaleAmount>& amount, bool horizontal) -> SourceResult<std::optional<Ratio>> {
    if (amount.is_auto()) return std::optional<Ratio>();
    if (amount.custom_value().is_ratio()) return std::optional<Ratio>(amount.custom_value().ratio());
    if (!measured) {
      Frame frame = RUNEL_TRY(
          flow::layout_frame(engine, elem.body, locator, styles, LayoutRegion{region.size, Axes<bool>(false, false)}));
      measured = frame.size();
    }
    Abs target = amount.custom_value().length().resolve(styles);
    Abs extent = horizontal ? measured->x : measured->y;
    return std::optional<Ratio>(Ratio(target / extent));
  };
  std::optional<Ratio> sx = RUNEL_TRY(factor(x, true));
  std::optional<Ratio> sy = RUNEL_TRY(factor(y, false));
  // One automatic axis follows the other, so that the aspect ratio stays.
  Ratio fx = sx ? *sx : *sy;
  Ratio fy = sy ? *sy : *sx;
  Size base(transforms::unscaled(region.size.x, fx), transforms::unscaled(region.size.y, fy));
  // A negative vertical factor turns the text upside down, so its baseline is not kept.
  return transform_layout(engine, locator, region, base, styles, elem.body, Transform::scale(fx, fy),
                          elem.origin_with(styles).resolve(styles), elem.reflow_with(styles), fy.get() >= 0.0);
}

SourceResult<Frame> layout_rotate(const Content& elem_content, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region) {
  TimingScope timing("layout_rotate", elem_content.span().raw());
  const RotateElem& elem = unpack<RotateElem>(elem_content);
  Angle angle = elem.angle_with(styles);
  // The box of the region turned back is the room the body gets before it is turned: a region of
  // 100pt by 50pt at 90 degrees gives 50pt by 100pt.
  Size base = transforms::base_under(region.size, Transform::rotate(-angle));
  return transform_layout(engine, locator, region, base, styles, elem.body, Transform::rotate(angle),
                          elem.origin_with(styles).resolve(styles), elem.reflow_with(styles), false);
}

}  // namespace runel
