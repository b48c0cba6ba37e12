/*
 * Builds tables from arguments: construct takes the settings and then the children, set turns the
 * same settings into styles, and synthesize stores the cell grid on the element.
 */
#include "runel/library/gen/model/table.gen.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/library/layout/grid_settings.h"

namespace runel {

SourceResult<Content> TableElem::construct(Engine&, Args& args) {
  TableElem table = RUNEL_TRY(take_grid_settings<TableElem>(args));
  table.children = RUNEL_TRY(args.take_all<TableChild>());
  return pack(std::move(table));
}

SourceResult<Styles> TableElem::set(Engine&, Args& args) {
  return grid_settings_styles(RUNEL_TRY(take_grid_settings<TableElem>(args)));
}

SourceResult<void> TableElem::synthesize(Content& content, Engine& engine, StyleChain styles) {
  // The grid is computed before the element is opened for writing; on failure the grid field is
  // not assigned.
  CellGrid grid = RUNEL_TRY(table_to_cellgrid(content, engine, styles));
  unpack_mut<TableElem>(content).grid = SharedCellGrid{Arc<CellGrid>::make(std::move(grid))};
  return {};
}

}  // namespace runel
