// The standard library as the compiler builds it, and the routine table every library holds.
//
// The table is built once per process, on first use, even under concurrent first calls; it then
// lives for the whole process and is only read.
#pragma once

#include "runel/library/engine/routines.h"
#include "runel/library/library.h"

namespace runel {

// Every package's entries combined (`link_routines`): native rule map (the paged target's rules),
// string evaluation, closure calls, realization and layout's single frame; the HTML target's
// entries come with that target and fail with an internal error until then.
const Routines& routines();

// A new library on every call, built from `routines()` with no features and no inputs; two
// calls give equal, separate libraries. Callers keep the one they build.
Library default_library();

}  // namespace runel
