// Rules of layout elements that only pass a setting on to their body.
#include "rules.h"
#include "rules/blocks.h"

#include <utility>

#include "runel/layout/flow.h"
#include "runel/layout/pad.h"
#include "runel/layout/repeat.h"
#include "runel/layout/stack.h"
#include "runel/layout/transforms.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/layout.gen.h"
#include "runel/library/gen/layout/transform.gen.h"
#include "runel/library/layout/align_elem.h"
#include "runel/library/layout/hide.h"

namespace runel::rules {

// The element's alignment folded over the chain's: an axis it leaves open comes from the chain.
SourceResult<Content> show_align(const Content& content, Engine&, StyleChain styles) {
  const AlignElem& elem = unpack<AlignElem>(content);
  return Content(elem.body).aligned(elem.alignment_with(styles));
}

SourceResult<Content> show_hide(const Content& content, Engine&, StyleChain) {
  return Content(unpack<HideElem>(content).body).styled_with_property(HideElem::set_hidden(true));
}

}  // namespace runel::rules

namespace runel::rules {

// The `layout` element: its function called with the size of the regions' base, the result laid
// out into the same regions.
SourceResult<Fragment> layout_by_function(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                          Regions regions) {
  const LayoutElem& elem = unpack<LayoutElem>(content);
  std::optional<Location> location = content.header().location;
  Context context(location, styles);
  Dict size;
  size.insert(Str("width"), Value(Length(regions.size.x)));
  size.insert(Str("height"), Value(Length(regions.full)));
  SharedVec<Arg> items;
  items.push(Arg{std::nullopt, Spanned<Value>(Value(std::move(size)), content.span()), content.span()});
  Value result = RUNEL_TRY(elem.func.call_impl(engine, context, Args(content.span(), std::move(items))));
  Content body = display(std::move(result));
  return flow::layout_fragment(engine, body, locator, styles, regions);
}

SourceResult<Content> show_columns(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_columns));
}

SourceResult<Content> show_layout(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_by_function));
}

SourceResult<Content> show_pad(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_pad));
}

SourceResult<Content> show_stack(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_stack));
}

// Copies of the body fill the width of one region, so the block does not break.
SourceResult<Content> show_repeat(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_repeat));
}

// A transformed body keeps to one region: a block that does not break.
SourceResult<Content> show_move(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_move));
}

SourceResult<Content> show_rotate(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_rotate));
}

SourceResult<Content> show_scale(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_scale));
}

SourceResult<Content> show_skew(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_skew));
}

}  // namespace runel::rules
