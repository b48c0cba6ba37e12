// The tagging context of one grid: its cells by position, which become the grid's children in
// reading order once every page is drawn.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/diag.h"

namespace runel::pdf_export::tags {

class Groups;

struct GridCellRecord {
  uint32_t rowspan = 1, colspan = 1, x = 0, y = 0;
  uint32_t group = 0;
};

struct GridCtx {
  // Row-major, positions counted without gutter; a span's covered positions hold its entry index.
  std::vector<std::variant<std::monostate, uint32_t, GridCellRecord>> entries;
  uint32_t width = 0;
  uint32_t group = 0;

  // Sized from the grid's resolved cells; a grid without them is an internal error.
  static SourceResult<GridCtx> make(uint32_t group, const Content& grid);
  // A position claimed twice is an internal error.
  SourceResult<void> insert(const Content& cell, uint32_t group);
  // The cells' groups, row-major, into the grid's group.
  void finish(Groups& groups) const;
};

}  // namespace runel::pdf_export::tags
