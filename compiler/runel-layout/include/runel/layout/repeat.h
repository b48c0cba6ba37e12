// The repeat layout: as many copies of the laid-out body side by side as fit the region's width.
//
// The single-region body of the block that the repeat rule wraps the element in. A pure function
// of its arguments and the engine's tracked inputs; any page run's thread may call it.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/regions.h"

namespace runel {

class Content;
struct Engine;

// `repeat` is a repeat element. Fails with "repeat with no size restrictions" when the region's
// width or the body's height is infinite; errors of the body come back unchanged. At most 1000
// copies are placed, each sharing the body frame's items.
SourceResult<Frame> layout_repeat(const Content& repeat, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region);

}  // namespace runel
