#include "runel/library/layout/grid.h"

#include <utility>

#include "runel/library/gen/layout/grid.gen.h"

namespace runel {

namespace {

// The grid's named arguments in field order; `gutter` fills whichever of `column-gutter` and
// `row-gutter` is not given itself.
SourceResult<GridElem> take_grid(Args& args) {
  GridElem grid;
  grid.columns = RUNEL_TRY(args.take_named<Value>("columns"));
  grid.rows = RUNEL_TRY(args.take_named<Value>("rows"));
  std::optional<Value> gutter = RUNEL_TRY(args.take_named<Value>("gutter"));
  grid.column_gutter = RUNEL_TRY(args.take_named<Value>("column-gutter"));
  grid.row_gutter = RUNEL_TRY(args.take_named<Value>("row-gutter"));
  if (!grid.column_gutter) grid.column_gutter = gutter;
  if (!grid.row_gutter) grid.row_gutter = std::move(gutter);
  grid.inset = RUNEL_TRY(args.take_named<Value>("inset"));
  grid.align = RUNEL_TRY(args.take_named<Value>("align"));
  grid.fill = RUNEL_TRY(args.take_named<Value>("fill"));
  grid.stroke = RUNEL_TRY(args.take_named<Value>("stroke"));
  return grid;
}

}  // namespace

SourceResult<Content> GridElem::construct(Engine&, Args& args) {
  GridElem grid = RUNEL_TRY(take_grid(args));
  grid.children = RUNEL_TRY(args.take_all<Content>());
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

SourceResult<Styles> GridElem::set(Engine&, Args& args) {
  GridElem grid = RUNEL_TRY(take_grid(args));
  Styles styles;
  if (grid.columns) styles.push(set_columns(std::move(*grid.columns)));
  if (grid.rows) styles.push(set_rows(std::move(*grid.rows)));
  if (grid.column_gutter) styles.push(set_column_gutter(std::move(*grid.column_gutter)));
  if (grid.row_gutter) styles.push(set_row_gutter(std::move(*grid.row_gutter)));
  if (grid.inset) styles.push(set_inset(std::move(*grid.inset)));
  if (grid.align) styles.push(set_align(std::move(*grid.align)));
  if (grid.fill) styles.push(set_fill(std::move(*grid.fill)));
  if (grid.stroke) styles.push(set_stroke(std::move(*grid.stroke)));
  return styles;
}

}  // namespace runel
