// The two entries of equation layout for the paged target: a display equation into one frame
// per region, numbered when asked, and an inline equation into paragraph pieces that break after
// operators and relations.
#pragma once

#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/inline_callback.h"
#include "runel/library/layout/regions.h"

namespace runel {

struct Engine;

SourceResult<Fragment> layout_equation_block(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                             Regions regions);

SourceResult<std::vector<InlinePiece>> layout_equation_inline(const Content& elem, Engine& engine, Locator locator,
                                                              StyleChain styles, Size region);

}  // namespace runel
