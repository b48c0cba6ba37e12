// What the shape layouts share: points resolved in a region, the stroke a shape gets by default,
// and the one body of the four shapes that can hold content.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/regions.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"
#include "runel/syntax/span.h"

namespace runel::shapes {

// Lengths at the text size plus their ratios of the region's size; a ratio of an unbounded side
// counts as 0.
Point resolve_point(const Axes<Rel<Length>>& point, StyleChain styles, Size region);

// Auto strokes 1pt black when there is no fill and not at all when there is one; a given stroke
// gets those defaults wherever it leaves a part unset.
std::optional<FixedStroke> shape_stroke(const Smart<std::optional<Stroke>>& stroke, bool filled, StyleChain styles);

// Square and circle keep equal sides; circle and ellipse are elliptic.
enum class ShapeKind : uint8_t { Square, Rect, Circle, Ellipse };

// Sizes the shape in the region, lays the body out inside its inset, then puts the fill and the
// strokes behind it. `strokes` auto strokes every side by default unless there is a fill; an
// unset or none side is unstroked. Errors of the body come back unchanged.
SourceResult<Frame> layout_container_shape(Engine& engine, const Locator& locator, StyleChain styles,
                                           LayoutRegion region, ShapeKind kind, const std::optional<Content>& body,
                                           std::optional<Paint> fill,
                                           const Smart<Sides<SideStroke<BasicStroke<Abs>>>>& strokes,
                                           Sides<Rel<Abs>> inset, const Sides<Rel<Abs>>& outset,
                                           const Corners<Rel<Abs>>& radius, Span span);

}  // namespace runel::shapes
