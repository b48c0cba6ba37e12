// The per-side strokes and per-corner bounds of boxed layouts (boxes, blocks, rectangles, squares,
// cells): side strokes resolved against the styles and completed for drawing, and the radius bound
// of each corner.
//
// Pure functions of plain values; any thread may call them.
#pragma once

#include <optional>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/sides.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

class StyleChain;

// Per side: unset stays unset, none stays none, a stroke gets its lengths at the text size.
Sides<SideStroke<BasicStroke<Abs>>> resolve_side_strokes(const Sides<SideStroke<Stroke>>& strokes, StyleChain styles);

// Per side: absent stays absent, a stroke gets black, 1pt, butt caps, miter joins, no dash and
// miter limit 4 wherever it is automatic.
Sides<std::optional<FixedStroke>> side_strokes_unwrap_or_default(Sides<std::optional<BasicStroke<Abs>>> strokes);

// Whether two drawing strokes' dash patterns are equal: both absent, or equal lengths and phase.
bool same_dash(const std::optional<DashPattern<Abs, Abs>>& a, const std::optional<DashPattern<Abs, Abs>>& b);

// Per corner, the smaller of the two adjacent sides' half widths (an unstroked side counting as
// the smallest, and then 0), plus `base`; a result that is not a number is 0.
Corners<Abs> max_corner_radii(const Sides<std::optional<Abs>>& half_widths, Abs base);

}  // namespace runel
