// The cairo functions the compiler and the bridge call, loaded with cairo on first use: the curve
// queries, filtered SVG groups, PDF pages as SVG and the media viewer's SVG files. A run that draws
// none of them never maps cairo and the pixman, X11 and xcb libraries below it.
//
// Include this only where cairo's headers are on the include path (the users' CMake gives them).
#pragma once

#include <cairo-svg.h>
#include <cairo.h>

#include "runel/utils/result.h"
#include "runel/utils/shared_library.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Members drop the cairo_ prefix: `cairo().move_to(cr, x, y)`.
#define RUNEL_CAIRO_FUNCTIONS(X)                                                                                    \
  X(cairo_, create) X(cairo_, destroy) X(cairo_, save) X(cairo_, restore) X(cairo_, get_matrix)                     \
  X(cairo_, set_matrix) X(cairo_, identity_matrix) X(cairo_, transform) X(cairo_, translate) X(cairo_, scale)       \
  X(cairo_, matrix_invert) X(cairo_, set_tolerance) X(cairo_, new_path) X(cairo_, move_to) X(cairo_, line_to)       \
  X(cairo_, curve_to) X(cairo_, close_path) X(cairo_, rectangle) X(cairo_, set_fill_rule) X(cairo_, set_line_width) \
  X(cairo_, set_line_cap) X(cairo_, set_line_join) X(cairo_, set_miter_limit) X(cairo_, set_dash) X(cairo_, fill)   \
  X(cairo_, stroke) X(cairo_, clip) X(cairo_, paint) X(cairo_, paint_with_alpha) X(cairo_, mask_surface)            \
  X(cairo_, in_fill) X(cairo_, in_stroke) X(cairo_, path_extents) X(cairo_, stroke_extents) X(cairo_, push_group)   \
  X(cairo_, pop_group_to_source) X(cairo_, set_source) X(cairo_, set_source_rgba) X(cairo_, set_source_surface)     \
  X(cairo_, pattern_create_linear) X(cairo_, pattern_create_radial) X(cairo_, pattern_create_for_surface)           \
  X(cairo_, pattern_add_color_stop_rgba) X(cairo_, pattern_set_extend) X(cairo_, pattern_set_matrix)                \
  X(cairo_, pattern_destroy) X(cairo_, image_surface_create) X(cairo_, image_surface_create_for_data)               \
  X(cairo_, image_surface_get_data) X(cairo_, image_surface_get_stride) X(cairo_, svg_surface_create_for_stream)    \
  X(cairo_, surface_status) X(cairo_, surface_flush) X(cairo_, surface_mark_dirty) X(cairo_, surface_finish)        \
  X(cairo_, surface_destroy) X(cairo_, recording_surface_create)

struct CairoApi {
  RUNEL_CAIRO_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

// The table, loaded once per process; the error says why cairo could not be loaded.
Result<const CairoApi*, SharedString> cairo_api();

// The table for callers with no way to report a failure: a machine without cairo ends the process
// with that error on the first call.
const CairoApi& cairo();

}  // namespace runel
