// Space collapsing: the spaces of a stretch of realized pairs that no line should see (at the edges,
// doubled, next to line breaks and to weak or fractional horizontal spacing) are removed in place.
#pragma once

#include <cstddef>

#include "runel/library/engine/realize_mode.h"

namespace runel::realization {

// Rewrites `pairs` from `start` on; the pairs before it are not touched, and only spaces go.
void prune_spaces(RealizedPairs& pairs, size_t start);

}  // namespace runel::realization
