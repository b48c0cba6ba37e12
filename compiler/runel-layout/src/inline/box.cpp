#include "inline/box.h"

#include "runel/layout/flow.h"
#include "runel/layout/modifiers.h"
#include "runel/layout/shaped_text.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/axes.h"

namespace runel {

SourceResult<Frame> layout_inline_box(Engine& engine, const Content& box, const Locator& locator, StyleChain styles,
                                      Size region) {
  // TODO: boxes lay out with their size, inset, fill and stroke once box layout exists; until
  // then their body alone.
  std::optional<Content> body = unpack<BoxElem>(box).body_with(styles);
  Frame frame = RUNEL_TRY(layout_with_modifiers(styles, [&](StyleChain chain) {
    return flow::layout_frame(engine, body ? *body : Content::empty(), locator, chain,
                              SingleRegion{region, Axes<bool>::splat(false)});
  }));
  apply_baseline_shift(engine, frame, styles);
  return frame;
}

}  // namespace runel
