// Inline boxes inside paragraphs, until box layout exists: the body alone through the engine's
// frame routine, with the styles' link and hidden state and the baseline and script shift.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"

namespace runel {

class Content;
class Locator;
struct Engine;

// The frame of the box element `box` in `region`; fails at the box's span while the engine has no
// frame routine.
SourceResult<Frame> layout_inline_box(Engine& engine, const Content& box, const Locator& locator, StyleChain styles,
                                      Size region);

}  // namespace runel
