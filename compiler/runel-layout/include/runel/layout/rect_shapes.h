// The backgrounds of rectangular containers (rectangles, squares, boxes, blocks, highlights): a
// size, four corner radii, a fill and a stroke per side become the shapes drawn behind a frame's
// content, and the outline along the strokes' inner edge that clips it.
//
// Pure functions of plain values; any thread may call them.
#pragma once

#include <optional>
#include <vector>

#include "runel/library/layout/corners.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/size.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/shape.h"
#include "runel/library/visualize/stroke.h"
#include "runel/syntax/span.h"

namespace runel {

class Frame;

// Beneath the frame's items, over the frame grown by the outset: the shapes of `rect_shapes`.
// The frame's size does not change.
void fill_and_stroke_frame(Frame& frame, std::optional<Paint> fill, const Sides<std::optional<FixedStroke>>& strokes,
                           const Sides<Rel<Abs>>& outset, const Corners<Rel<Abs>>& radius, Span span);

// In drawing order: one rectangle where the four strokes are equal and no corner is rounded;
// otherwise the fill along the strokes' centre lines, then the stroked runs of sides, then the
// runs drawn as filled outlines (where widths change at a corner or a corner would fold over).
std::vector<Shape> rect_shapes(Size size, const Corners<Rel<Abs>>& radius, const std::optional<Paint>& fill,
                               const Sides<std::optional<FixedStroke>>& strokes);

// The closed outline along the strokes' inner edge of the rectangle grown by the outset, placed
// like the background, so that clipped content never covers the strokes.
Curve rounded_clip_path(Size size, const Corners<Rel<Abs>>& radius, const Sides<std::optional<FixedStroke>>& strokes,
                        const Sides<Rel<Abs>>& outset);

}  // namespace runel
