/*
 * Lays the body out in a pod derived from the box's sizes and inset, then builds the box around
 * the result. The order matters: the frame takes the pod's size, grows by the inset, gets its clip
 * and background, and only then its baseline, which is thus measured on the full height.
 */
#include "inline/box.h"

#include <utility>

#include "container_frame.h"
#include "inline/guards.h"
#include "runel/layout/block.h"
#include "runel/layout/flow.h"
#include "runel/layout/modifiers.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/regions.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Where the box's baseline goes: `at` places it on the frame, then a shift moves it up.
void place_baseline(Frame& frame, const BaselinePos& baseline, StyleChain styles) {
  Abs height = frame.height();
  if (baseline.at && baseline.at->is_custom()) {
    switch (baseline.at->custom_value()) {
      case VAlignment::Top: frame.set_baseline(Abs::zero()); break;
      case VAlignment::Horizon: frame.set_baseline(height * 0.5); break;
      case VAlignment::Bottom: frame.set_baseline(height); break;
    }
  }
  if (!baseline.shift) return;
  Rel<Abs> shift = baseline.shift->resolve(styles);
  Abs amount = inline_guards::nan_free(shift.abs + inline_guards::finite_or_zero(height * shift.rel.get()));
  // A zero shift leaves an unset baseline unset. Otherwise an unset one counts as the bottom: at
  // height 20, a shift of 20% + 1 gives 20 - 5 = 15.
  if (amount.is_zero()) return;
  frame.set_baseline(frame.baseline().value_or(height) - amount);
}

}  // namespace

SourceResult<Frame> layout_box(Engine& engine, const Content& content, const Locator& locator, StyleChain styles,
                               Size region) {
  TimingScope timing("box", content.span().raw());
  const BoxElem& elem = unpack<BoxElem>(content);
  Sizing width = elem.width_with(styles);
  Sizing height = container_frame::smart_sizing(elem.height_with(styles));
  Sides<Rel<Abs>> inset =
      container_frame::clamped_inset(container_frame::resolved_sides(elem.inset_with(styles), styles));
  bool inset_zero = Rel<Abs>::is_zero_sides(inset);
  SingleRegion pod = sized_container_region(width, height, inset, styles, region);

  Frame frame;
  if (std::optional<Content> body = elem.body_with(styles)) {
    // A single region with none to follow, so the body comes back as one frame.
    Regions regions{pod.size, pod.size.y, pod.expand, {}, std::nullopt};
    Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, *body, locator, styles, regions));
    frame = std::move(fragment).into_frame();
  }
  frame.set_kind(FrameKind::Hard);
  Size size = frame.size();
  // An expanding axis takes the pod's size whatever the body measured, so a box without a body
  // still gets its extent; other axes keep the body's.
  if (pod.expand.x) size.x = pod.size.x;
  if (pod.expand.y) size.y = pod.size.y;
  frame.set_size(size);
  if (!inset_zero) grow_by_inset(frame, inset);

  container_frame::Background<BoxElem> background(content, elem, styles);
  // Clipping comes before drawing, so that it cuts the body and not the box's own fill and stroke.
  if (background.clips()) background.clip(frame);
  if (background.drawn()) background.draw(frame);
  container_frame::add_label(frame, content);
  place_baseline(frame, elem.baseline_with(styles), styles);
  return frame;
}

SourceResult<Frame> layout_box_with_modifiers(Engine& engine, const Content& box, const Locator& locator,
                                              StyleChain styles, Size region) {
  // The callback must use the chain it is handed: with `styles` the body would carry the link as
  // well.
  return layout_with_modifiers(styles,
                               [&](StyleChain chain) { return layout_box(engine, box, locator, chain, region); });
}

}  // namespace runel
