// The folds of the layout elements' per-side and per-line strokes and page margins, and the value
// types their fields store.
#pragma once

#include <optional>

#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/target.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/margin.h"
#include "runel/library/layout/part_alignment.h"
#include "runel/library/layout/sides.h"
#include "runel/library/model/numbering.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

// Per side: an unset inner side takes the outer one, else the sides fold as single strokes do.
Sides<std::optional<std::optional<Stroke>>> fold_stroke_sides(Sides<std::optional<std::optional<Stroke>>> inner,
                                                              Sides<std::optional<std::optional<Stroke>>> outer);

// A line's stroke: an inner none stays none, an inner stroke over an outer none stays as it is, two
// strokes fold part by part.
std::optional<Stroke> fold_line_stroke(std::optional<Stroke> inner, std::optional<Stroke> outer);

// The page margin: where either is `auto` the inner wins whole, else the margins fold side by side.
// Folding onto the `auto` default therefore adds nothing.
Smart<Margin> fold_page_margin(Smart<Margin> inner, Smart<Margin> outer);

}  // namespace runel
