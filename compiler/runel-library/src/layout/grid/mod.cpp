#include "runel/library/layout/grid.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/library/layout/grid_settings.h"

namespace runel {

SourceResult<Content> GridElem::construct(Engine&, Args& args) {
  GridElem grid = RUNEL_TRY(take_grid_settings<GridElem>(args));
  grid.children = RUNEL_TRY(args.take_all<GridChild>());
  return pack(std::move(grid));
}

SourceResult<Content> GridCell::construct(Engine&, Args& args) {
  GridCell cell;
  cell.body = RUNEL_TRY(args.expect_positional<Content>("body"));
  cell.x = RUNEL_TRY(args.take_named<Smart<uint64_t>>("x"));
  cell.y = RUNEL_TRY(args.take_named<Smart<uint64_t>>("y"));
  cell.colspan = RUNEL_TRY(args.take_named<NonZero<uint64_t>>("colspan"));
  cell.rowspan = RUNEL_TRY(args.take_named<NonZero<uint64_t>>("rowspan"));
  cell.inset = RUNEL_TRY(args.take_named<Smart<Sides<std::optional<Rel<Length>>>>>("inset"));
  cell.align = RUNEL_TRY(args.take_named<Smart<Alignment>>("align"));
  cell.fill = RUNEL_TRY(args.take_named<Smart<std::optional<Paint>>>("fill"));
  cell.stroke = RUNEL_TRY(args.take_named<Sides<std::optional<std::optional<Stroke>>>>("stroke"));
  cell.breakable = RUNEL_TRY(args.take_named<Smart<bool>>("breakable"));
  cell.is_repeated = false;
  return pack(std::move(cell));
}

GridElem GridElem::with_columns(TrackSizings columns) && {
  this->columns = std::move(columns);
  return std::move(*this);
}

GridElem GridElem::with_row_gutter(TrackSizings gutter) && {
  this->row_gutter = std::move(gutter);
  return std::move(*this);
}

GridElem GridElem::with_column_gutter(TrackSizings gutter) && {
  this->column_gutter = std::move(gutter);
  return std::move(*this);
}

SourceResult<Styles> GridElem::set(Engine&, Args& args) {
  return grid_settings_styles(RUNEL_TRY(take_grid_settings<GridElem>(args)));
}

SourceResult<void> GridElem::synthesize(Content& content, Engine& engine, StyleChain styles) {
  CellGrid grid = RUNEL_TRY(grid_to_cellgrid(content, engine, styles));
  unpack_mut<GridElem>(content).grid = SharedCellGrid{Arc<CellGrid>::make(std::move(grid))};
  return {};
}

}  // namespace runel
