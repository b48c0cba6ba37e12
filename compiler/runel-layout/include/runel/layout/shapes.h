// The layouts of the shape elements: line, rectangle, square, ellipse, circle, curve and polygon,
// each into the one region of the block that its show rule wraps it in.
//
// Each has the form of a block's single-region body (`BlockSingleCallback::Fn`): `shape` is the
// element's content, the result one soft frame or the element's errors. Pure functions of their
// arguments and the engine's tracked inputs; any page run's thread may call them.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/regions.h"

namespace runel {

class Content;
struct Engine;

SourceResult<Frame> layout_line(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region);
SourceResult<Frame> layout_rect(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                LayoutRegion region);
SourceResult<Frame> layout_square(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region);
SourceResult<Frame> layout_ellipse(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                   LayoutRegion region);
SourceResult<Frame> layout_circle(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region);
SourceResult<Frame> layout_curve(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                 LayoutRegion region);
SourceResult<Frame> layout_polygon(const Content& shape, Engine& engine, Locator locator, StyleChain styles,
                                   LayoutRegion region);

}  // namespace runel
