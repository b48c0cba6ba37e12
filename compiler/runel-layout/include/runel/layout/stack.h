// The stack layout: children placed one after another along a direction, with spacing between
// them; and the same state machine stacking the items of a list.
//
// Pure functions of their arguments and the engine's tracked inputs; any page run's thread may
// call them. Each returns one frame per region used.
#pragma once

#include <cstddef>
#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"
#include "runel/library/layout/spacing.h"
#include "runel/syntax/span.h"

namespace runel {

class Content;
struct Engine;

// `stack` is a stack element; the block of its rule calls this with the block's regions. Fails
// with "stack spacing is infinite" when a region's frame would be of infinite size.
SourceResult<Fragment> layout_stack(const Content& stack, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions);

// The layout of the item at `index` of a list, into the regions given; `context` is the list's.
struct StackItemLayout {
  using Fn = SourceResult<Fragment> (*)(const void* context, std::size_t index, Engine& engine, Locator locator,
                                        StyleChain styles, Regions regions);
  Fn f;
  const void* context;
};

// `count` items laid out by `item` and stacked along `dir`, `spacing` between two of them; errors
// are reported at `span`.
SourceResult<Fragment> layout_item_stack(std::size_t count, StackItemLayout item, Span span,
                                         std::optional<Spacing> spacing, Dir dir, Engine& engine, Locator locator,
                                         StyleChain styles, Regions regions);

}  // namespace runel
