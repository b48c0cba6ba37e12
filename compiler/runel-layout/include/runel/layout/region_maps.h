// Reduced copies of a `Regions`: shrunk by a padding, or without the rows that a grid repeats in
// every region.
//
// Both clear and refill a backlog list that the caller owns, and the regions they return borrow
// it: keep the list alive and unwritten while the regions are in use.
#pragma once

#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/regions.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"

namespace runel {

// Every region shrunk by the padding, a relative part taken of that region's own size; the clamp
// of `shrink_by_inset` applies. The expand flags are kept.
Regions shrink_regions_by_padding(const Regions& regions, std::vector<Abs>& backlog, const Sides<Rel<Abs>>& padding);

// Every height less the height of the repeated header and footer rows; the width and the expand
// flags are kept.
Regions regions_without_repeats(const Regions& regions, Abs header_height, Abs footer_height,
                                std::vector<Abs>& backlog);

}  // namespace runel
