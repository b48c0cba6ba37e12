// The layouts of bullet and numbered lists: each item's marker in a column of its own beside the
// item's body, the items stacked from top to bottom.
//
// Pure functions of their arguments and the engine's tracked inputs; any page run's thread may
// call them. Each returns one frame per region the list occupies.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"

namespace runel {

class Content;
struct Engine;

// `list` is a bullet list; its marker is the one for the nesting depth in `styles`. Errors of the
// marker function and of the markers' and bodies' layouts come back unchanged.
SourceResult<Fragment> layout_list(const Content& list, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions);

// `list` is a numbered list; errors of its numbering come back unchanged, as for `layout_list`.
SourceResult<Fragment> layout_enum(const Content& list, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions);

}  // namespace runel
