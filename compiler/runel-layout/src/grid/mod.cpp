// The grid and table layout entries: the element's resolved grid handed to a layouter of its own.
#include "runel/layout/grid_layout.h"

#include "first_height.h"
#include "grid/layouter.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

SourceResult<Fragment> layout_resolved(const std::optional<SharedCellGrid>& grid, const Content& content,
                                       Engine& engine, const Locator& locator, StyleChain styles, Regions regions) {
  if (!grid) {
    return Err(diag::internal_error("the grid was not resolved before layout").into_diagnostics(content.span()));
  }
  grid::GridLayouter layouter(*grid->grid, regions, locator, styles, content.span());
  SourceResult<Fragment> fragment = layouter.layout(engine);
  // The block around the grid then finds this layout again wherever it starts with that much room.
  if (fragment.is_ok()) {
    if (std::optional<Abs> least = layouter.holds_from()) LeastReport::report(*least);
  }
  return fragment;
}

}  // namespace

void share_empty_cell_layouts(bool on) { grid::set_empty_cells_shared(on); }

SourceResult<Fragment> layout_grid(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions) {
  TimingScope scope("layout_grid", content.span().raw());
  return layout_resolved(unpack<GridElem>(content).grid, content, engine, locator, styles, regions);
}

SourceResult<Fragment> layout_table(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions) {
  TimingScope scope("layout_table", content.span().raw());
  return layout_resolved(unpack<TableElem>(content).grid, content, engine, locator, styles, regions);
}

}  // namespace runel
