// The predefined colour maps: the module "map" of the colour type's scope.
#pragma once

#include "runel/library/foundations/module.h"

namespace runel {

// Fifteen arrays of sRGB colours, built on the first call (any thread; concurrent first callers
// wait) and shared afterwards: each call copies a handle.
Module color_map();

// The same maps built afresh on every call, for what the first call costs.
Module build_color_map();

}  // namespace runel
