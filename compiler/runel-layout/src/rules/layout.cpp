// Rules of layout elements that only pass a setting on to their body.
#include "rules.h"
#include "rules/blocks.h"

#include <utility>

#include "runel/layout/flow.h"
#include "runel/layout/grid_layout.h"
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
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/layout.gen.h"
#include "runel/library/gen/layout/transform.gen.h"
#include "runel/library/layout/align_elem.h"
#include "runel/library/layout/hide.h"
#include "runel/library/gen/model/table.gen.h"

namespace runel::rules {

// The element's alignment folded over the chain's: an axis it leaves open comes from the chain.
SourceResult<Content> show_align(const Content& content, Engine&, StyleChain styles) {
  const AlignElem& elem = unpack<AlignElem>(content);
  return Content(elem.body).aligned(elem.alignment_with(styles));
}

SourceResult<Content> show_hide(const Content& content, Engine&, StyleChain) {
  // The body is kept and only marked through a style property, which reaches everything nested in
  // it. Dropping the body here instead would also drop the space it takes up.
  return Content(unpack<HideElem>(content).body).styled_with_property(HideElem::set_hidden(true));
}

}  // namespace runel::rules

namespace runel::rules {

// The `layout` element: its function called with the size of the regions' base, the result laid
// out into the same regions.
SourceResult<Fragment> layout_by_function(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                          Regions regions) {
  const LayoutElem& elem = unpack<LayoutElem>(content);
  // The location and styles of the element go into the context, so the function runs as if called
  // at the element's own place in the document.
  std::optional<Location> location = content.header().location;
  Context context(location, styles);
  Dict size;
  size.insert(Str("width"), Value(Length(regions.size.x)));
  // `full` is the whole height of the region, not what is left of it: halfway down a region 600
  // high, the function still gets 600.
  size.insert(Str("height"), Value(Length(regions.full)));
  SharedVec<Arg> items;
  // The size is passed as one positional argument, a dictionary with `width` and `height`. It
  // carries the element's span, so that errors about it can point there.
  items.push(Arg{std::nullopt, Spanned<Value>(Value(std::move(size)), content.span()), content.span()});
  Value result = RUNEL_TRY(elem.func.call_impl(engine, context, Args(content.span(), std::move(items))));
  // The function may return any value, not only content; `display` turns it into content that can
  // be laid out.
  Content body = display(std::move(result));
  return flow::layout_fragment(engine, body, locator, styles, regions);
}

// The block holds the whole element and not just its body, because the callback unpacks the
// element again to read its settings. The same goes for the other rules here that wrap an element
// in a block.
SourceResult<Content> show_columns(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_columns));
}

// The function cannot run in this rule, as the size it receives is known only once regions exist.
// The block's callback puts the call off until then.
SourceResult<Content> show_layout(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_by_function));
}

// Padded content may continue in the next region, so the block is left breakable.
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

// Wrapped like a moved body, as are scaled and skewed ones below: the transformation applies to
// one frame and not to pieces spread over regions.
SourceResult<Content> show_rotate(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_rotate));
}

SourceResult<Content> show_scale(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_scale));
}

SourceResult<Content> show_skew(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_skew));
}

// Grids and tables break across regions as the block around them allows.
SourceResult<Content> show_grid(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_grid));
}

SourceResult<Content> show_table(const Content& content, Engine&, StyleChain) {
  return pack(multi_block(content, layout_table));
}

// Padding goes on first and alignment around it, so the padded body moves as a whole and the inset
// stays between the content and the cell's edge. In the other order, the alignment would act only
// inside the padding. An auto inset or alignment adds no wrapper.
Content pad_and_align_cell(Content body, const Smart<Sides<std::optional<Rel<Length>>>>& inset,
                           const Smart<Alignment>& align) {
  if (inset.is_custom()) {
    const Sides<std::optional<Rel<Length>>>& given = inset.custom_value();
    // A side that is not given counts as zero, so an inset with only a left side of 5 pads by 5,
    // 0, 0 and 0.
    auto side = [](const std::optional<Rel<Length>>& value) { return value.value_or(Rel<Length>()); };
    Sides<Rel<Length>> sides(side(given.left), side(given.top), side(given.right), side(given.bottom));
    auto zero = [](const Rel<Length>& value) { return value.rel.is_zero() && value.abs.is_zero(); };
    // A side is zero only if both its relative and its absolute part are. When all four are, the
    // padding element is left out, as it would change nothing.
    if (!(zero(sides.left) && zero(sides.top) && zero(sides.right) && zero(sides.bottom))) {
      body = std::move(body).padded(sides);
    }
  }
  if (align.is_custom()) body = std::move(body).aligned(align.custom_value());
  return body;
}

// Inset and alignment are looked up through the styles, so set rules for cells apply where the
// cell itself leaves them open.
SourceResult<Content> show_grid_cell(const Content& content, Engine&, StyleChain styles) {
  const GridCell& cell = unpack<GridCell>(content);
  return pad_and_align_cell(cell.body, cell.inset_with(styles), cell.align_with(styles));
}

// Table cells are an element type of their own with the same two settings, hence the shared
// helper.
SourceResult<Content> show_table_cell(const Content& content, Engine&, StyleChain styles) {
  const TableCell& cell = unpack<TableCell>(content);
  return pad_and_align_cell(cell.body, cell.inset_with(styles), cell.align_with(styles));
}

}  // namespace runel::rules
