// The rectangle, square, ellipse and circle: their size without a body, their body inside the
// inset, and the fill and strokes drawn behind it.
#include "runel/layout/shapes.h"

#include <memory>
#include <utility>

#include "runel/layout/block.h"
#include "runel/layout/flow.h"
#include "runel/layout/rect_shapes.h"
#include "runel/layout/side_strokes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/shape.gen.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"
#include "shape_parts.h"

namespace runel::shapes {

namespace {

// The ratio that moves a body from an ellipse's bounding box into the rectangle inscribed in it:
// (1 - 1/sqrt(2)) / 2 on every side.
constexpr double kEllipticInset = 0.1464466094067262;

// Without a body and with nothing to fill, a shape takes at most this much.
constexpr double kDefaultWidthPt = 45.0;
constexpr double kDefaultHeightPt = 30.0;

// This test and the next one overlap: a circle passes both, a square only this one, an ellipse
// only the next, and a rectangle neither. Sizing depends on the first, inset and drawing on the
// second.
bool equal_sided(ShapeKind kind) { return kind == ShapeKind::Square || kind == ShapeKind::Circle; }
bool elliptic(ShapeKind kind) { return kind == ShapeKind::Circle || kind == ShapeKind::Ellipse; }

// Both the absolute and the relative part must be zero on each side, since a relative part alone
// still takes room.
bool all_zero(const Sides<Rel<Abs>>& sides) {
  auto zero = [](const Rel<Abs>& s) { return s.abs.is_zero() && s.rel.get() == 0.0; };
  return zero(sides.left) && zero(sides.top) && zero(sides.right) && zero(sides.bottom);
}

// A frame needs a finite size; an unbounded side that a shape would fill is taken as nothing.
Abs finite(Abs a) { return a.is_finite() ? a : Abs::zero(); }

// Lays the body out in a single region and turns the resulting fragment into one frame. Both the
// measuring pass and the final pass of layout_inside come through here, differing only in size and
// expansion.
SourceResult<Frame> layout_body(Engine& engine, const Content& body, const Locator& locator, StyleChain styles,
                                Size size, Axes<bool> expand) {
  Regions regions{size, size.y, expand, {}, std::nullopt};
  Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, body, locator, styles, regions));
  return std::move(fragment).into_frame();
}

// Lays the body out in the region less the inset, then grows the frame by the same inset. The
// inset is taken by value because round shapes add their own ratio to it.
SourceResult<Frame> layout_inside(Engine& engine, const Locator& locator, StyleChain styles, LayoutRegion region,
                                  ShapeKind kind, const Content& body, Sides<Rel<Abs>> inset) {
  if (elliptic(kind)) {
    for (Rel<Abs>* side : {&inset.left, &inset.top, &inset.right, &inset.bottom}) {
      // Added to the user's inset, not put in its place. In a box 100pt wide with no other inset,
      // about 14.6pt goes on either side and 70.7pt is left for the body.
      side->rel = side->rel + Ratio(kEllipticInset);
    }
  }
  // Tested after the elliptic ratio is added, so a round shape without an inset of its own still
  // shrinks its pod. The same flag guards the growing below, which keeps the two steps paired.
  bool inset_zero = all_zero(inset);
  Size pod = inset_zero ? region.size : shrink_by_inset(region.size, inset);

  Frame frame;
  if (equal_sided(kind)) {
    Abs side;
    if (region.expand.x) {
      // With both axes expanding the smaller one wins, so a pod of 60pt by 40pt gives a side of
      // 40pt. With one axis expanding, that axis alone sets the side, even if the other is
      // shorter.
      side = region.expand.y ? pod.x.min(pod.y) : pod.x;
    } else if (region.expand.y) {
      side = pod.y;
    } else {
      // Measured once at its natural size; the second layout below sees the same locations.
      Frame measured = RUNEL_TRY(layout_body(engine, body, locator, styles, pod, Axes<bool>(false, false)));
      // The larger measured dimension becomes the side, capped by the smaller side of the pod. A
      // body of 30pt by 50pt in a pod of 100pt by 40pt gives 40pt.
      side = measured.width().max(measured.height()).min(pod.x.min(pod.y));
    }
    // Expansion is forced on both axes so that the frame fills the whole square even when the body
    // is smaller.
    frame = RUNEL_TRY(layout_body(engine, body, locator, styles, Size(side, side), Axes<bool>(true, true)));
  } else {
    frame = RUNEL_TRY(layout_body(engine, body, locator, styles, pod, region.expand));
  }
  // Must follow the layout: the frame holds only the body until now, and the fill and strokes are
  // later sized from the grown frame.
  if (!inset_zero) grow_by_inset(frame, inset);
  return frame;
}

