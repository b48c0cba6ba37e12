// The equation resolver: an equation's body realised in math mode and turned into one MathItem.
//
// Entered once per equation and layout, on the laying-out thread. Every style chain and content
// the items point at lives in the caller's arenas or in the equation itself, which must outlive
// the item.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/math/ir/item.h"

namespace runel {

struct Engine;
struct RealizeArenas;
class Locator;

// The single item of the equation's body under `styles`.
SourceResult<MathItem> resolve_equation(const Content& equation, Engine& engine, const Locator& locator,
                                        RealizeArenas& arenas, StyleChain styles);

// The three text settings that text runs inside equations are resolved under, so that their frames
// span exactly the glyph bounds: top and bottom edge at the bounds, no overhang. Built once.
const Styles& math_text_styles();

}  // namespace runel
