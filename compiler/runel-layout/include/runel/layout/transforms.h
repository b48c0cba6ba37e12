// The layouts of the transform elements: move, skew, scale and rotate, each into the one region of
// the block that its show rule wraps it in.
//
// The four element layouts have the form of a block's single-region body
// (`BlockSingleCallback::Fn`): `elem` is the element's content, the result one frame or the errors
// of its body. Skew, scale and rotate keep the body's box unless `reflow` is set, in which case the
// box becomes that of the transformed body. Pure functions of their arguments and the engine's
// tracked inputs; any page run's thread may call them.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/regions.h"
#include "runel/library/layout/transform.h"

namespace runel {

class Content;
struct Engine;

SourceResult<Frame> layout_move(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region);
SourceResult<Frame> layout_skew(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region);
SourceResult<Frame> layout_scale(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                 LayoutRegion region);
SourceResult<Frame> layout_rotate(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region);

// `body` laid out and transformed by `transform` about the point that `align` picks in its frame.
// With `reflow` the body is measured in a region of `base` size and the frame takes the bounding
// box of the transformed body; `keep_baseline` then carries the baseline over, else it is dropped.
SourceResult<Frame> transform_layout(Engine& engine, const Locator& locator, LayoutRegion region, Size base,
                                     StyleChain styles, const Content& body, const Transform& transform,
                                     Axes<AxisAlignment> align, bool reflow, bool keep_baseline);

// The rectangle from the origin to `size` under a transform: its box's size, and the offset that
// moves the box's top-left corner to the origin.
struct TransformedBox {
  Point offset;
  Size size;
};
TransformedBox transform_bounding_box(Size size, const Transform& transform);

}  // namespace runel