// An expanding axis takes the region's size, another one at most the default. A rectangle in a
// region of 200pt by infinity becomes 45pt by 30pt, or 200pt by 30pt if it expands in width.
// Expanding along the infinite height gives a height of zero.
Size empty_size(LayoutRegion region, ShapeKind kind) {
  Abs w = region.size.x;
  Abs h = region.size.y;
  Abs max_w = Abs::pt(kDefaultWidthPt);
  Abs max_h = Abs::pt(kDefaultHeightPt);
  if (!equal_sided(kind)) {
    return Size(finite(region.expand.x ? w : w.min(max_w)), finite(region.expand.y ? h : h.min(max_h)));
  }
  Abs side;
  if (region.expand.x) {
    side = region.expand.y ? w.min(h) : w;
  } else if (region.expand.y) {
    side = h;
  } else {
    // With ample room on both axes this is min(45, 30) = 30pt, so the default height decides the
    // side.
    side = w.min(max_w).min(h.min(max_h));
  }
  // Checked only once the side is chosen: an infinite width beside a finite height still yields
  // the height when both axes expand.
  side = finite(side);
  return Size(side, side);
}

// Decides which sides are drawn. Automatic strokes depend on the fill: a filled shape gets none,
// an unfilled one gets the default stroke on all four sides so that it can be seen.
Sides<std::optional<FixedStroke>> side_strokes(const Smart<Sides<SideStroke<BasicStroke<Abs>>>>& strokes,
                                               bool filled) {
  if (strokes.is_auto()) {
    if (filled) return {};
    return Sides<std::optional<FixedStroke>>::splat(FixedStroke::default_());
  }
  // A side that was not given and a side explicitly set to none both end up without a stroke.
  auto present = [](const SideStroke<BasicStroke<Abs>>& side) {
    return side ? *side : std::optional<BasicStroke<Abs>>();
  };
  const Sides<SideStroke<BasicStroke<Abs>>>& given = strokes.custom_value();
  return side_strokes_unwrap_or_default(Sides<std::optional<BasicStroke<Abs>>>(
      present(given.left), present(given.top), present(given.right), present(given.bottom)));
}

// A side that was not given counts as zero, for insets and outsets alike.
Sides<Rel<Abs>> resolved_sides(const Sides<std::optional<Rel<Length>>>& sides, StyleChain styles) {
  auto side = [&](const std::optional<Rel<Length>>& s) { return s ? s->resolve(styles) : Rel<Abs>(); };
  return Sides<Rel<Abs>>(side(sides.left), side(sides.top), side(sides.right), side(sides.bottom));
}

Corners<Rel<Abs>> resolved_corners(const Corners<std::optional<Rel<Length>>>& corners, StyleChain styles) {
  auto corner = [&](const std::optional<Rel<Length>>& r) { return r ? r->resolve(styles) : Rel<Abs>(); };
  return Corners<Rel<Abs>>(corner(corners.top_left), corner(corners.top_right), corner(corners.bottom_right),
                           corner(corners.bottom_left));
}

// Per side: the rectangle's own strokes with their lengths resolved.
Smart<Sides<SideStroke<BasicStroke<Abs>>>> resolved_rect_strokes(const Smart<Sides<SideStroke<Stroke>>>& stroke,
                                                                 StyleChain styles) {
  // Automatic has to survive this step, because side_strokes needs it to choose between no stroke
  // and the default one.
  if (stroke.is_auto()) return Smart<Sides<SideStroke<BasicStroke<Abs>>>>::auto_();
  return Smart<Sides<SideStroke<BasicStroke<Abs>>>>::custom(resolve_side_strokes(stroke.custom_value(), styles));
}

// The one stroke of an ellipse or a circle, given to all four sides.
Smart<Sides<SideStroke<BasicStroke<Abs>>>> resolved_round_strokes(const Smart<std::optional<Stroke>>& stroke,
                                                                  StyleChain styles) {
  if (stroke.is_auto()) return Smart<Sides<SideStroke<BasicStroke<Abs>>>>::auto_();
  // A stroke of none stays an empty inner optional but is still passed on as a custom value, so
  // the default outline is not drawn for it.
  std::optional<BasicStroke<Abs>> side;
  if (stroke.custom_value()) side = stroke.custom_value()->resolve(styles);
  return Smart<Sides<SideStroke<BasicStroke<Abs>>>>::custom(
      Sides<SideStroke<BasicStroke<Abs>>>::splat(SideStroke<BasicStroke<Abs>>(std::move(side))));
}

