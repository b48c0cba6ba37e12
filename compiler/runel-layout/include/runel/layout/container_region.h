// The single region of a container laid out in one piece (an inline box, an unbreakable block):
// the size its body gets after the container's own width, height and inset, and per axis whether
// the body must fill it.
//
// A pure function; any thread may call it.
#pragma once

#include "runel/library/layout/regions.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/sizing.h"

namespace runel {

class StyleChain;

using SingleRegion = LayoutRegion;

// Relative sizes are taken of `base`; automatic and fractional ones keep `base` (maybe infinite).
// A nonzero inset shrinks the size, resolved against that size, without clamping. An axis
// expands when its sizing is not automatic and its final size is finite.
SingleRegion sized_container_region(const Sizing& width, const Sizing& height, const Sides<Rel<Abs>>& inset,
                                    StyleChain styles, Size base);

}  // namespace runel
