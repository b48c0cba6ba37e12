/*
 * Collects a grid's cells by position and later hands their groups to the grid's group. `make`
 * sizes the entries from the resolved grid, `insert` claims the positions a cell covers in
 * whatever order cells arrive, and `finish` walks the entries, so the children come out row by row
 * whatever that order was.
 */
#include "tags/context/grid.h"

#include <algorithm>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "tags/groups.h"

namespace runel::pdf_export::tags {

namespace {

uint32_t saturate_position(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }
// With gutter, content tracks sit at the even indices: 5 tracks give 5 / 2 + 1 = 3.
size_t content_tracks(size_t tracks, bool gutter) { return gutter && tracks > 0 ? tracks / 2 + 1 : tracks; }

}  // namespace

SourceResult<GridCtx> GridCtx::make(uint32_t group, const Content& grid) {
  const std::optional<SharedCellGrid>* cells = grid.is<GridElem>() ? &unpack<GridElem>(grid).grid : nullptr;
  if (cells == nullptr || !*cells) return Err(internal("grid to have its resolved cell grid", grid.span()));
  const CellGrid& g = *(*cells)->grid;
  GridCtx ctx;
  ctx.group = group;
  size_t cols = content_tracks(g.cols.size(), g.has_gutter);
  size_t rows = content_tracks(g.rows.size(), g.has_gutter);
  ctx.width = saturate_position(cols);
  ctx.entries.resize(cols * rows);
  return ctx;
}

SourceResult<void> GridCtx::insert(const Content& cell, uint32_t group) {
  if (!cell.is<GridCell>()) return Err(internal("grid cell element", cell.span()));
  const GridCell& elem = unpack<GridCell>(cell);
  StyleChain none;
  Smart<uint64_t> sx = elem.x_with(none), sy = elem.y_with(none);
  if (sx.is_auto() || sy.is_auto()) return Err(internal("grid cell to have x and y", cell.span()));
  uint32_t x = saturate_position(sx.custom_value()), y = saturate_position(sy.custom_value());
  // Zero width would divide by zero; with 0 rows the check below turns the cell away.
  size_t rows = width == 0 ? 0 : entries.size() / width;
  if (x >= width || y >= rows) return Err(internal("grid cell within the grid", cell.span()));
  size_t index = size_t{y} * width + x;
  if (!std::holds_alternative<std::monostate>(entries[index]))
    return Err(internal("grid position to be claimed once", cell.span()));
  uint32_t rowspan = saturate_position(elem.rowspan_with(none).get());
  uint32_t colspan = saturate_position(elem.colspan_with(none).get());
  // Spans are cut at the grid's edge: at x = 2 in a width of 3, a colspan of 4 covers column 2
  // only.
  size_t y_end = std::min<size_t>(size_t{y} + rowspan, rows), x_end = std::min<size_t>(size_t{x} + colspan, width);
  for (size_t yy = y; yy < y_end; ++yy)
    for (size_t xx = x; xx < x_end; ++xx) {
      auto& e = entries[yy * width + xx];
      if (yy * width + xx != index && !std::holds_alternative<std::monostate>(e))
        return Err(internal("grid position to be claimed once", cell.span()));
      e = static_cast<uint32_t>(index);
    }
  // Replaces the index the loop just wrote to the cell's own position; the record keeps the spans
  // uncut.
  entries[index] = GridCellRecord{rowspan, colspan, x, y, group};
  return {};
}

void GridCtx::finish(Groups& groups) const {
  for (const auto& e : entries) {
    const GridCellRecord* cell = std::get_if<GridCellRecord>(&e);
    if (cell == nullptr || cell->group >= groups.list.size()) continue;
    groups.list[cell->group].parent = group;
    groups.list[group].children.emplace_back(GroupRef{cell->group});
  }
}

}  // namespace runel::pdf_export::tags
