// How the strokes of decorations, lines and shapes fold along a style chain: the inner value is
// the one nearer to the content.
//
// Pure functions over plain values; they take both operands over and build a new one.
#pragma once

#include <optional>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/sides.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

// Setting by setting: each automatic setting of the inner stroke comes from the outer one.
Stroke fold_stroke(Stroke inner, Stroke outer);

// Two strokes fold as above; otherwise the inner value as it is, so an inner `auto` stays.
Smart<Stroke> fold_smart_stroke(Smart<Stroke> inner, Smart<Stroke> outer);

// An automatic or none on either side leaves the inner value; two strokes fold as above.
Smart<std::optional<Stroke>> fold_shape_stroke(Smart<std::optional<Stroke>> inner,
                                               Smart<std::optional<Stroke>> outer);

// Side by side: an unset inner side takes the outer one, an inner none stays, two strokes fold.
Sides<SideStroke<Stroke>> fold_side_strokes(Sides<SideStroke<Stroke>> inner, Sides<SideStroke<Stroke>> outer);

// An automatic value on either side leaves the inner value; else side by side as above.
Smart<Sides<SideStroke<Stroke>>> fold_rect_stroke(Smart<Sides<SideStroke<Stroke>>> inner,
                                                  Smart<Sides<SideStroke<Stroke>>> outer);

}  // namespace runel