// Serves the rectangle and the square, which have a stroke per side and corner radii. All
// style-dependent values are resolved here, so layout_container_shape gets absolute or relative
// lengths without ems.
template <class Elem>
SourceResult<Frame> layout_boxed(const Content& shape, Engine& engine, const Locator& locator, StyleChain styles,
                                 LayoutRegion region, ShapeKind kind) {
  const Elem& elem = unpack<Elem>(shape);
  return layout_container_shape(engine, locator, styles, region, kind, elem.body_with(styles),
                                elem.fill_with(styles), resolved_rect_strokes(elem.stroke_with(styles), styles),
                                resolved_sides(elem.inset_with(styles), styles),
                                resolved_sides(elem.outset_with(styles), styles),
                                resolved_corners(elem.radius_with(styles), styles), shape.span());
}

// The counterpart for ellipse and circle: one stroke for the whole outline, and zero radii because
// no corner is drawn.
template <class Elem>
SourceResult<Frame> layout_round(const Content& shape, Engine& engine, const Locator& locator, StyleChain styles,
                                 LayoutRegion region, ShapeKind kind) {
  const Elem& elem = unpack<Elem>(shape);
  return layout_container_shape(engine, locator, styles, region, kind, elem.body_with(styles),
                                elem.fill_with(styles), resolved_round_strokes(elem.stroke_with(styles), styles),
                                resolved_sides(elem.inset_with(styles), styles),
                                resolved_sides(elem.outset_with(styles), styles), Corners<Rel<Abs>>(), shape.span());
}

}  // namespace

SourceResult<Frame> layout_container_shape(Engine& engine, const Locator& locator, StyleChain styles,
                                           LayoutRegion region, ShapeKind kind, const std::optional<Content>& body,
                                           std::optional<Paint> fill,
                                           const Smart<Sides<SideStroke<BasicStroke<Abs>>>>& strokes,
                                           Sides<Rel<Abs>> inset, const Sides<Rel<Abs>>& outset,
                                           const Corners<Rel<Abs>>& radius, Span span) {
  // The frame comes first, as the outsets are relative to its final size. Without a body the size
  // alone is chosen and the frame starts empty.
  Frame frame = body ? RUNEL_TRY(layout_inside(engine, locator, styles, region, kind, *body, std::move(inset)))
                     : Frame::soft(empty_size(region, kind));

  // Whether there is a fill must be read before the paint is moved into the drawing calls below.
  Sides<std::optional<FixedStroke>> stroke = side_strokes(strokes, fill.has_value());
  if (!fill && !stroke.left && !stroke.top && !stroke.right && !stroke.bottom) return frame;

  if (!elliptic(kind)) {
    fill_and_stroke_frame(frame, std::move(fill), stroke, outset, radius, span);
    return frame;
  }
  // Horizontal outsets are relative to the width, vertical ones to the height. For a frame of
  // 100pt by 50pt, an outset of 10% gives 10pt left and right and 5pt above and below, so the
  // ellipse is 120pt by 60pt and sits at (-10pt, -5pt).
  Abs left = outset.left.relative_to(frame.width());
  Abs top = outset.top.relative_to(frame.height());
  Abs right = outset.right.relative_to(frame.width());
  Abs bottom = outset.bottom.relative_to(frame.height());
  Size size(frame.width() + left + right, frame.height() + top + bottom);
  // One closed curve takes one stroke. The left one stands for all, since layout_round gives the
  // four sides the same stroke.
  Shape ellipse{Geometry{std::make_shared<const Curve>(Curve::ellipse(size))}, std::move(fill), FillRule::NonZero,
                std::move(stroke.left), span};
  // Prepended, so the shape lies behind the body that is already in the frame.
  frame.prepend(Point(-left, -top), FrameItem{std::move(ellipse)});
  return frame;
}

}  // namespace runel::shapes

namespace runel {

SourceResult<Frame> layout_rect(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region) {
  // The scope object lives until the return, so the timing covers the whole layout including the
  // body; the other three entry points do the same.
  TimingScope timing("layout_rect", shape.span().raw());
  return shapes::layout_boxed<RectElem>(shape, engine, locator, styles, region, shapes::ShapeKind::Rect);
}

SourceResult<Frame> layout_square(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region) {
  TimingScope timing("layout_square", shape.span().raw());
  return shapes::layout_boxed<SquareElem>(shape, engine, locator, styles, region, shapes::ShapeKind::Square);
}

SourceResult<Frame> layout_ellipse(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                   LayoutRegion region) {
  TimingScope timing("layout_ellipse", shape.span().raw());
  return shapes::layout_round<EllipseElem>(shape, engine, locator, styles, region, shapes::ShapeKind::Ellipse);
}

SourceResult<Frame> layout_circle(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region) {
  TimingScope timing("layout_circle", shape.span().raw());
  return shapes::layout_round<CircleElem>(shape, engine, locator, styles, region, shapes::ShapeKind::Circle);
}

}  // namespace runel
