// The cairo functions the compiler and the bridge call, loaded with cairo on first use: the curve
// queries, filtered SVG groups, PDF pages as SVG and the media viewer's SVG files. A run that draws
// none of them never maps cairo and the pixman, X11 and xcb libraries below it.
//
// Include this only where cairo's headers are on the include path (the users' CMake gives them).
#pragma once

#include <cairo-svg.h>
#include <cairo.h>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Members drop the cairo_ prefix: `cairo().move_to(cr, x, y)`.
#define RUNEL_CAIRO_FUNCTIONS(X)                                                                        \
  X(create) X(destroy) X(save) X(restore) X(get_matrix) X(set_matrix) X(identity_matrix) X(transform)  \
  X(translate) X(scale) X(matrix_invert) X(set_tolerance) X(new_path) X(move_to) X(line_to) X(curve_to) \
  X(close_path) X(rectangle) X(set_fill_rule) X(set_line_width) X(set_line_cap) X(set_line_join)        \
  X(set_miter_limit) X(set_dash) X(fill) X(stroke) X(clip) X(paint) X(paint_with_alpha) X(mask_surface) \
  X(in_fill) X(in_stroke) X(path_extents) X(stroke_extents) X(push_group) X(pop_group_to_source)        \
  X(set_source) X(set_source_rgba) X(set_source_surface) X(pattern_create_linear)                       \
  X(pattern_create_radial) X(pattern_create_for_surface) X(pattern_add_color_stop_rgba)                 \
  X(pattern_set_extend) X(pattern_set_matrix) X(pattern_destroy) X(image_surface_create)                \
  X(image_surface_create_for_data) X(image_surface_get_data) X(image_surface_get_stride)                \
  X(svg_surface_create_for_stream) X(surface_status) X(surface_flush) X(surface_mark_dirty)             \
  X(surface_finish) X(surface_destroy)

struct CairoApi {
#define RUNEL_CAIRO_SLOT(name) decltype(&::cairo_##name) name;
  RUNEL_CAIRO_FUNCTIONS(RUNEL_CAIRO_SLOT)
#undef RUNEL_CAIRO_SLOT
};

// The table, loaded once per process; the error says why cairo could not be loaded.
Result<const CairoApi*, SharedString> cairo_api();

// The table for callers with no way to report a failure: a machine without cairo ends the process
// with that error on the first call.
const CairoApi& cairo();

}  // namespace runel
