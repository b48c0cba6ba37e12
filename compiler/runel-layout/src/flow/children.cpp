// The layouts of a flow's blocks and placed elements.
//
// TODO: blocks lay their body out in one region and never break, and draw no fill or stroke, until
// the block layout lands; floats are placed where they stand, like overlays.
#include <utility>

#include "flow_parts.h"
#include "runel/layout/modifiers.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/place.gen.h"

namespace runel::flow {

namespace {

Sides<Rel<Abs>> resolved_inset(const Sides<std::optional<Rel<Length>>>& inset, StyleChain styles) {
  auto side = [&](const std::optional<Rel<Length>>& s) { return s ? s->resolve(styles) : Rel<Abs>(); };
  return Sides<Rel<Abs>>(side(inset.left), side(inset.top), side(inset.right), side(inset.bottom));
}

SourceResult<Frame> layout_block_body(Engine& engine, const BlockElem& elem, const Locator& locator,
                                      StyleChain styles, SingleRegion pod) {
  std::optional<BlockBody> stored = elem.body_with(styles);
  if (!stored) return Frame::soft(Size(pod.expand.x ? pod.size.x : Abs::zero(), pod.expand.y ? pod.size.y : Abs::zero()));
  const BlockBody& body = *stored;
  if (const BlockSingleCallback* single = body.single()) return single->call(engine, locator, styles, pod);
  if (const BlockMultiCallback* multi = body.multi()) {
    Regions regions{pod.size, pod.size.y, pod.expand, {}, std::nullopt};
    Fragment fragment = RUNEL_TRY(multi->call(engine, locator, styles, regions));
    return std::move(fragment).into_frame();
  }
  return layout_frame(engine, *body.content(), locator, styles, pod);
}

}  // namespace

SourceResult<Frame> layout_block(Engine& engine, const FlowBlock& block, SingleRegion region) {
  const BlockElem& elem = unpack<BlockElem>(*block.elem);
  if (!block.alone) region.expand.y = false;
  return layout_with_modifiers(block.styles, [&](StyleChain styles) -> SourceResult<Frame> {
    Smart<Rel<Length>> width_setting = elem.width_with(styles);
    Sizing width = width_setting.is_auto() ? Sizing::auto_() : Sizing(width_setting.custom_value());
    Sizing height = elem.height_with(styles);
    Sides<Rel<Abs>> inset = resolved_inset(elem.inset_with(styles), styles);
    SingleRegion outer = sized_container_region(width, height, Sides<Rel<Abs>>(), styles, region.size);
    SingleRegion pod = sized_container_region(width, height, inset, styles, region.size);
    Frame frame = RUNEL_TRY(layout_block_body(engine, elem, block.locator, styles, pod));
    Size size = frame.size();
    if (pod.expand.x) size.x = pod.size.x;
    if (pod.expand.y) size.y = pod.size.y;
    frame.set_size(size);
    if (!Rel<Abs>::is_zero_sides(inset)) {
      Abs left = relative_of(inset.left, outer.size.x);
      Abs top = relative_of(inset.top, outer.size.y);
      Abs right = relative_of(inset.right, outer.size.x);
      Abs bottom = relative_of(inset.bottom, outer.size.y);
      frame.translate(Point(left, top));
      frame.set_size(Size(size.x + left + right, size.y + top + bottom));
    }
    return frame;
  });
}

SourceResult<Frame> layout_placed(Engine& engine, const FlowPlaced& placed, Size base) {
  const PlaceElem& elem = unpack<PlaceElem>(*placed.elem);
  Smart<Alignment> alignment = elem.alignment_with(placed.styles);
  Styles aligned;
  aligned.push(AlignElem::set_alignment(alignment.is_auto() ? Alignment::both(HAlignment::Center, VAlignment::Horizon)
                                                            : alignment.custom_value()));
  StyleChain chain = placed.styles.chain(aligned);
  return layout_with_modifiers(chain, [&](StyleChain styles) -> SourceResult<Frame> {
    Regions regions{base, base.y, Axes<bool>(false, false), {}, std::nullopt};
    Fragment fragment = RUNEL_TRY(layout_fragment(engine, elem.body, placed.locator, styles, regions));
    return std::move(fragment).into_frame();
  });
}

}  // namespace runel::flow
