// The columns element: its body through the memoised fragment body with its count and gutter; the
// flow layouter divides each region into the columns.
#include "runel/layout/flow.h"
#include "runel/library/engine/limits.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/timing/timing.h"

namespace runel {

SourceResult<Fragment> layout_columns(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                      Regions regions) {
  TimingScope timing("layout_columns", content.span().raw());
  const ColumnsElem& elem = unpack<ColumnsElem>(content);
  uint64_t count = elem.count_with(styles).get();
  if (HintedResult<void> bound = limits::check_layout_regions(count); !bound.is_ok()) {
    return Err(bound.error().into_diagnostics(content.span()));
  }
  Rel<Length> gutter = elem.gutter_with(styles);
  return flow::layout_fragment_in_columns(engine, elem.body, locator, styles, regions, count,
                                          Rel<Abs>(gutter.rel, gutter.abs.resolve(styles)));
}

}  // namespace runel
