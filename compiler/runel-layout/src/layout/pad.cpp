#include "runel/layout/pad.h"

#include <vector>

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
  std::vector<Abs> backlog;
  Regions pod = shrink_regions_by_padding(regions, backlog, padding);
  Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, elem.body, locator, styles, pod));
  std::vector<Frame> frames = std::move(fragment).into_frames();
  for (Frame& frame : frames) grow_by_inset(frame, padding);
  return Fragment(std::move(frames));
}

}  // namespace runel
