// The tagging context of one table: where each cell sits, from which the table becomes a PDF
// table once every page is drawn (rows, row groups, header IDs, spans, borders).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/pdf_writer/document.h"

namespace runel::pdf_export::tags {

struct Tagging;

// A side's stroke and how strongly it holds: 0 from the table, 1 the cell's own, 2 an explicit line.
struct SideStroke {
  std::optional<ResolvedStroke> stroke;
  uint8_t priority = 0;
};

struct TableCellRecord {
  TableCellKind kind;
  Sides<SideStroke> sides;
  // The header cells governing this one, as entry indices, each once.
  std::vector<uint32_t> headers;
  // The cell's fill when it is a solid colour.
  std::optional<std::array<uint8_t, 3>> fill;
  uint32_t slot = 0;
  uint32_t rowspan = 1, colspan = 1, x = 0, y = 0;
  uint32_t group = 0;
};

// A position covered by the span of the cell at entry `parent`.
struct SpannedEntry {
  uint32_t parent = 0;
};

struct TableCtx {
  // Per row: the kind its cells take unless they name their own.
  std::vector<TableCellKind> row_kinds;
  // Row-major, positions counted without gutter; empty until a cell claims the position.
  std::vector<std::variant<std::monostate, SpannedEntry, TableCellRecord>> entries;
  uint32_t width = 0;
  std::optional<float> border_thickness;
  std::optional<std::array<uint8_t, 3>> border_color;
  Content table;
  uint32_t group = 0;
  // Among the document's tables, from 0: the first part of its header IDs.
  uint32_t number = 0;

  // Fails when the table holds no resolved grid.
  static SourceResult<TableCtx> make(uint32_t group, uint32_t number, const Content& table);
  // Records the cell; a position claimed twice or outside the table is an internal error.
  SourceResult<void> insert(const Content& cell, uint32_t slot, uint32_t group);
  // The Table element with its summary and the table's borders.
  pdf_writer::TagNode build_tag() const;
};

// Rows, row groups and cell tags, into the table's group and the cells' stored-tag slots. Once
// per table, after the last page.
SourceResult<void> finish_table(Tagging& state, uint32_t id);

}  // namespace runel::pdf_export::tags
