// The pad layout: the body laid out into regions shrunk by the padding, each of its frames grown
// back by it.
//
// The multi-region body of the block that the pad rule wraps the element in. A pure function of
// its arguments and the engine's tracked inputs; any page run's thread may call it.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"

namespace runel {

class Content;
struct Engine;

// `pad` is a pad element; errors of its body come back unchanged.
SourceResult<Fragment> layout_pad(const Content& pad, Engine& engine, Locator locator, StyleChain styles,
                                  Regions regions);

}  // namespace runel
