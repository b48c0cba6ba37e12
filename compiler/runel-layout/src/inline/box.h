// Inline boxes: a `BoxElem` laid out into one hard frame, sized, padded, filled, stroked, clipped
// and given the baseline it asks for, for paragraph lines and equations.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"

namespace runel {

class Content;
class Locator;
struct Engine;

// The frame of the box element `box`, whose relative sizes are taken of `region`. Only the layout
// of its body can fail; those errors come back unchanged.
SourceResult<Frame> layout_box(Engine& engine, const Content& box, const Locator& locator, StyleChain styles,
                               Size region);

// The same with the link and hidden state of the styles applied to the frame (the body laid out
// without the link, so that only the box links).
SourceResult<Frame> layout_box_with_modifiers(Engine& engine, const Content& box, const Locator& locator,
                                              StyleChain styles, Size region);

}  // namespace runel
