// Item processing: a resolved list of math items gets its automatic spacing by class, its
// ambiguous operators decided, its weak spacings merged and its line breaks turned into rows of
// alignment columns. Pure list work on one thread; it cannot fail.
#pragma once

#include <cstdint>
#include <vector>

#include "runel/library/math/ir/item.h"

namespace runel::math_ir {

struct ProcessedRun {
  std::vector<MathItem> items;
  uint32_t linebreaks = 0;
  bool saw_linebreak = false;
  bool saw_align = false;
};

ProcessedRun process_items(std::vector<MathItem> items, bool trailing_close, bool ignore_linebreaks);

// Rows of column items; a single row without line breaks is `single`.
struct ProcessedItems {
  bool single = true;
  std::vector<MathItem> items;
  std::vector<std::vector<MathItem>> rows;
};

ProcessedItems process_into_rows(std::vector<MathItem> items, StyleChain styles, bool trailing_close, bool pad_rows);

// One row cut at its alignment points, each column one item.
std::vector<MathItem> split_row_columns(std::vector<MathItem> row, StyleChain styles);

// A table cell: its line breaks ignored (reported back), cut at its alignment points.
struct CellColumns {
  std::vector<MathItem> columns;
  bool saw_linebreak = false;
};
CellColumns resolve_cell_columns(std::vector<MathItem> items, StyleChain styles);

}  // namespace runel::math_ir
