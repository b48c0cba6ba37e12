// Block layout: a `BlockElem` into one region (one frame) or across regions (one frame per
// region used), with its size, inset, background and label; and the inset arithmetic that pads
// and boxes share.
//
// The layouters are pure functions of their arguments and the engine's tracked inputs; any page
// run's thread may call them. The inset functions only change what they are handed.
#pragma once

#include <optional>
#include <span>

#include "runel/layout/container_region.h"
#include "runel/library/diag.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"

namespace runel {

class Content;
class Locator;
class StyleChain;
struct Engine;

// `block` is a block element. Errors of its body come back unchanged; the background is drawn
// with its corner radius, and a clipping block cuts its content to the same rounded outline.
SourceResult<Frame> layout_unbreakable_block(const Content& block, Engine& engine, const Locator& locator,
                                             StyleChain styles, SingleRegion region);
// `least`, when given, is set to the first height from which on the layout holds, when the block
// shows that it does: a body that took all of itself into its first region at the block's own
// height, between absolute insets.
SourceResult<Fragment> layout_breakable_block(const Content& block, Engine& engine, const Locator& locator,
                                              StyleChain styles, Regions regions, Abs* least = nullptr);

// An axis whose inset ratios add up to 100% or more keeps only the absolute parts of its inset:
// the grow step would otherwise divide by zero or by a negative number. All three functions
// apply this, so shrinking and growing stay each other's inverse.
Size shrink_by_inset(Size size, const Sides<Rel<Abs>>& inset);
// Shrinks the size as above, then the full height, every backlog height and the last height by
// the vertical inset.
void shrink_regions_by_inset(Size& size, Abs& full, std::span<Abs> backlog, std::optional<Abs>& last,
                             const Sides<Rel<Abs>>& inset);
// The inverse of `shrink_by_inset`: the frame grows to the size that the inset shrinks to its own,
// and its contents move by the top-left inset.
void grow_by_inset(Frame& frame, const Sides<Rel<Abs>>& inset);

}  // namespace runel
