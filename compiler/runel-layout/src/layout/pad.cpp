/*
 * Lays out a body inside padding: it shrinks every region by the padding, runs the flow on the
 * body in what is left, then grows each resulting frame back by the same padding. A single-frame
 * result can also report its least height.
 */
#include "runel/layout/pad.h"

#include <vector>

#include "first_height.h"
#include "runel/layout/block.h"
#include "runel/layout/flow.h"
#include "runel/layout/region_maps.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/timing/timing.h"

namespace runel {

SourceResult<Fragment> layout_pad(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                  Regions regions) {
  TimingScope timing("layout_pad", content.span().raw());
  const PadElem& elem = unpack<PadElem>(content);
  Sides<Rel<Abs>> padding(elem.left_with(styles).resolve(styles), elem.top_with(styles).resolve(styles),
                          elem.right_with(styles).resolve(styles), elem.bottom_with(styles).resolve(styles));
  // Holds the shrunken backlog heights that `pod.backlog` only views, so it has to outlive the
  // flow layout below and stay unchanged until that is done.
  std::vector<Abs> backlog;
  Regions pod = shrink_regions_by_padding(regions, backlog, padding);
  Fitted fitted = RUNEL_TRY(flow::layout_fragment_fitted(engine, elem.body, locator, styles, pod, 1, Rel<Abs>()));
  std::vector<Frame> frames = std::move(fitted.fragment).into_frames();
  for (Frame& frame : frames) grow_by_inset(frame, padding);
  // Fixed padding above and below moves where the body holds by as much.
  if (frames.size() == 1 && padding.top.rel.is_zero() && padding.bottom.rel.is_zero()) {
    LeastReport::report(fitted.least + padding.top.abs + padding.bottom.abs);
  }
  return Fragment(std::move(frames));
}

}  // namespace runel
