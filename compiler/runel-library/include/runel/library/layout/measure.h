// The `measure` function: lays content out once, on its own, to report the size it takes.
//
// The record (kMeasure, from defs/layout/measure.toml) is an immutable process-wide static. Its
// entry runs on the evaluating thread, needs a known context (styles and a location) and calls
// layout through the engine's `layout_frame` routine; without that routine it fails with an
// internal error.
#pragma once

#include "runel/library/gen/layout/measure.gen.h"
