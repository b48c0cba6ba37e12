// The square and the circle: their size (radius) is a shorthand for the width and height, so their
// instances and set rules are built here; the other fields follow the rectangle's and ellipse's.
#include "runel/library/gen/visualize/shape.gen.h"

#include <optional>
#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"

namespace runel {

namespace {

using MaybeRel = std::optional<Rel<Length>>;

// An empty optional means the argument was not given, which is different from auto: the set
// functions push no style for it.
struct Extent {
  std::optional<Smart<Rel<Length>>> width;
  std::optional<Sizing> height;
};

// A given extent sets both the width and the height, and then "width" and "height" are not taken:
// left over, the call reports them. Without one, both are taken as they are.
SourceResult<Extent> take_extent(Args& args, std::optional<Smart<Length>> extent) {
  if (extent) {
    // An auto extent counts as given. Both dimensions become an explicit auto, and "width" and
    // "height" stay untaken.
    if (extent->is_auto()) return Extent{Smart<Rel<Length>>::auto_(), Sizing::auto_()};
    // One side length feeds both dimensions, which is what keeps the shape as wide as it is high.
    Rel<Length> side(extent->custom_value());
    return Extent{Smart<Rel<Length>>::custom(side), Sizing(side)};
  }
  Extent out;
  out.width = RUNEL_TRY(args.take_named<Smart<Rel<Length>>>("width"));
  out.height = RUNEL_TRY(args.take_named<Sizing>("height"));
  return out;
}

// The circle's radius doubled into a side length; auto stays auto.
SourceResult<std::optional<Smart<Length>>> take_diameter(Args& args) {
  std::optional<Smart<Length>> radius = RUNEL_TRY(args.take_named<Smart<Length>>("radius"));
  // An absent radius and an auto one hold no length to double, so both are passed on unchanged.
  if (!radius || radius->is_auto()) return radius;
  // A radius of 10pt becomes 20pt here, and take_extent then uses that for the width and the
  // height.
  return std::optional<Smart<Length>>(Smart<Length>::custom(radius->custom_value() * 2.0));
}

// Shared by construct and set, so both accept the same arguments. Fields that were not given stay
// empty in the element.
SourceResult<SquareElem> take_square(Args& args) {
  std::optional<Smart<Length>> size = RUNEL_TRY(args.take_named<Smart<Length>>("size"));
  // The size must be read before this, since it decides whether "width" and "height" are taken at
  // all.
  Extent extent = RUNEL_TRY(take_extent(args, size));
  SquareElem elem;
  elem.width = std::move(extent.width);
  elem.height = std::move(extent.height);
  elem.fill = RUNEL_TRY(args.take_named<std::optional<Paint>>("fill"));
  elem.stroke = RUNEL_TRY(args.take_named<Smart<Sides<SideStroke<Stroke>>>>("stroke"));
  // For a square, "radius" rounds the corners and has no effect on the size, unlike the circle's
  // argument of the same name.
  elem.radius = RUNEL_TRY(args.take_named<Corners<std::optional<Rel<Length>>>>("radius"));
  elem.inset = RUNEL_TRY(args.take_named<Sides<MaybeRel>>("inset"));
  elem.outset = RUNEL_TRY(args.take_named<Sides<MaybeRel>>("outset"));
  elem.body = RUNEL_TRY(args.find_positional<std::optional<Content>>());
  return elem;
}

// Works like take_square, with the doubled radius in place of the size. There is one stroke for
// the whole outline instead of one per side, and no corner radius.
SourceResult<CircleElem> take_circle(Args& args) {
  std::optional<Smart<Length>> diameter = RUNEL_TRY(take_diameter(args));
  Extent extent = RUNEL_TRY(take_extent(args, diameter));
  CircleElem elem;
  elem.width = std::move(extent.width);
  elem.height = std::move(extent.height);
  elem.fill = RUNEL_TRY(args.take_named<std::optional<Paint>>("fill"));
  elem.stroke = RUNEL_TRY(args.take_named<Smart<std::optional<Stroke>>>("stroke"));
  elem.inset = RUNEL_TRY(args.take_named<Sides<MaybeRel>>("inset"));
  elem.outset = RUNEL_TRY(args.take_named<Sides<MaybeRel>>("outset"));
  elem.body = RUNEL_TRY(args.find_positional<std::optional<Content>>());
  return elem;
}

}  // namespace

SourceResult<Content> SquareElem::construct(Engine&, Args& args) { return pack(RUNEL_TRY(take_square(args))); }

// The element serves only as a carrier here: each field that is present becomes one style. A size
// of 10pt therefore yields a width rule and a height rule of 10pt, and no rule for the size
// itself.
SourceResult<Styles> SquareElem::set(Engine&, Args& args) {
  SquareElem elem = RUNEL_TRY(take_square(args));
  Styles styles;
  if (elem.width) styles.push(set_width(std::move(*elem.width)));
  if (elem.height) styles.push(set_height(std::move(*elem.height)));
  // The outer optional tells whether a fill was given. A fill of none is an empty inner optional
  // and is still pushed as a rule.
  if (elem.fill) styles.push(set_fill(std::move(*elem.fill)));
  if (elem.stroke) styles.push(set_stroke(std::move(*elem.stroke)));
  if (elem.radius) styles.push(set_radius(std::move(*elem.radius)));
  if (elem.inset) styles.push(set_inset(std::move(*elem.inset)));
  if (elem.outset) styles.push(set_outset(std::move(*elem.outset)));
  if (elem.body) styles.push(set_body(std::move(*elem.body)));
  return styles;
}

SourceResult<Content> CircleElem::construct(Engine&, Args& args) { return pack(RUNEL_TRY(take_circle(args))); }

// A radius of 5pt ends up as a width and a height rule of 10pt each. Arguments that were not given
// push nothing, so they add no rule that could override another.
SourceResult<Styles> CircleElem::set(Engine&, Args& args) {
  CircleElem elem = RUNEL_TRY(take_circle(args));
  Styles styles;
  if (elem.width) styles.push(set_width(std::move(*elem.width)));
  if (elem.height) styles.push(set_height(std::move(*elem.height)));
  if (elem.fill) styles.push(set_fill(std::move(*elem.fill)));
  if (elem.stroke) styles.push(set_stroke(std::move(*elem.stroke)));
  if (elem.inset) styles.push(set_inset(std::move(*elem.inset)));
  if (elem.outset) styles.push(set_outset(std::move(*elem.outset)));
  if (elem.body) styles.push(set_body(std::move(*elem.body)));
  return styles;
}

}  // namespace runel
