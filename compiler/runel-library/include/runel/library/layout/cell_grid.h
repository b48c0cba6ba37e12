// The resolved form of a grid or table: every cell at its final position, spanned positions
// merged into their cell, unclaimed positions filled with default cells, lines sorted by the
// boundary they sit on, and the header and footer row ranges.
//
// Entries are indexed without gutter, row-major; `cols` and `rows` and the four queries use track
// indices, which count gutter tracks when the grid has gutter (content at even indices).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/sizing.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"
#include "runel/utils/arc.h"

namespace runel {

using ResolvedStroke = Arc<BasicStroke<Abs>>;

struct Cell {
  Content body;
  std::optional<Paint> fill;
  NonZero<uint64_t> colspan;
  NonZero<uint64_t> rowspan;
  // Per side: unset, explicitly none, or a stroke.
  Sides<std::optional<std::optional<ResolvedStroke>>> stroke;
  // Per side, whether the cell's own stroke replaced the grid's.
  Sides<bool> stroke_overridden;
  bool breakable = true;

  std::string debug() const;
};

// A position covered by the cell at entry `parent` (at or before it, row-major).
struct Merged {
  size_t parent = 0;
};

using GridEntry = std::variant<Cell, Merged>;

enum class LineSide : uint8_t { Before, After };

struct Line {
  size_t index = 0;
  size_t start = 0;
  std::optional<NonZero<uint64_t>> end;
  std::optional<ResolvedStroke> stroke;
  LineSide position = LineSide::Before;

  std::string debug() const;
};

// Half-open track row ranges.
struct Header {
  size_t start = 0;
  size_t end = 0;
  uint32_t level = 1;
  // Followed directly by a header of the same or a lower level, so it never repeats.
  bool short_lived = false;
  std::string debug() const;
};
struct Footer {
  size_t start = 0;
  size_t end = 0;
  uint32_t level = 1;
  std::string debug() const;
};
template <class T>
struct Repeatable {
  T inner;
  bool repeated = true;
};

struct CellGrid {
  std::vector<GridEntry> entries;
  std::vector<Sizing> cols;
  std::vector<Sizing> rows;
  std::vector<std::vector<Line>> vlines;
  std::vector<std::vector<Line>> hlines;
  std::vector<Repeatable<Header>> headers;
  std::optional<Repeatable<Footer>> footer;
  bool has_gutter = false;

  // The tracks repeat their last sizing to the column count and to the row count the entries
  // need; gutter tracks go between them.
  static CellGrid new_internal(Axes<std::vector<Sizing>> tracks, Axes<std::vector<Sizing>> gutter,
                               std::vector<std::vector<Line>> vlines, std::vector<std::vector<Line>> hlines,
                               std::vector<Repeatable<Header>> headers, std::optional<Repeatable<Footer>> footer,
                               std::vector<GridEntry> entries);

  // Track coordinates, inside the grid (anything else is a broken invariant of the caller). Gutter
  // positions have no entry.
  const GridEntry* entry(size_t x, size_t y) const;
  const Cell* cell(size_t x, size_t y) const;
  std::optional<Axes<size_t>> parent_cell_position(size_t x, size_t y) const;
  // Also reports the cell whose span a gutter position lies in.
  std::optional<Axes<size_t>> effective_parent_cell_position(size_t x, size_t y) const;

  std::string debug() const;

 private:
  size_t content_cols() const { return has_gutter ? cols.size() / 2 + 1 : cols.size(); }
  std::optional<size_t> entry_index(size_t x, size_t y) const;
};

}  // namespace runel

namespace runel {

// The resolved grid as an element keeps it: shared, never changed once built. It is derived from
// the element's other fields, so it adds nothing to the element's hash, and two elements compare
// equal here when they share the grid.
struct SharedCellGrid {
  Arc<CellGrid> grid;

  void hash(StableHasher&) const {}
  std::string debug() const { return grid->debug(); }
  friend bool operator==(const SharedCellGrid& a, const SharedCellGrid& b) { return &*a.grid == &*b.grid; }
};

// The role a table cell has for assistive technology.
enum class TableHeaderScope : uint8_t { Both, Column, Row };
struct TableCellKind {
  enum class Role : uint8_t { Header, Footer, Data };
  Role role = Role::Data;
  uint32_t level = 1;  // of a header
  TableHeaderScope scope = TableHeaderScope::Column;  // of a header

  static TableCellKind header(uint32_t level, TableHeaderScope scope) { return {Role::Header, level, scope}; }
  static TableCellKind footer() { return {Role::Footer, 1, TableHeaderScope::Column}; }
  static TableCellKind data() { return {Role::Data, 1, TableHeaderScope::Column}; }

  void hash(StableHasher& h) const;
  // "Header(1, Column)", "Footer" or "Data".
  std::string debug() const;
  friend bool operator==(const TableCellKind&, const TableCellKind&) = default;
};

struct Engine;
class StyleChain;

// The grid or table element's children placed into a grid, the first failure at the offending
// child (the element's span for the limits of the whole grid).
SourceResult<CellGrid> grid_to_cellgrid(const Content& grid, Engine& engine, StyleChain styles);
SourceResult<CellGrid> table_to_cellgrid(const Content& table, Engine& engine, StyleChain styles);

}  // namespace runel
