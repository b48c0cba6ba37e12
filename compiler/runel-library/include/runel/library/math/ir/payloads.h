// The payloads of the two items that carry layout values: a matrix, vector or case table, and a
// cancel line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runel/library/math/cancel.h"
#include "runel/library/math/ir/item.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

struct TableAugment {
  std::vector<int64_t> hline;
  std::vector<int64_t> vline;
  // Automatic, or resolved against the element's styles.
  Smart<FixedStroke> stroke;
};

struct MathTableItem {
  std::optional<TableAugment> augment;
  // Rows of cells; a cell holds one item per alignment column.
  std::vector<std::vector<std::vector<MathItem>>> rows;
  Rel<Abs> column_gap;
  Rel<Abs> row_gap;
  // Start 0, centre 1, end 2.
  uint8_t align = 1;
  // Passed to the run layout for cells with several columns: 2 for matrices and vectors, 0 for cases.
  uint8_t alternator = 2;
};

struct MathCancelItem {
  MathItem body;
  FixedStroke stroke;
  Rel<Abs> length;
  Smart<CancelAngle> angle = Smart<CancelAngle>::auto_();
  bool cross = false;
  bool inverted = false;
};

}  // namespace runel
