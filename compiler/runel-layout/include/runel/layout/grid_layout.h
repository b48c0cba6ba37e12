// The grid and table layouts, the multi-region bodies of the blocks their rules build: the grid that
// synthesis resolved and stored in the element, laid out into one frame per region it occupies.
//
// They keep nothing between calls; any page-run thread may call them.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"

namespace runel {

struct Engine;

SourceResult<Fragment> layout_grid(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions);
// Whether empty cells that no show rule reaches share one body layout per settings and room (on
// unless turned off), for tests that compare the output both ways with the caches emptied between.
void share_empty_cell_layouts(bool on);

SourceResult<Fragment> layout_table(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions);

}  // namespace runel
