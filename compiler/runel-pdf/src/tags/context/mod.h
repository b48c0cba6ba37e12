// The per-element tagging contexts, addressed by the numbers that group kinds store.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "runel/library/layout/point.h"
#include "tags/context/figure.h"
#include "tags/context/grid.h"
#include "tags/context/list.h"
#include "tags/context/outline.h"
#include "tags/context/table.h"

namespace runel::pdf_export::tags {

// The area an element covers, filled only under PDF/UA-1.
struct BBoxCtx {
  std::optional<uint32_t> page;
  Point min{Abs::raw(INFINITY), Abs::raw(INFINITY)};
  Point max{Abs::raw(-INFINITY), Abs::raw(-INFINITY)};
  bool invalid = false;

  // The page and the box in points; none when nothing was drawn or the element spans pages.
  std::optional<std::pair<uint32_t, std::array<float, 4>>> to_pdf() const;
};

// The per-element contexts, addressed by numbers stored in group kinds.
struct ElementContexts {
  std::vector<BBoxCtx> bboxes;
  std::vector<TableCtx> tables;
  std::vector<GridCtx> grids;
  std::vector<FigureCtx> figures;
  std::vector<ListCtx> lists;
  std::vector<OutlineCtx> outlines;
};

}  // namespace runel::pdf_export::tags
